#include "hidapi_backend.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "errno_failure.h"
#include "hidapi_handle.h"
#include "hidraw_path.h"
#include "log.h"
#include "m_string.h"
#include "report_descriptor.h"
#include "udev_change_watch.h"
#include "wide_text.h"

namespace {

// Bounds on what the library hands over; longer paths are not hidraw nodes.
constexpr std::size_t kMaxPathLength = 4096;
constexpr std::size_t kMaxListedDevices = 1024;

void LogHidError(const std::string& text)
{
    const std::u16string text16 = Utf8ToUtf16(text);
    LogMessage(MString(std::u16string_view(text16)), kLogError, LogSource::Hid);
}

struct EnumerationRelease {
    HidapiCalls* Calls;
    void operator()(hid_device_info* devices) const { Calls->FreeEnumeration(devices); }
};

} // namespace

HidapiBackend::HidapiBackend(System system)
    : session_(std::make_shared<HidapiSession>(std::move(system.Hidapi))),
      nodes_(std::move(system.Nodes)),
      udev_(std::move(system.Udev))
{
    if (!session_->IsReady())
        LogHidError("hidapi could not be initialised: no HID device can be listed");
}

HidapiBackend::~HidapiBackend() = default;

std::vector<HidDeviceInfo> HidapiBackend::Enumerate()
{
    std::vector<HidDeviceInfo> devices;
    if (!session_->IsReady())
        return devices;
    {
        std::lock_guard lock(session_->GlobalStateLock());
        HidapiCalls& calls = session_->Calls();
        const std::unique_ptr<hid_device_info, EnumerationRelease> list(calls.Enumerate(), EnumerationRelease{&calls});
        for (const hid_device_info* p = list.get(); p != nullptr && devices.size() < kMaxListedDevices; p = p->next) {
            if (p->path == nullptr)
                continue;
            const std::size_t length = ::strnlen(p->path, kMaxPathLength + 1);
            if (length == 0 || length > kMaxPathLength)
                continue;
            HidDeviceInfo info;
            info.Path.assign(p->path, length); // the bare node for now
            info.VendorID = p->vendor_id;
            info.ProductID = p->product_id;
            info.VendorName = WideToUtf16(p->manufacturer_string);
            info.ProductName = WideToUtf16(p->product_string);
            info.Serial = Utf16ToUtf8(WideToUtf16(p->serial_number));
            devices.push_back(std::move(info));
        }
    }
    for (HidDeviceInfo& info : devices) {
        info.PortId = nodes_->UsbPortId(info.Path);
        info.Path = ComposeDevicePath({info.Path, nodes_->InstanceName(info.Path)});
    }
    return devices;
}

HidOpenResult HidapiBackend::Open(const std::string& path)
{
    const HidrawDevicePath device = SplitDevicePath(path);
    const std::string& node = device.Node;
    if (!session_->IsReady())
        return HidOpenResult::Failed(HidFailure::Io, "cannot open " + node + ": hidapi could not be initialised");
    if (!device.Instance.empty() && nodes_->InstanceName(node) != device.Instance)
        return FailedOpen(node, ENODEV);

    // Never waits: a young node still waiting for its rule is reported as
    // such, and the caller tries again from its event loop.
    if (const int error = nodes_->CheckAccess(node); error != 0)
        return FailedOpen(node, error, ErrnoFailure(error) == HidFailure::NoAccess && IsYoung(node));

    hid_device* handle = nullptr;
    {
        std::lock_guard lock(session_->GlobalStateLock());
        handle = session_->Calls().OpenPath(node.c_str());
    }
    if (handle == nullptr)
        return HidOpenResult::Failed(HidFailure::Io, "cannot open " + node + ": hidapi could not open it");
    return HidOpenResult::Opened(std::make_unique<HidapiHandle>(session_, handle));
}

bool HidapiBackend::IsYoung(const std::string& node) const
{
    // Only a node made or changed moments ago may still be waiting for the
    // udev rule; one that has been root's for long stays so.
    const std::optional<double> age = nodes_->SecondsSinceChange(node);
    return age && *age <= kYoungNodeSeconds;
}

std::uint16_t HidapiBackend::FeatureReportByteLength(const std::string& path)
{
    const HidrawDevicePath device = SplitDevicePath(path);
    const char* problem = nullptr;
    std::uint16_t byteLength = 0;
    std::vector<std::uint8_t> descriptor;
    if (!device.Instance.empty() && nodes_->InstanceName(device.Node) != device.Instance) {
        problem = "the device was unplugged";
    } else if (!nodes_->ReadReportDescriptor(device.Node, descriptor)) {
        problem = "its report descriptor cannot be read";
    } else {
        const FeatureReportLength length = ParseFeatureReportLength(descriptor);
        byteLength = length.ByteLength;
        problem = length.Problem;
    }
    NoteUnknownLength(path, byteLength == 0 ? problem : nullptr);
    return byteLength;
}

void HidapiBackend::NoteUnknownLength(const std::string& path, const char* problem)
{
    if (problem == nullptr) {
        unknownLengthSaid_.Forget(path);
        return;
    }
    if (unknownLengthSaid_.ShouldSay(path))
        LogHidError("Feature report length of " + SplitDevicePath(path).Node + " unknown: " + problem);
}

std::unique_ptr<HidChangeWatch> HidapiBackend::WatchChanges(HidEventLoop& loop, std::function<void()> onChange)
{
    if (!udev_)
        return nullptr;
    return StartUdevChangeWatch(udev_, loop, std::move(onChange));
}
