#include "sensor_emulator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <endian.h>
#include <limits.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "control_protocol.h"
#include "hid_function_descriptors.h"
#include "system_files.h"

namespace {

constexpr std::uint8_t kHidGetReport = 0x01;
constexpr std::uint8_t kHidSetReport = 0x09;
constexpr std::uint8_t kHidSetIdle = 0x0A;
constexpr std::uint16_t kFeatureReportZero = 0x0300; // type feature (3), report ID 0
constexpr int kClientTimeoutMs = 2000;

std::vector<std::string> ListDirectory(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The hidraw node the host made for this gadget: dummy_udc.N is plugged
// into the host controller dummy_hcd.N.
std::string HidrawNodeOf(const std::string& udc)
{
    const std::string prefix = "dummy_udc.";
    if (udc.rfind(prefix, 0) != 0)
        return {};
    const std::string hcd = "/dummy_hcd." + udc.substr(prefix.size()) + "/";
    for (const std::string& node : ListDirectory("/sys/class/hidraw")) {
        char target[PATH_MAX];
        const std::string link = "/sys/class/hidraw/" + node;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        if (std::strstr(target, hcd.c_str()) != nullptr)
            return "/dev/" + node;
    }
    return {};
}

bool ParseNumber(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || v < -1000000 || v > 1000000)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ReadLine(int fd, std::string& line)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kClientTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        line.append(buffer, static_cast<std::size_t>(n));
        if (line.find('\n') != std::string::npos)
            return true;
        if (line.size() > ControlProtocol::kMaxLine)
            return false;
    }
}

void SendAll(int fd, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

std::string FirstUdc()
{
    const std::vector<std::string> udcs = ListDirectory("/sys/class/udc");
    return udcs.empty() ? std::string() : udcs.front();
}

SensorEmulator::SensorEmulator(Options options)
    : options_(std::move(options)), manufacturer_(options_.Identity.Manufacturer), product_(options_.Identity.Product)
{
    if (options_.Udc.empty())
        options_.Udc = FirstUdc();
    if (options_.Udc.empty())
        throw std::runtime_error("no USB device controller in /sys/class/udc (is dummy_hcd loaded?)");
    if (options_.FunctionFsMount.empty())
        options_.FunctionFsMount = "/run/sotra-sensor-emu/" + options_.Name;
    if (options_.ControlSocket.empty())
        options_.ControlSocket = "/run/sotra-sensor-emu/" + options_.Name + ".sock";

    // Signals arrive through the poll loop so cleanup runs on the way out.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    signals_ = ::signalfd(-1, &mask, SFD_CLOEXEC);
    if (signals_ < 0)
        throw std::runtime_error(SystemFiles::ErrnoText("signalfd"));

    gadget_ = std::make_unique<ConfigfsGadget>(options_.ConfigfsRoot, options_.Name, options_.Identity);
    ep0_ = std::make_unique<FunctionFsEndpointZero>(options_.FunctionFsMount, gadget_->FunctionInstance());
    gadget_->AddFunctionToConfiguration();

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (options_.ControlSocket.size() >= sizeof(address.sun_path))
        throw std::runtime_error("control socket path too long");
    std::memcpy(address.sun_path, options_.ControlSocket.c_str(), options_.ControlSocket.size() + 1);
    const std::size_t slash = options_.ControlSocket.rfind('/');
    if (slash != std::string::npos && slash > 0)
        SystemFiles::MakeDirectories(options_.ControlSocket.substr(0, slash));
    ::unlink(options_.ControlSocket.c_str());
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0)
        throw std::runtime_error(SystemFiles::ErrnoText("socket"));
    if (::bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listen_, 8) != 0) {
        throw std::runtime_error(SystemFiles::ErrnoText("listen on " + options_.ControlSocket));
    }
    // Tests that run as an ordinary user steer the sensor too.
    ::chmod(options_.ControlSocket.c_str(), 0666);

    if (options_.StartPlugged)
        Plug();
}

SensorEmulator::~SensorEmulator()
{
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(options_.ControlSocket.c_str());
    }
    if (gadget_) {
        try {
            gadget_->Unbind();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sotra-sensor-emu: %s\n", e.what());
        }
    }
    ep0_.reset();
    gadget_.reset();
    if (signals_ >= 0)
        ::close(signals_);
}

int SensorEmulator::Run()
{
    std::fprintf(stderr, "sotra-sensor-emu: %s ready on %s, control %s\n", options_.Name.c_str(), options_.Udc.c_str(),
        options_.ControlSocket.c_str());
    for (;;) {
        std::array<pollfd, 3> fds{{{ep0_->Fd(), POLLIN, 0}, {listen_, POLLIN, 0}, {signals_, POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("sotra-sensor-emu: poll");
            return 1;
        }
        if ((fds[2].revents & POLLIN) != 0)
            return 0;
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0)
            OnEndpointZero();
        if ((fds[1].revents & POLLIN) != 0)
            OnControlConnection();
    }
}

void SensorEmulator::OnEndpointZero()
{
    const std::optional<usb_functionfs_event> event = ep0_->ReadEvent();
    if (!event)
        return;
    if (event->type == FUNCTIONFS_SETUP)
        OnSetup(event->u.setup);
    // Bind, enable, disable, suspend and resume need nothing from us.
}

void SensorEmulator::OnSetup(const usb_ctrlrequest& setup)
{
    const std::uint16_t value = le16toh(setup.wValue);
    const bool classToInterface =
        (setup.bRequestType & (USB_TYPE_MASK | USB_RECIP_MASK)) == (USB_TYPE_CLASS | USB_RECIP_INTERFACE);
    const bool in = (setup.bRequestType & USB_DIR_IN) != 0;

    if (in && setup.bRequest == USB_REQ_GET_DESCRIPTOR && (setup.bRequestType & USB_TYPE_MASK) == USB_TYPE_STANDARD &&
        (value >> 8) == HidFunctionDescriptors::kReportDescriptorType) {
        const std::vector<std::uint8_t>& descriptor = HidFunctionDescriptors::ReportDescriptor();
        ep0_->SendData(setup, descriptor.data(), descriptor.size());
        return;
    }
    if (classToInterface && in && setup.bRequest == kHidGetReport && value == kFeatureReportZero) {
        const std::optional<sBaseCmd> report = sensor_.AnswerGetFeature();
        if (report) {
            ep0_->SendData(setup, &*report, sBaseCmd::kSize);
        } else {
            ep0_->Stall(setup);
        }
        return;
    }
    if (classToInterface && !in && setup.bRequest == kHidSetReport && value == kFeatureReportZero) {
        if (sensor_.StallSetFeature()) {
            ep0_->Stall(setup);
            return;
        }
        std::array<std::uint8_t, 64> data{};
        const std::optional<std::size_t> got = ep0_->ReceiveData(setup, data.data(), data.size());
        if (got)
            sensor_.ReceiveSetFeature(data.data(), *got);
        return;
    }
    if (classToInterface && !in && setup.bRequest == kHidSetIdle) {
        std::uint8_t none = 0;
        ep0_->ReceiveData(setup, &none, 0);
        return;
    }
    ep0_->Stall(setup);
}

void SensorEmulator::OnControlConnection()
{
    const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    std::string line;
    if (ReadLine(client, line)) {
        std::string reply;
        try {
            reply = HandleControl(ControlProtocol::SplitLine(line.substr(0, line.find('\n'))));
        } catch (const std::exception& e) {
            reply = ControlProtocol::FormatError(e.what());
        }
        SendAll(client, reply);
    }
    ::close(client);
}

std::string SensorEmulator::HandleControl(const std::vector<std::string>& fields)
{
    using ControlProtocol::FormatError;
    using ControlProtocol::FormatOk;
    if (fields.empty())
        return FormatError("empty request");
    const std::string& command = fields[0];
    if (command == "ping")
        return FormatOk({});
    if (command == "status")
        return FormatOk(Status());
    if (command == "set") {
        int value = 0;
        if (fields.size() != 3 || !ParseNumber(fields[2], value))
            return FormatError("usage: set <field> <number>");
        const std::optional<EmulatedSensor::Field> field = EmulatedSensor::FieldByName(fields[1]);
        if (!field)
            return FormatError("unknown field " + fields[1]);
        sensor_.Set(*field, value);
        return FormatOk({});
    }
    if (command == "stall-get" || command == "stall-set") {
        int n = 0;
        if (fields.size() != 2 || !ParseNumber(fields[1], n))
            return FormatError("usage: " + command + " <count>");
        if (command == "stall-get") {
            sensor_.StallNextGets(n);
        } else {
            sensor_.StallNextSets(n);
        }
        return FormatOk({});
    }
    if (command == "strings") {
        if (fields.size() != 3)
            return FormatError("usage: strings <manufacturer> <product>");
        const bool wasPlugged = gadget_->IsBound();
        Unplug();
        gadget_->SetStrings(fields[1], fields[2]);
        manufacturer_ = fields[1];
        product_ = fields[2];
        if (wasPlugged)
            Plug();
        return FormatOk({});
    }
    if (command == "unplug") {
        Unplug();
        return FormatOk({});
    }
    if (command == "plug") {
        Plug();
        return FormatOk({});
    }
    if (command == "replug") {
        Unplug();
        Plug();
        return FormatOk({});
    }
    return FormatError("unknown command " + command);
}

std::vector<std::pair<std::string, std::string>> SensorEmulator::Status() const
{
    std::vector<std::pair<std::string, std::string>> values = sensor_.Describe();
    values.emplace_back("plugged", gadget_->IsBound() ? "1" : "0");
    values.emplace_back("manufacturer", manufacturer_);
    values.emplace_back("product", product_);
    values.emplace_back("udc", options_.Udc);
    values.emplace_back("hidraw", gadget_->IsBound() ? HidrawNodeOf(options_.Udc) : std::string());
    return values;
}

void SensorEmulator::Plug()
{
    gadget_->Bind(options_.Udc);
}

void SensorEmulator::Unplug()
{
    gadget_->Unbind();
}
