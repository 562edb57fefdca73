// The disk fills up under a store, then frees. Runs in a small filesystem
// of its own (store_disk_full.sh mounts a tmpfs of 1 MB in a namespace of
// its own) whose folder SOTRA_SMALL_FS names.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "store_fixture.h"
#include "time_units.h"

namespace {

using State = StoreStatus::State;

class StoreDiskFull : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* folder = std::getenv("SOTRA_SMALL_FS");
        if (folder == nullptr)
            GTEST_SKIP() << "run by store_disk_full.sh in a small filesystem";
        root = folder;
        std::filesystem::remove_all(root / "data");
        std::filesystem::remove(Filler());
        path = (root / "data" / "history.sqlite").string();
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove(Filler(), ec);
    }
    std::string Filler() const { return (root / "filler").string(); }

    // Takes every free byte of the filesystem.
    void FillTheDisk() const
    {
        std::FILE* file = std::fopen(Filler().c_str(), "ab");
        ASSERT_NE(file, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) { }
        std::fclose(file);
    }

    // Appends and flushes until the store says the disk is full (a batch
    // may still fit in pages SQLite holds already).
    void AppendUntilFull(HistoryStore& store, std::int64_t& timeMs)
    {
        for (int batch = 0; batch < 50 && store.Status().Now == State::Keeping; ++batch) {
            for (int i = 0; i < 2000; ++i, timeMs += 1000)
                store.Append("usb-1-4", timeMs, MakeReport(30, 60, true));
            store.Flush();
        }
    }

    std::filesystem::path root;
    std::string path;
    TestClock clock;
};

TEST_F(StoreDiskFull, WhileWritingThenFreed)
{
    auto store = HistoryStore::Open(TestOptions(path), clock.Get(), clock.Elapsed());
    for (int i = 0; i < 100; ++i)
        store->Append("usb-1-4", kBaseMs + i * kMsPerSecond, MakeReport(21, 41, false));
    store->Flush();
    ASSERT_EQ(store->Status().Now, State::Keeping);

    FillTheDisk();
    std::int64_t timeMs = kBaseMs + 200'000;
    AppendUntilFull(*store, timeMs);
    const StoreStatus status = store->Status();
    ASSERT_EQ(status.Now, State::DiskFull) << status.Reason;
    EXPECT_EQ(status.Reason, "История не сохраняется: нет места на диске");
    EXPECT_GE(store->Readings("usb-1-4", kBaseMs, kBaseMs + 99'000).size(), 100U); // what was written stays

    std::filesystem::remove(Filler());
    store->Append("usb-1-4", timeMs + 5000, MakeReport(25, 55, true));
    store->Flush();
    EXPECT_EQ(store->Status().Now, State::Keeping) << store->Status().Reason;
    const auto rows = store->Readings("usb-1-4", timeMs + 5000, timeMs + 5000);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].Report.Temp, 25);
}

TEST_F(StoreDiskFull, BeforeTheFileIsMadeThenFreed)
{
    FillTheDisk();
    auto store = HistoryStore::Open(TestOptions(path), clock.Get(), clock.Elapsed());
    std::int64_t timeMs = kBaseMs;
    AppendUntilFull(*store, timeMs);
    EXPECT_EQ(store->Status().Now, State::DiskFull) << store->Status().Reason;

    std::filesystem::remove(Filler());
    store->Append("usb-1-4", timeMs, MakeReport(25, 55, true));
    store->Flush();
    EXPECT_EQ(store->Status().Now, State::Keeping) << store->Status().Reason;
    EXPECT_EQ(store->Readings("usb-1-4", timeMs, timeMs).size(), 1U);
}

} // namespace
