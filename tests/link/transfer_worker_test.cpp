#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "auto_lock.h"
#include "base_cmd.h"
#include "fake_link_timing.h"
#include "feature_report.h"
#include "link_rig.h"
#include "log_capture.h"
#include "status_report.h"
#include "transfer_worker.h"

namespace {

const std::string kReadError = "RXRXRXRXRXRXRXR\r\nError occured while READING data from the device!";
const std::string kWriteError = "TXTXTXTXTXTXTX\r\nError occured while SENDING data to the device!";
const std::string kReadReason =
    "Last failure reading from sim:sensor0: I/O error (the simulated sensor failed the transfer)";
const std::string kWriteReason =
    "Last failure sending to sim:sensor0: I/O error (the simulated sensor failed the transfer)";

class TransferWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sensor_ = rig_.PlugSensor();
        rig_.MakeLink();
        rig_.Run();
        ASSERT_EQ(rig_.HeldPath(), "sim:sensor0");
        worker_.emplace(rig_.Link().Sensor());
        log_.Clear();
    }

    MJvUSB& Link() { return rig_.Link(); }
    // The link learns a device's report length when it takes it.
    void ReplugWithLength(std::uint16_t length)
    {
        sensor_->SetFeatureReportByteLength(length);
        rig_.Unplug("sim:sensor0");
        rig_.Run();
        rig_.Replug(sensor_);
        rig_.Run();
        ASSERT_EQ(rig_.HeldPath(), "sim:sensor0");
    }
    void RunCycle() { worker_->Cycle(worker_->NowMs()); }

    // As the window does: push and fill under DeviceLock.
    void QueueCommand(std::uint8_t comId)
    {
        MAutoLock lock(Link().DeviceLock());
        sBaseCmd* slot = Link().OutQueue().Push();
        ASSERT_NE(slot, nullptr);
        *slot = sBaseCmd();
        slot->ComID = comId;
    }

    std::optional<StatusReport> TakeReport()
    {
        {
            // The record as it waits in InQueue, before the link decodes it.
            MAutoLock lock(Link().DeviceLock());
            SensorLink::Queue& queue = Link().InQueue();
            if (queue.Count.load() > 0) {
                EXPECT_EQ(queue.Items[queue.ReadIndex].Marker, sBaseCmd::kMarker);
            }
        }
        const std::optional<LinkRecord> record = Link().TakeRecord();
        if (!record)
            return std::nullopt;
        return record->Status;
    }

    std::vector<std::pair<std::string, std::uint8_t>> LinkLog() const
    {
        std::vector<std::pair<std::string, std::uint8_t>> lines;
        for (const LogLine& line : log_.Lines(LogSource::Link))
            lines.emplace_back(line.Text, line.Level);
        return lines;
    }

    LogCapture log_;
    FakeLinkTiming timing_;
    LinkRig rig_{timing_};
    std::shared_ptr<SimulatedSensor> sensor_;
    std::optional<TransferWorker> worker_;
};

class TransferSpacingTest : public TransferWorkerTest, public ::testing::WithParamInterface<std::uint64_t> { };

TEST_P(TransferSpacingTest, CyclesAreTenMillisecondsApartAndReadEveryOther)
{
    const std::uint64_t startMs = GetParam();
    timing_.SetNowMs(startMs);
    std::vector<double> cycleTimes;
    while (cycleTimes.size() < 8) {
        const bool phase = worker_->ReadPhase();
        worker_->Turn();
        if (worker_->ReadPhase() != phase)
            cycleTimes.push_back(timing_.NowMs());
        ASSERT_LT(timing_.Pauses.size(), 100u) << "the loop stalled";
    }

    for (std::size_t i = 1; i < cycleTimes.size(); ++i)
        EXPECT_DOUBLE_EQ(cycleTimes[i] - cycleTimes[i - 1], 10.0) << "cycle " << i;
    for (int pause : timing_.Pauses)
        EXPECT_EQ(pause, TransferWorker::kIdlePauseMs);
    EXPECT_EQ(sensor_->ReadCount(), 4);
    EXPECT_EQ(sensor_->WriteCount(), 0); // nothing to send
    EXPECT_TRUE(LinkLog().empty());
}

INSTANTIATE_TEST_SUITE_P(StartTimes, TransferSpacingTest,
    ::testing::Values(std::uint64_t{0}, std::uint64_t{123'457}, (std::uint64_t{1} << 32) - 25, // the count wraps
        (std::uint64_t{5} << 32) + 3)); // has wrapped before

TEST_F(TransferWorkerTest, ReadAndWriteCyclesAlternate)
{
    QueueCommand(kComStatus);
    QueueCommand(kComSettings);
    QueueCommand(kComStatus);

    std::string kinds;
    for (int i = 0; i < 6; ++i) {
        const int reads = sensor_->ReadCount();
        const int writes = sensor_->WriteCount();
        RunCycle();
        kinds += sensor_->ReadCount() > reads ? "R" : "";
        kinds += sensor_->WriteCount() > writes ? "W" : "";
    }

    EXPECT_EQ(kinds, "RWRWRW");
    std::vector<std::uint8_t> received;
    for (const sBaseCmd& command : sensor_->ReceivedCommands())
        received.push_back(command.ComID);
    EXPECT_EQ(received, (std::vector<std::uint8_t>{2, 3, 2}));
    using Line = std::pair<std::string, std::uint8_t>;
    EXPECT_EQ(LinkLog(),
        (std::vector<Line>{{"Host->Device OK, ComId=2", kLogInfo}, {"Host->Device OK, ComId=3", kLogInfo},
            {"Host->Device OK, ComId=2", kLogInfo}}));
    EXPECT_EQ(Link().OutQueue().Count.load(), 0);
}

TEST_F(TransferWorkerTest, WithoutDeviceCyclesOnlyFlipThePhase)
{
    QueueCommand(kComStatus);
    rig_.Unplug("sim:sensor0");
    rig_.Run();
    ASSERT_FALSE(Link().IsConnected());
    log_.Clear();

    for (int i = 0; i < 4; ++i) {
        const bool phase = worker_->ReadPhase();
        RunCycle();
        EXPECT_NE(worker_->ReadPhase(), phase);
    }

    EXPECT_EQ(sensor_->ReadCount() + sensor_->WriteCount(), 0);
    EXPECT_EQ(Link().OutQueue().Count.load(), 1);
    EXPECT_TRUE(LinkLog().empty());
}

TEST_F(TransferWorkerTest, InQueueHoldsOnlyTheFirstReportUntilTaken)
{
    sensor_->SetReading(20, 40);
    RunCycle(); // read
    sensor_->SetReading(30, 50);
    for (int i = 0; i < 3; ++i) { // write, read, write
        RunCycle();
        EXPECT_EQ(Link().InQueue().Count.load(), 1);
    }
    EXPECT_EQ(sensor_->ReadCount(), 2);

    const auto first = TakeReport();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Temp, 20);
    RunCycle(); // read
    const auto next = TakeReport();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Temp, 30);
    EXPECT_EQ(next->Hum, 50);
}

TEST_F(TransferWorkerTest, SendingSettingsDropsTheReportReadBeforeThem)
{
    // Queued between a read and the write cycle that sends the settings, a
    // report with the old settings must not reach the window afterwards; a
    // status request leaves the waiting report alone.
    for (const std::uint8_t comId : {kComStatus, kComSettings}) {
        SCOPED_TRACE(static_cast<int>(comId));
        while (TakeReport()) { }
        if (!worker_->ReadPhase())
            RunCycle();
        RunCycle(); // read: a report waits
        ASSERT_EQ(Link().InQueue().Count.load(), 1);
        QueueCommand(comId);
        RunCycle(); // write
        EXPECT_EQ(Link().InQueue().Count.load(), comId == kComSettings ? 0 : 1);
    }
}

struct ReportCase {
    const char* Name;
    bool WrongMarker;
    std::uint8_t ReportId; // what report byte 0 holds when read
    bool Accepted;
};

TEST_F(TransferWorkerTest, OnlyReportsWithTheMarkerAreQueued)
{
    const ReportCase cases[] = {
        {"marker, report ID 0", false, 0x00, true},
        {"marker, report byte 0 not 0", false, 0x55, true},
        {"wrong marker", true, 0x00, false},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.Name);
        sensor_->SetWrongMarker(c.WrongMarker);
        rig_.Tap.ScribbleOnReads(c.ReportId, 0);
        RunCycle(); // read
        RunCycle(); // write: nothing queued
        const auto report = TakeReport();
        EXPECT_EQ(report.has_value(), c.Accepted);
    }
    EXPECT_TRUE(LinkLog().empty());
}

struct RetryCase {
    const char* Name;
    bool Write;
    int Failures;
    int CommandsBehind; // waiting in OutQueue behind the one sent
    std::vector<std::pair<std::string, std::uint8_t>> Log;
    int InQueue;
    int OutQueue;
    std::size_t Received;
};

void PrintTo(const RetryCase& row, std::ostream* out)
{
    *out << row.Name;
}

class TransferRetryTest : public TransferWorkerTest, public ::testing::WithParamInterface<RetryCase> { };

TEST_P(TransferRetryTest, FailedAttemptsArePausedRetriedAndLoggedAfterTen)
{
    const RetryCase& c = GetParam();
    if (c.Write) {
        RunCycle(); // the read cycle comes first
        TakeReport();
        QueueCommand(kComSettings);
        for (int i = 0; i < c.CommandsBehind; ++i)
            QueueCommand(kComStatus);
    }
    log_.Clear();
    timing_.Pauses.clear();
    sensor_->FailNextTransfers(c.Failures);

    RunCycle();

    EXPECT_EQ(LinkLog(), c.Log);
    EXPECT_EQ(timing_.PauseCount(TransferWorker::kRetryPauseMs), c.Failures);
    EXPECT_EQ(timing_.Pauses.size(), static_cast<std::size_t>(c.Failures));
    EXPECT_EQ(Link().InQueue().Count.load(), c.InQueue);
    EXPECT_EQ(Link().OutQueue().Count.load(), c.OutQueue);
    EXPECT_EQ(sensor_->ReceivedCommands().size(), c.Received);
    if (c.Received > 0) {
        EXPECT_EQ(sensor_->ReceivedCommands()[0].ComID, kComSettings);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferRetryTest,
    ::testing::Values(RetryCase{"read_nine_failures", false, 9, 0, {}, 1, 0, 0},
        RetryCase{"read_ten_failures", false, 10, 0, {{kReadError, kLogError}, {kReadReason, kLogError}}, 0, 0, 0},
        RetryCase{"write_third_attempt", true, 2, 0, {{"Host->Device OK, ComId=3", kLogInfo}}, 0, 0, 1},
        RetryCase{"write_tenth_attempt", true, 9, 2, {{"Host->Device OK, ComId=3", kLogInfo}}, 0, 2, 1},
        RetryCase{"write_ten_failures", true, 10, 2, {{kWriteError, kLogError}, {kWriteReason, kLogError}}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<RetryCase>& row) { return std::string(row.param.Name); });

TEST_F(TransferWorkerTest, CycleThatRanLongIsFollowedAtOnce)
{
    sensor_->FailNextTransfers(10);
    while (worker_->ReadPhase())
        worker_->Turn(); // up to and through the failing read
    ASSERT_EQ(timing_.PauseCount(TransferWorker::kRetryPauseMs), 10);
    const std::size_t pauses = timing_.Pauses.size();
    QueueCommand(kComStatus);

    worker_->Turn();

    EXPECT_TRUE(worker_->ReadPhase()); // the write cycle ran
    EXPECT_EQ(timing_.Pauses.size(), pauses);
    EXPECT_EQ(sensor_->ReceivedCommands().size(), 1u);
}

TEST_F(TransferWorkerTest, StoppingEndsAFailingTransferWithoutFurtherAttempts)
{
    sensor_->FailNextTransfers(10);
    Link().Stopping().Set();

    RunCycle();

    EXPECT_EQ(sensor_->ReadCount(), 1);
    EXPECT_EQ(timing_.PauseCount(TransferWorker::kRetryPauseMs), 1);
    EXPECT_TRUE(LinkLog().empty());
    EXPECT_EQ(TransferLoop(&Link().Sensor()), 0); // stopping already: no turn at all
    EXPECT_EQ(sensor_->ReadCount(), 1);
}

TEST(TransferLoopTest, WithoutLinkReturnsAtOnce)
{
    EXPECT_EQ(TransferLoop(nullptr), -1);
}

TEST_F(TransferWorkerTest, LongFeatureReportIsUsedWhole)
{
    ReplugWithLength(65);
    rig_.Tap.ScribbleOnReads(0, 0xEE);
    sensor_->SetReading(25, 60);
    QueueCommand(kComStatus);

    RunCycle(); // read
    RunCycle(); // write

    const auto report = TakeReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Temp, 25);
    EXPECT_EQ(report->Hum, 60);
    const auto sent = rig_.Tap.SentReports();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 65u);
    EXPECT_EQ(sent[0][0], kReportId);
    EXPECT_EQ(sent[0][1], kComStatus);
    EXPECT_EQ(sent[0][32], sBaseCmd::kMarker);
    for (std::size_t i = 33; i < sent[0].size(); ++i)
        EXPECT_EQ(sent[0][i], 0) << "byte " << i;
}

class ShortFeatureLengthTest : public TransferWorkerTest, public ::testing::WithParamInterface<std::uint16_t> { };

TEST_P(ShortFeatureLengthTest, TransfersAreSkippedAndLoggedOncePerHeldDevice)
{
    const std::uint16_t length = GetParam();
    const std::vector<std::pair<std::string, std::uint8_t>> expected = length == 0
        ? std::vector<std::pair<std::string, std::uint8_t>>{}
        : std::vector<std::pair<std::string, std::uint8_t>>{{"Feature reports of " + std::to_string(length) +
                  " bytes leave no room for the record; transfers skipped for sim:sensor0",
              kLogError}};
    rig_.Unplug("sim:sensor0");
    rig_.Run();
    sensor_->SetFeatureReportByteLength(length);
    for (int held = 0; held < 2; ++held) {
        SCOPED_TRACE(held == 0 ? "first held" : "held again after replug");
        log_.Clear();
        rig_.Replug(sensor_);
        rig_.Run();
        ASSERT_EQ(rig_.HeldPath(), "sim:sensor0");
        QueueCommand(kComStatus);
        for (int i = 0; i < 4; ++i)
            RunCycle();

        EXPECT_EQ(sensor_->ReadCount() + sensor_->WriteCount(), 0);
        std::vector<std::pair<std::string, std::uint8_t>> errors;
        for (const auto& line : LinkLog()) {
            if (line.second == kLogError)
                errors.push_back(line);
        }
        EXPECT_EQ(errors, expected);
        EXPECT_EQ(Link().Status().Availability, SensorAvailability::Unusable);

        rig_.Unplug("sim:sensor0");
        rig_.Run();
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortFeatureLengthTest, ::testing::Values(0, 1, 8, 32));

} // namespace
