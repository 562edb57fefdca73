// A writer of the store killed with SIGKILL 50 times at random moments (in
// the open, a batch, a sync, a thinning step): after each kill the file
// passes SQLite's integrity check, and every row up to the last batch the
// writer said was committed is there, with no hole in the rows before it.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "store_fixture.h"

extern char** environ;

namespace {

// Starts the writer; returns its pid and the read end of its stdout.
pid_t StartWriter(const std::string& path, std::int64_t startMs, int& out)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const std::string start = std::to_string(startMs);
    std::string program = STORE_CRASH_WRITER;
    char* argv[] = {program.data(), const_cast<char*>(path.c_str()), const_cast<char*>(start.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    out = pipeEnds[0];
    return pid;
}

// Reads what the writer printed until the deadline (or its first commit,
// with firstOnly); returns the last committed time it named (0 for none).
std::int64_t ReadCommitted(int out, std::chrono::steady_clock::time_point until, std::string& pending,
    std::int64_t last, bool firstOnly = false)
{
    for (;;) {
        if (firstOnly && last > 0)
            return last;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd fd{out, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0)
            return last;
        char buffer[4096];
        const ssize_t got = read(out, buffer, sizeof buffer);
        if (got <= 0)
            return last;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            long long time = 0;
            if (std::sscanf(pending.c_str(), "committed %lld", &time) == 1)
                last = time;
        }
    }
}

struct FileState {
    std::string integrity;
    std::int64_t rows = 0, first = 0, last = 0;
};

// What the command-line tool a user has says of the file, and its rows.
FileState Inspect(const std::string& path)
{
    FileState state;
    const std::string command = "sqlite3 '" + path + "' 'PRAGMA integrity_check' 2>&1";
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr)
            state.integrity += line;
        pclose(pipe);
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*), ifnull(min(t), 0), ifnull(max(t), 0) FROM reading", -1, &query,
            nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
        state.rows = sqlite3_column_int64(query, 0);
        state.first = sqlite3_column_int64(query, 1);
        state.last = sqlite3_column_int64(query, 2);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return state;
}

TEST(StoreCrash, KilledFiftyTimesTheFileHoldsEveryCommittedBatch)
{
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    std::mt19937 random(20260314);
    std::uniform_int_distribution<int> earlyMs(0, 30);
    std::uniform_int_distribution<int> laterMs(0, 60);
    std::int64_t nextMs = kBaseMs;
    int killsInBatches = 0;
    for (int kill = 0; kill < 50; ++kill) {
        int out = -1;
        const pid_t pid = StartWriter(path, nextMs, out);
        ASSERT_GT(pid, 0);
        // One kill in five falls at a random moment from the start (the open,
        // the first batch); the others at one after the first commit.
        using Clock = std::chrono::steady_clock;
        std::string pending;
        std::int64_t committed = 0;
        if (kill % 5 == 0) {
            committed = ReadCommitted(out, Clock::now() + std::chrono::milliseconds(earlyMs(random)), pending, 0);
        } else {
            committed = ReadCommitted(out, Clock::now() + std::chrono::seconds(5), pending, 0, true);
            committed =
                ReadCommitted(out, Clock::now() + std::chrono::milliseconds(laterMs(random)), pending, committed);
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        committed = ReadCommitted(out, std::chrono::steady_clock::now(), pending, committed); // printed before the kill
        close(out);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own, status " << status;
        killsInBatches += committed > 0;

        const FileState state = Inspect(path);
        ASSERT_EQ(state.integrity, "ok\n") << "after kill " << kill;
        if (committed > 0) {
            ASSERT_GE(state.last, committed) << "after kill " << kill;
        }
        if (state.rows > 0) {
            // Rows a second apart from the oldest kept to the newest: no hole.
            ASSERT_EQ(state.rows, (state.last - state.first) / 1000 + 1) << "after kill " << kill;
            nextMs = state.last + 1000;
        }
    }
    EXPECT_GE(killsInBatches, 40); // most kills came while batches were going
}

} // namespace
