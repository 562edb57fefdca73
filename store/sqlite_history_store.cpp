#include "sqlite_history_store.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "corrupt_file.h"
#include "store_fault.h"
#include "store_schema.h"

namespace {

// Raw rows deleted per thinning step: a few milliseconds of work, so a batch
// waiting behind it is never held up long.
constexpr int kThinStepRows = 2000;
// The pause between thinning steps while old rows remain.
constexpr auto kThinPause = std::chrono::milliseconds(20);

std::int64_t SystemNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

std::unique_ptr<HistoryStore> HistoryStore::Open(const HistoryStoreOptions& options, Clock clock)
{
    return std::make_unique<SqliteHistoryStore>(options, clock ? std::move(clock) : Clock(SystemNowMs));
}

SqliteHistoryStore::SqliteHistoryStore(const HistoryStoreOptions& options, Clock clock)
    : options_(options), clock_(std::move(clock)), thread_([this] { Run(); })
{ }

SqliteHistoryStore::~SqliteHistoryStore()
{
    {
        std::lock_guard lock(queueLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join(); // its last cycle writes what is queued
}

void SqliteHistoryStore::Append(std::string_view sensor, std::int64_t timeMs, const StatusReport& report)
{
    std::lock_guard lock(queueLock_);
    if (queue_.Size() >= kQueueBound)
        return;
    queue_.Readings.push_back(StoredReading{std::string(sensor), timeMs, report});
}

void SqliteHistoryStore::AppendAlarm(const StoredAlarm& alarm)
{
    std::lock_guard lock(queueLock_);
    if (queue_.Size() >= kQueueBound)
        return;
    queue_.Alarms.push_back(alarm);
}

void SqliteHistoryStore::Flush()
{
    std::unique_lock lock(queueLock_);
    const std::uint64_t ticket = ++flushAsked_;
    wake_.notify_all();
    done_.wait(lock, [&] { return flushDone_ >= ticket; });
}

StoreStatus SqliteHistoryStore::Status() const
{
    std::lock_guard lock(queueLock_);
    return status_;
}

void SqliteHistoryStore::Run()
{
    using Steady = std::chrono::steady_clock;
    const auto batchEvery = std::chrono::milliseconds(options_.BatchMs > 0 ? options_.BatchMs : 5000);
    auto nextBatch = Steady::now(); // the first cycle opens the file at once
    bool thinMore = false;
    std::unique_lock lock(queueLock_);
    for (;;) {
        const auto wakeAt = thinMore ? std::min(nextBatch, Steady::now() + kThinPause) : nextBatch;
        wake_.wait_until(lock, wakeAt, [&] { return stopping_ || flushAsked_ > flushDone_; });
        const bool stop = stopping_;
        const std::uint64_t asked = flushAsked_;
        const bool batchDue = stop || asked > flushDone_ || Steady::now() >= nextBatch;
        StoreBatch batch;
        if (batchDue) {
            batch = std::exchange(queue_, StoreBatch{});
            nextBatch = Steady::now() + batchEvery;
        }
        lock.unlock();

        bool requeue = false;
        StoreStatus result = Cycle(batch, thinMore, requeue);

        lock.lock();
        if (requeue && !stop) {
            // Locked: the rows wait for the next batch, oldest first, within
            // the bound (the newest go past it).
            batch.Readings.insert(batch.Readings.end(), std::make_move_iterator(queue_.Readings.begin()),
                std::make_move_iterator(queue_.Readings.end()));
            batch.Alarms.insert(batch.Alarms.end(), std::make_move_iterator(queue_.Alarms.begin()),
                std::make_move_iterator(queue_.Alarms.end()));
            if (batch.Readings.size() > kQueueBound)
                batch.Readings.resize(kQueueBound);
            queue_ = std::move(batch);
        }
        result.Notice = result.Notice.empty() ? status_.Notice : result.Notice;
        status_ = std::move(result);
        firstCycleDone_ = true;
        if (batchDue)
            flushDone_ = asked;
        done_.notify_all();
        if (stop)
            break;
    }
    lock.unlock();
    CloseFile();
}

StoreStatus SqliteHistoryStore::Cycle(StoreBatch& batch, bool& thinMore, bool& requeue)
{
    StoreStatus status;
    thinMore = false;
    if (futureVersion_)
        return *futureVersion_;
    if (!db_ && !OpenFile(status)) {
        requeue = status.Now == StoreStatus::State::Locked;
        return status;
    }
    const std::int64_t keepFromMs = clock_() - options_.RawKeepMs;
    int rc = writer_->Write(batch, keepFromMs);
    if (rc == SQLITE_OK)
        rc = writer_->Thin(keepFromMs, kThinStepRows, thinMore);
    if (rc != SQLITE_OK) {
        status = Fault(rc);
        requeue = status.Now == StoreStatus::State::Locked;
    }
    return status;
}

bool SqliteHistoryStore::OpenFile(StoreStatus& status)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(options_.Path);
    if (options_.Path.empty()) {
        status = StatusOfFault(SQLITE_CANTOPEN, 0, {});
        return false;
    }
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    if (ec) {
        status = StatusOfFault(SQLITE_CANTOPEN, ec.value(), {});
        return false;
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(
            options_.Path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db_.reset(raw);
        if (rc != SQLITE_OK) {
            status = Fault(rc);
            CloseFile();
            return false;
        }
        sqlite3_busy_timeout(raw, options_.BusyTimeoutMs);
        const SchemaOutcome schema = PrepareSchema(raw, checkIntegrity_);
        switch (schema.Is) {
        case SchemaOutcome::Kind::Ready:
            writer_ = std::make_unique<StoreWriter>(raw);
            if ((rc = writer_->Prepare()) != SQLITE_OK) {
                status = Fault(rc);
                CloseFile();
                return false;
            }
            checkIntegrity_ = false;
            ++generation_;
            return true;
        case SchemaOutcome::Kind::FutureVersion:
            status = StatusOfFutureVersion(schema.FoundVersion);
            futureVersion_ = status;
            CloseFile();
            return false;
        case SchemaOutcome::Kind::Fault:
            status = Fault(schema.Rc);
            CloseFile();
            return false;
        case SchemaOutcome::Kind::Corrupt: {
            CloseFile();
            std::string error;
            const std::string aside = SetAsideCorrupt(options_.Path, clock_(), error);
            if (aside.empty()) {
                status = StatusOfFault(SQLITE_CORRUPT, 0, error);
                return false;
            }
            status.Notice = CorruptNotice(fs::path(aside).filename().string());
            ++generation_; // a reader still on the old file lets it go
            break; // and a fresh file is made on the next attempt
        }
        }
    }
    return false;
}

void SqliteHistoryStore::CloseFile()
{
    writer_.reset();
    db_.reset();
}

StoreStatus SqliteHistoryStore::Fault(int rc)
{
    sqlite3* db = db_.get();
    StoreStatus status = StatusOfFault(rc, db ? sqlite3_system_errno(db) : 0, db ? sqlite3_errmsg(db) : "");
    const int primary = rc & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        // Found damaged while writing: the next cycle opens it again, checks
        // it, and sets it aside.
        checkIntegrity_ = true;
        CloseFile();
    } else if (primary != SQLITE_BUSY && primary != SQLITE_FULL && primary != SQLITE_LOCKED) {
        CloseFile(); // opened afresh on the next cycle, once the cause is gone
    }
    return status;
}

StoreReader* SqliteHistoryStore::Reader()
{
    {
        // A reader right after Open waits for the writer's first look at the
        // file (quick: no batch is written before it).
        std::unique_lock lock(queueLock_);
        done_.wait(lock, [&] { return firstCycleDone_; });
    }
    const std::uint64_t generation = generation_.load();
    if (generation == 0)
        return nullptr; // never opened: nothing to read
    if (!reader_ || !*reader_ || readerGeneration_ != generation) {
        reader_ = std::make_unique<StoreReader>(options_.Path);
        readerGeneration_ = generation;
    }
    return *reader_ ? reader_.get() : nullptr;
}

std::vector<StoredReading> SqliteHistoryStore::Readings(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::lock_guard lock(readLock_);
    StoreReader* reader = Reader();
    return reader ? reader->Readings(sensor, fromMs, toMs) : std::vector<StoredReading>{};
}

std::vector<StoredMinute> SqliteHistoryStore::Minutes(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::lock_guard lock(readLock_);
    StoreReader* reader = Reader();
    return reader ? reader->Minutes(sensor, fromMs, toMs) : std::vector<StoredMinute>{};
}

std::vector<StoredMinute> SqliteHistoryStore::MinuteSpans(
    std::string_view sensor, std::int64_t fromMs, std::int64_t toMs, std::int64_t spanMs)
{
    std::lock_guard lock(readLock_);
    StoreReader* reader = Reader();
    return reader ? reader->MinuteSpans(sensor, fromMs, toMs, spanMs) : std::vector<StoredMinute>{};
}

std::vector<StoredSettingsChange> SqliteHistoryStore::SettingsChanges(
    std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::lock_guard lock(readLock_);
    StoreReader* reader = Reader();
    return reader ? reader->SettingsChanges(sensor, fromMs, toMs) : std::vector<StoredSettingsChange>{};
}

std::vector<StoredAlarm> SqliteHistoryStore::Alarms(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::lock_guard lock(readLock_);
    StoreReader* reader = Reader();
    return reader ? reader->Alarms(sensor, fromMs, toMs) : std::vector<StoredAlarm>{};
}
