#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_hidapi_calls.h"
#include "fake_hidraw_nodes.h"
#include "hidapi_backend.h"
#include "log_capture.h"
#include "manual_event_loop.h"
#include "param_name.h"

namespace {

constexpr const char* kNode = "/dev/hidraw3";
constexpr const char* kInstance = "0003:16C0:05DF.0007";
constexpr const char* kSensorPath = "/dev/hidraw3 (0003:16C0:05DF.0007)";

// The sensor's descriptor: one 32-byte feature report without report IDs.
const std::vector<std::uint8_t> kSensorDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
    0x00, 0x75, 0x08, 0x95, 0x20, 0x09, 0x00, 0xB1, 0x02, 0xC0};

class HidapiBackendTest : public testing::Test {
protected:
    HidapiBackendTest()
    {
        FakeHidrawNodes::Node node;
        node.Instance = kInstance;
        node.Descriptor = kSensorDescriptor;
        nodes_->Nodes[kNode] = node;
    }

    std::unique_ptr<HidapiBackend> MakeBackend()
    {
        HidapiBackend::System system;
        system.Hidapi = hidapi_;
        system.Nodes = nodes_;
        return std::make_unique<HidapiBackend>(std::move(system));
    }

    std::unique_ptr<HidHandle> OpenSensor(HidapiBackend& backend)
    {
        HidOpenResult opened = backend.Open(kSensorPath);
        EXPECT_TRUE(opened.Handle) << opened.Message;
        return std::move(opened.Handle);
    }

    std::shared_ptr<FakeHidapiCalls> hidapi_ = std::make_shared<FakeHidapiCalls>();
    std::shared_ptr<FakeHidrawNodes> nodes_ = std::make_shared<FakeHidrawNodes>();
};

TEST_F(HidapiBackendTest, EnumerateCopiesEachDeviceAndNamesItsInstance)
{
    const std::string overlong = "/dev/" + std::string(5000, 'x');
    hidapi_->Devices = {
        {kNode, 0x16C0, 0x05DF, L"morvena", L"Sotra Sens"},
        {nullptr, 1, 2, L"no", L"path"},
        {overlong.c_str(), 1, 2, L"too", L"long"},
        {"/dev/hidraw0", 0x046D, 0xC52B, nullptr, L"\U0001F5B1 Mouse"},
    };
    const auto backend = MakeBackend();

    const std::vector<HidDeviceInfo> devices = backend->Enumerate();

    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].Path, kSensorPath);
    EXPECT_EQ(devices[0].VendorID, 0x16C0);
    EXPECT_EQ(devices[0].ProductID, 0x05DF);
    EXPECT_EQ(devices[0].VendorName, u"morvena");
    EXPECT_EQ(devices[0].ProductName, u"Sotra Sens");
    EXPECT_EQ(devices[1].Path, "/dev/hidraw0") << "no instance known: the bare node";
    EXPECT_EQ(devices[1].VendorName, u"");
    EXPECT_EQ(devices[1].ProductName, u"\U0001F5B1 Mouse");
    EXPECT_EQ(hidapi_->Calls, (std::vector<std::string>{"init", "enumerate", "free"}));
}

TEST_F(HidapiBackendTest, NodeNameReusedByAnotherDeviceGivesANewPath)
{
    hidapi_->Devices = {{kNode, 0x16C0, 0x05DF, L"morvena", L"Sotra Sens"}};
    const auto backend = MakeBackend();
    const std::string before = backend->Enumerate().at(0).Path;

    nodes_->Nodes[kNode].Instance = "0003:16C0:05DF.0008"; // unplugged and back, as across a suspend
    const std::string after = backend->Enumerate().at(0).Path;

    EXPECT_NE(before, after);
    const HidOpenResult stale = backend->Open(before);
    EXPECT_FALSE(stale.Handle);
    EXPECT_EQ(stale.Failure, HidFailure::Gone);
    EXPECT_EQ(stale.Message, "/dev/hidraw3 is gone: the device was unplugged");
    EXPECT_TRUE(backend->Open(after).Handle);
}

struct OpenCase {
    const char* Name;
    int Access; // open()'s result on the node
    std::optional<double> Age; // seconds since the node changed
    bool HidapiFails;
    const char* ExpectedError; // empty: opened
    HidFailure ExpectedFailure; // AccessPending: access may be granted soon
};

class HidapiBackendOpen : public HidapiBackendTest, public testing::WithParamInterface<OpenCase> { };

TEST_P(HidapiBackendOpen, GivesAHandleOrAReasonAtOnce)
{
    const OpenCase& c = GetParam();
    nodes_->Nodes[kNode].Access = {c.Access};
    nodes_->Nodes[kNode].Age = c.Age;
    hidapi_->OpenFails = c.HidapiFails;
    const auto backend = MakeBackend();

    const HidOpenResult result = backend->Open(kSensorPath);

    EXPECT_EQ(result.Message, c.ExpectedError);
    EXPECT_EQ(static_cast<bool>(result.Handle), std::string(c.ExpectedError).empty());
    EXPECT_EQ(result.Failure, c.ExpectedFailure);
    EXPECT_EQ(nodes_->AccessChecks, 1) << "one look at the node, no waiting for the rule";
}

constexpr const char* kDenied = "permission denied on /dev/hidraw3: install the udev rule 70-sotra-sens.rules";
constexpr double kYoung = HidapiBackend::kYoungNodeSeconds;

INSTANTIATE_TEST_SUITE_P(Cases, HidapiBackendOpen,
    testing::Values(OpenCase{"Allowed", 0, 3600.0, false, "", HidFailure::None},
        OpenCase{"AllowedYoung", 0, 0.2, false, "", HidFailure::None},
        OpenCase{"DeniedLongAgoIsFinal", EACCES, 60.0, false, kDenied, HidFailure::NoAccess},
        OpenCase{"DeniedAgeUnknownIsFinal", EACCES, std::nullopt, false, kDenied, HidFailure::NoAccess},
        OpenCase{"DeniedJustPastYoungIsFinal", EACCES, kYoung + 0.1, false, kDenied, HidFailure::NoAccess},
        OpenCase{"DeniedYoungMayBeGrantedSoon", EACCES, 0.2, false, kDenied, HidFailure::AccessPending},
        OpenCase{"NotPermittedYoungMayBeGrantedSoon", EPERM, kYoung, false, kDenied, HidFailure::AccessPending},
        OpenCase{
            "NodeMissing", ENOENT, 3600.0, false, "/dev/hidraw3 is gone: the device was unplugged", HidFailure::Gone},
        OpenCase{"GoneYoung", ENODEV, 0.2, false, "/dev/hidraw3 is gone: the device was unplugged", HidFailure::Gone},
        OpenCase{"Busy", EBUSY, 3600.0, false, "cannot open /dev/hidraw3: Device or resource busy", HidFailure::Io},
        OpenCase{"HidapiFails", 0, 3600.0, true, "cannot open /dev/hidraw3: hidapi could not open it", HidFailure::Io}),
    ParamName());

// A young node waits for its rule in the caller's event loop, one quick
// try at a time: each denied open returns at once, and the first open after
// the rule has run gives the handle.
TEST_F(HidapiBackendTest, YoungNodeOpensOnceTheRuleHasRun)
{
    nodes_->Nodes[kNode].Access = {EACCES, EPERM, 0};
    nodes_->Nodes[kNode].Age = 0.5;
    const auto backend = MakeBackend();

    for (int attempt = 0; attempt < 2; ++attempt) {
        const HidOpenResult denied = backend->Open(kSensorPath);
        EXPECT_FALSE(denied.Handle);
        EXPECT_EQ(denied.Failure, HidFailure::AccessPending);
    }
    EXPECT_TRUE(OpenSensor(*backend));
    EXPECT_EQ(nodes_->AccessChecks, 3);
}

struct TransferCase {
    const char* Name;
    bool Send;
    std::size_t Length;
    FakeHidapiCalls::Step Step;
    int Expected; // bytes, or -1 for a failure
    HidFailure Failure = HidFailure::None;
};

// The byte count of a transfer, or -1 when it failed.
int Count(const HidTransfer& done)
{
    return done.Ok() ? static_cast<int>(done.Bytes) : -1;
}

class HidapiHandleTransfer : public HidapiBackendTest, public testing::WithParamInterface<TransferCase> { };

TEST_P(HidapiHandleTransfer, PassesTheKernelsCountAndClassifiesFailures)
{
    const TransferCase& c = GetParam();
    (c.Send ? hidapi_->Sends : hidapi_->Gets).push_back(c.Step);
    const auto backend = MakeBackend();
    const auto handle = OpenSensor(*backend);
    std::vector<std::uint8_t> report(c.Length, 0);

    const HidTransfer result = c.Send ? handle->SendFeatureReport(report.data(), report.size())
                                      : handle->GetFeatureReport(report.data(), report.size());

    EXPECT_EQ(Count(result), c.Expected);
    EXPECT_EQ(result.Failure, c.Failure);
    EXPECT_EQ(result.Message.empty(), result.Ok()) << "a failure says why";
    EXPECT_EQ(hidapi_->TransferLengths, std::vector<std::size_t>{c.Length}) << "the whole buffer goes to hidapi";
}

std::vector<unsigned char> StatusReport()
{
    std::vector<unsigned char> report(33, 0);
    report[1] = 2;
    report[32] = 0xAB;
    return report;
}

INSTANTIATE_TEST_SUITE_P(Cases, HidapiHandleTransfer,
    testing::Values(TransferCase{"ReadWhole", false, 33, {33, 0, StatusReport()}, 33},
        TransferCase{"ReadLongerReport", false, 65, {65}, 65},
        TransferCase{"ReadMoreThanAskedIsCut", false, 33, {40}, 33},
        TransferCase{"ReadOneShort", false, 33, {32}, 32}, // judging it is the link's
        TransferCase{"ReadOnlyReportId", false, 33, {1}, 1},
        TransferCase{"ReadFails", false, 33, {-1, EIO}, -1, HidFailure::Io},
        TransferCase{"ReadDenied", false, 33, {-1, EACCES}, -1, HidFailure::NoAccess},
        TransferCase{"ReadDeviceGone", false, 33, {-1, ENODEV}, -1, HidFailure::Gone},
        TransferCase{"ReadShortBuffer", false, 8, {8}, 8}, TransferCase{"SendWhole", true, 33, {33}, 33},
        TransferCase{"SendOneShort", true, 33, {32}, 32},
        TransferCase{"SendFails", true, 33, {-1, EPIPE}, -1, HidFailure::Io},
        TransferCase{"SendDeviceGone", true, 33, {-1, ENODEV}, -1, HidFailure::Gone}),
    ParamName());

TEST_F(HidapiBackendTest, ReadDeliversTheReportIntoTheCallersBuffer)
{
    hidapi_->Gets.push_back({33, 0, StatusReport()});
    const auto backend = MakeBackend();
    const auto handle = OpenSensor(*backend);
    std::vector<std::uint8_t> report(33, 0x55);
    report[0] = 0;

    ASSERT_EQ(Count(handle->GetFeatureReport(report.data(), report.size())), 33);
    const std::vector<unsigned char> expected = StatusReport();
    EXPECT_EQ(report, std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

TEST_F(HidapiBackendTest, SendPassesTheFramedReportUnchanged)
{
    hidapi_->Sends.push_back({33});
    const auto backend = MakeBackend();
    const auto handle = OpenSensor(*backend);
    std::vector<std::uint8_t> report(33, 0);
    report[1] = 3;
    report[32] = 0xAB;

    ASSERT_EQ(Count(handle->SendFeatureReport(report.data(), report.size())), 33);
    EXPECT_EQ(hidapi_->LastSent, std::vector<unsigned char>(report.begin(), report.end()));
}

TEST_F(HidapiBackendTest, GoneDeviceFailsEveryLaterCallWithoutAskingHidapi)
{
    hidapi_->Gets = {{-1, ENODEV}, {33}};
    const auto backend = MakeBackend();
    const auto handle = OpenSensor(*backend);
    std::vector<std::uint8_t> report(33, 0);

    EXPECT_EQ(handle->GetFeatureReport(report.data(), report.size()).Failure, HidFailure::Gone);
    for (int attempt = 0; attempt < 10; ++attempt) {
        EXPECT_EQ(handle->GetFeatureReport(report.data(), report.size()).Failure, HidFailure::Gone);
        EXPECT_EQ(handle->SendFeatureReport(report.data(), report.size()).Failure, HidFailure::Gone);
    }
    EXPECT_EQ(hidapi_->TransferLengths.size(), 1u);
}

TEST_F(HidapiBackendTest, OtherFailuresAreTriedAgain)
{
    hidapi_->Gets = {{-1, EIO}, {-1, EPIPE}, {33}};
    const auto backend = MakeBackend();
    const auto handle = OpenSensor(*backend);
    std::vector<std::uint8_t> report(33, 0);

    EXPECT_EQ(Count(handle->GetFeatureReport(report.data(), report.size())), -1);
    EXPECT_EQ(Count(handle->GetFeatureReport(report.data(), report.size())), -1);
    EXPECT_EQ(Count(handle->GetFeatureReport(report.data(), report.size())), 33);
}

TEST_F(HidapiBackendTest, HidapiStaysInitialisedUntilTheLastHandleCloses)
{
    auto backend = MakeBackend();
    auto first = OpenSensor(*backend);
    auto second = OpenSensor(*backend);

    backend.reset();
    first.reset();
    EXPECT_EQ(hidapi_->Calls, (std::vector<std::string>{"init", "open /dev/hidraw3", "open /dev/hidraw3", "close"}));
    second.reset();
    EXPECT_EQ(hidapi_->Calls,
        (std::vector<std::string>{"init", "open /dev/hidraw3", "open /dev/hidraw3", "close", "close", "exit"}));
}

TEST_F(HidapiBackendTest, FailedInitListsNothingAndSaysSo)
{
    hidapi_->InitResult = -1;
    hidapi_->Devices = {{kNode, 0x16C0, 0x05DF, L"morvena", L"Sotra Sens"}};
    const LogCapture log;
    auto backend = MakeBackend();

    EXPECT_TRUE(backend->Enumerate().empty());
    const HidOpenResult opened = backend->Open(kSensorPath);
    EXPECT_FALSE(opened.Handle);
    EXPECT_EQ(opened.Failure, HidFailure::Io);
    EXPECT_EQ(opened.Message, "cannot open /dev/hidraw3: hidapi could not be initialised");
    ASSERT_EQ(log.Lines(LogSource::Hid).size(), 1u);
    EXPECT_EQ(log.Lines(LogSource::Hid)[0].Level, kLogError);
    backend.reset();
    EXPECT_EQ(hidapi_->Calls, std::vector<std::string>{"init"}) << "no hid_exit without hid_init";
}

struct LengthCase {
    const char* Name;
    std::optional<std::vector<std::uint8_t>> Descriptor;
    const char* Instance;
    std::uint16_t Expected;
    const char* ExpectedLog; // empty: nothing logged
};

class HidapiBackendFeatureLength : public HidapiBackendTest, public testing::WithParamInterface<LengthCase> { };

TEST_P(HidapiBackendFeatureLength, ComesFromTheReportDescriptor)
{
    const LengthCase& c = GetParam();
    nodes_->Nodes[kNode].Descriptor = c.Descriptor;
    nodes_->Nodes[kNode].Instance = c.Instance;
    const LogCapture log;
    const auto backend = MakeBackend();

    EXPECT_EQ(backend->FeatureReportByteLength(kSensorPath), c.Expected);

    const std::vector<LogLine> lines = log.Lines(LogSource::Hid);
    if (std::string(c.ExpectedLog).empty()) {
        EXPECT_TRUE(lines.empty());
    } else {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Text, c.ExpectedLog);
        EXPECT_EQ(lines[0].Level, kLogError);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HidapiBackendFeatureLength,
    testing::Values(LengthCase{"Sensor", kSensorDescriptor, kInstance, 33, ""},
        LengthCase{"Unreadable", std::nullopt, kInstance, 0,
            "Feature report length of /dev/hidraw3 unknown: its report descriptor cannot be read"},
        LengthCase{"Truncated", std::vector<std::uint8_t>{0x06, 0x00}, kInstance, 0,
            "Feature report length of /dev/hidraw3 unknown: the report descriptor ends inside an item"},
        LengthCase{"NoFeatureReport", std::vector<std::uint8_t>{0xA1, 0x01, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xC0},
            kInstance, 0,
            "Feature report length of /dev/hidraw3 unknown: the report descriptor declares no feature report"},
        LengthCase{"AnotherDeviceNow", kSensorDescriptor, "0003:16C0:05DF.0009", 0,
            "Feature report length of /dev/hidraw3 unknown: the device was unplugged"}),
    ParamName());

// The worker asks for the length at every cycle while it holds the device,
// and an unusable length is asked again each time: the reason is logged once
// per device, not a hundred times a second.
TEST_F(HidapiBackendTest, UnknownLengthIsLoggedOncePerDevice)
{
    nodes_->Nodes[kNode].Descriptor = std::vector<std::uint8_t>{0x06, 0x00};
    const LogCapture log;
    const auto backend = MakeBackend();

    for (int cycle = 0; cycle < 5; ++cycle)
        EXPECT_EQ(backend->FeatureReportByteLength(kSensorPath), 0);
    EXPECT_EQ(log.Lines(LogSource::Hid).size(), 1u);

    // The same node, now another device (replugged): its reason counts anew.
    nodes_->Nodes[kNode].Instance = "0003:16C0:05DF.0008";
    for (int cycle = 0; cycle < 5; ++cycle)
        EXPECT_EQ(backend->FeatureReportByteLength("/dev/hidraw3 (0003:16C0:05DF.0008)"), 0);
    EXPECT_EQ(log.Lines(LogSource::Hid).size(), 2u);
}

TEST_F(HidapiBackendTest, NoUdevNoWatch)
{
    const auto backend = MakeBackend();
    ManualEventLoop loop;
    EXPECT_EQ(backend->WatchChanges(loop, [] {}), nullptr);
    EXPECT_EQ(loop.WatchCount(), 0u);
}

// The UI thread lists while the worker opens: hidapi's global error string
// must never be touched by both at once (the fake is unguarded, so
// ThreadSanitizer reports any overlap).
TEST_F(HidapiBackendTest, ListingAndOpeningOnTwoThreadsDoNotOverlapInHidapi)
{
    hidapi_->Devices = {{kNode, 0x16C0, 0x05DF, L"morvena", L"Sotra Sens"}};
    const auto backend = MakeBackend();
    std::vector<std::unique_ptr<HidHandle>> handles;

    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            handles.push_back(backend->Open(kSensorPath).Handle);
    });
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(backend->Enumerate().size(), 1u);
    worker.join();

    EXPECT_EQ(handles.size(), 200u);
    handles.clear();
}

} // namespace
