#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "file_identity.h"
#include "history_store.h"
#include "sqlite_handle.h"
#include "store_batch.h"
#include "store_reader.h"
#include "store_writer.h"

// HistoryStore over one SQLite file. Append* queue under queueLock_; the
// writer thread opens the file, writes a batch every BatchMs (or when
// flushed) and thins old raw rows a step at a time; reads use their own
// connection under readLock_. See THREADS.md.
class SqliteHistoryStore final : public HistoryStore {
public:
    SqliteHistoryStore(const HistoryStoreOptions& options, Clock clock, Clock elapsed);
    ~SqliteHistoryStore() override;
    SqliteHistoryStore(const SqliteHistoryStore&) = delete;
    SqliteHistoryStore& operator=(const SqliteHistoryStore&) = delete;

    void Append(std::string_view sensor, std::int64_t timeMs, const StatusReport& report) override;
    void AppendAlarm(const StoredAlarm& alarm) override;
    void Flush() override;
    StoreStatus Status() const override;

    std::vector<StoredReading> Readings(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) override;
    std::vector<StoredMinute> Minutes(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) override;
    std::vector<StoredMinute> MinuteSpans(
        std::string_view sensor, std::int64_t fromMs, std::int64_t toMs, std::int64_t spanMs) override;
    std::vector<StoredSettingsChange> SettingsChanges(
        std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) override;
    std::optional<StoredSettingsChange> SettingsInForce(std::string_view sensor, std::int64_t atMs) override;
    std::vector<StoredAlarm> Alarms(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) override;

private:
    // Writer thread only.
    void Run();
    StoreStatus Cycle(StoreBatch& batch, bool& thinMore, bool& requeue);
    bool OpenFile(StoreStatus& status);
    // asIs: leave the file and its WAL as they are (no checkpoint on
    // closing), for a file found corrupt or moved away by another program.
    void CloseFile(bool asIs = false);
    StoreStatus Fault(const SqliteError& error);
    // Thinning's bound for this cycle; sets aheadNotice when the clock is
    // found far ahead of the time kept for the first time.
    std::int64_t KeptUntil(std::int64_t nowMs, std::int64_t newestMs, std::string& aheadNotice);

    // Reads: the reader for the file as it is now, opened on first use.
    StoreReader* Reader();

    const HistoryStoreOptions options_;
    const Clock clock_;
    const Clock elapsed_;

    mutable std::mutex queueLock_;
    std::condition_variable wake_; // the writer: a flush, the end
    std::condition_variable done_; // Flush(), reads: a cycle ended
    StoreBatch queue_;
    bool stopping_ = false;
    bool firstCycleDone_ = false;
    std::uint64_t flushAsked_ = 0;
    std::uint64_t flushDone_ = 0;
    StoreStatus status_;

    // The file's generation: bumped each time the writer (re)opens it, so
    // the reader follows a file set aside and started afresh.
    std::atomic<std::uint64_t> generation_{0};

    std::mutex readLock_;
    std::unique_ptr<StoreReader> reader_;
    std::uint64_t readerGeneration_ = 0;

    // Writer thread only.
    SqliteDb db_;
    std::optional<FileIdentity> opened_; // the file db_ holds, as its path named it then
    std::unique_ptr<StoreWriter> writer_;
    bool checkIntegrity_ = true; // at the first open, and after SQLite found damage
    std::optional<StoreStatus> untouchable_; // a newer program's file, or not ours: never tried again in this run
    // The clock and the elapsed clock at the first cycle: the time kept
    // runs on from there at the elapsed clock's pace.
    std::optional<std::pair<std::int64_t, std::int64_t>> start_;
    bool aheadSaid_ = false;

    std::thread thread_; // last: starts when everything above is made
};
