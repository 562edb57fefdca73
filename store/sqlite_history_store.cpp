#include "sqlite_history_store.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <time.h>
#include <utility>

#include "corrupt_file.h"
#include "store_fault.h"
#include "store_schema.h"
#include "time_units.h"

namespace {

// Raw rows deleted per thinning step: a few milliseconds of work, so a batch
// waiting behind it is never held up long.
constexpr int kThinStepRows = 2000;
// The pause between thinning steps while old rows remain.
constexpr auto kThinPause = std::chrono::milliseconds(20);

// The clock ahead of the time kept by more than this is said: beyond the
// drift and the slews of a clock kept right, short of any step that matters.
constexpr std::int64_t kFarAheadMs = kMsPerHour;

std::int64_t SystemNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Time since boot, the time asleep counted: a laptop woken after a night has
// not had its clock stepped.
std::int64_t ElapsedMs()
{
#ifdef CLOCK_BOOTTIME
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return static_cast<std::int64_t>(now.tv_sec) * kMsPerSecond + now.tv_nsec / 1'000'000;
#endif
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string AheadNotice(std::int64_t aheadMs)
{
    const std::string by = aheadMs >= 2 * kMsPerDay ? std::to_string(aheadMs / kMsPerDay) + " сут."
                                                    : std::to_string(aheadMs / kMsPerHour) + " ч";
    return "Часы компьютера переведены вперёд на " + by +
        ": старые показания по ним не удаляются до перезапуска программы";
}

} // namespace

std::unique_ptr<HistoryStore> HistoryStore::Open(const HistoryStoreOptions& options, Clock clock, Clock elapsed)
{
    return std::make_unique<SqliteHistoryStore>(
        options, clock ? std::move(clock) : Clock(SystemNowMs), elapsed ? std::move(elapsed) : Clock(ElapsedMs));
}

SqliteHistoryStore::SqliteHistoryStore(const HistoryStoreOptions& options, Clock clock, Clock elapsed)
    : options_(options), clock_(std::move(clock)), elapsed_(std::move(elapsed)), thread_([this] { Run(); })
{ }

SqliteHistoryStore::~SqliteHistoryStore()
{
    {
        // Readers never move the WAL into the file; the writer, closing
        // last, does.
        std::lock_guard lock(readLock_);
        reader_.reset();
    }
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
    queue_.Readings.push_back(StoredReading{{timeMs, report}, std::string(sensor)});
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
    const std::int64_t nowMs = clock_();
    if (!start_)
        start_.emplace(nowMs, elapsed_());
    if (untouchable_)
        return *untouchable_;
    // Another program (a second monitor) has set the file aside, or it was
    // removed: what this connection writes would go into the file set aside.
    if (db_ && opened_ && IdentityOf(options_.Path) != opened_)
        CloseFile(true);
    if (!db_ && !OpenFile(status)) {
        requeue = status.Now == StoreStatus::State::Locked;
        return status;
    }
    int rc = writer_->Write(batch);
    std::optional<std::int64_t> newest;
    if (rc == SQLITE_OK)
        rc = writer_->Newest(newest);
    std::string aheadNotice;
    if (rc == SQLITE_OK && newest)
        rc = writer_->Thin(KeptUntil(nowMs, *newest, aheadNotice) - options_.RawKeepMs, kThinStepRows, thinMore);
    if (rc != SQLITE_OK) {
        status = Fault(writer_->Failure());
        requeue = status.Now == StoreStatus::State::Locked;
    }
    if (!aheadNotice.empty())
        status.Notice = std::move(aheadNotice); // said also when the batch failed: it is said once
    return status;
}

std::int64_t SqliteHistoryStore::KeptUntil(std::int64_t nowMs, std::int64_t newestMs, std::string& aheadNotice)
{
    // Age counts back from the newest row kept, not from the clock: a clock
    // stepped back leaves the rows ahead of it as they are. Nor may the time
    // kept run ahead of the clock as it stood at the first cycle plus the
    // time elapsed since: rows a clock stepped ahead has written are not the
    // newest kept time, however many batches it stays ahead.
    const std::int64_t run = start_->first + (elapsed_() - start_->second);
    if (nowMs - run > kFarAheadMs && !aheadSaid_) {
        aheadSaid_ = true;
        aheadNotice = AheadNotice(nowMs - run);
    }
    return std::min(newestMs, run);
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
    // Only a regular file (or none yet) is opened: SQLite would put its
    // journal beside a device and take a folder for a file it may not write.
    const fs::file_status kind = fs::status(path, ec);
    if (!ec && fs::exists(kind) && !fs::is_regular_file(kind)) {
        status = StatusOfNotOurs(fs::is_directory(kind) ? NotOursKind::Folder : NotOursKind::NotAFile);
        return false; // looked at again next cycle: a look changes nothing
    }
    ec.clear();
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
            status = Fault(SqliteErrorOf(raw, rc));
            CloseFile();
            return false;
        }
        sqlite3_busy_timeout(raw, options_.BusyTimeoutMs);
        const SchemaOutcome schema = PrepareSchema(raw, checkIntegrity_);
        switch (schema.Is) {
        case SchemaOutcome::Kind::Ready:
            opened_ = IdentityOf(options_.Path);
            writer_ = std::make_unique<StoreWriter>(raw);
            if ((rc = writer_->Prepare()) != SQLITE_OK) {
                status = Fault(writer_->Failure());
                CloseFile();
                return false;
            }
            checkIntegrity_ = false;
            ++generation_;
            return true;
        case SchemaOutcome::Kind::FutureVersion:
            status = StatusOfFutureVersion(schema.FoundVersion);
            untouchable_ = status;
            CloseFile();
            return false;
        case SchemaOutcome::Kind::NotOurs:
            status = StatusOfNotOurs(NotOursKind::Database);
            untouchable_ = status;
            CloseFile();
            return false;
        case SchemaOutcome::Kind::Fault:
            status = Fault(schema.Error);
            CloseFile();
            return false;
        case SchemaOutcome::Kind::Corrupt: {
            CloseFile(true); // set aside whole, as it was found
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

void SqliteHistoryStore::CloseFile(bool asIs)
{
    writer_.reset();
    if (asIs && db_)
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db_.reset();
    opened_.reset();
}

StoreStatus SqliteHistoryStore::Fault(const SqliteError& error)
{
    StoreStatus status = StatusOfFault(error.Rc, error.SystemErrno, error.Message);
    const int primary = error.Rc & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        // Found damaged while writing: the next cycle opens it again, checks
        // it, and sets it aside.
        checkIntegrity_ = true;
        CloseFile(true);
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

std::optional<StoredSettingsChange> SqliteHistoryStore::SettingsInForce(std::string_view sensor, std::int64_t atMs)
{
    std::lock_guard lock(readLock_);
    StoreReader* reader = Reader();
    return reader ? reader->SettingsInForce(sensor, atMs) : std::nullopt;
}

std::vector<StoredAlarm> SqliteHistoryStore::Alarms(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::lock_guard lock(readLock_);
    StoreReader* reader = Reader();
    return reader ? reader->Alarms(sensor, fromMs, toMs) : std::vector<StoredAlarm>{};
}
