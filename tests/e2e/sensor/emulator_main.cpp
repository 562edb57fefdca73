// sotra-sensor-emu: the emulated sensor for end-to-end tests, and its
// control client.
//
//   sotra-sensor-emu serve [--name N] [--udc UDC] [--control PATH] [--unplugged]
//                          [--manufacturer TEXT] [--product TEXT] [--serial TEXT]
//                          [--vid 0x16c0] [--pid 0x05df]
//   sotra-sensor-emu ctl [--wait SECONDS] PATH COMMAND [ARG...]
//   sotra-sensor-emu ctl [--wait SECONDS] PATH get NAME
//
// serve needs root, configfs, dummy_hcd (or another UDC) and usb_f_fs.
// ctl sends one request (see SensorEmulator) and prints the reply's values,
// one name=value per line, or only NAME's value for "get NAME".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "sensor_control_client.h"
#include "sensor_emulator.h"

namespace {

int Usage()
{
    std::fputs("usage: sotra-sensor-emu serve [--name N] [--udc UDC] [--control PATH] [--unplugged]\n"
               "                              [--manufacturer TEXT] [--product TEXT] [--serial TEXT]\n"
               "                              [--vid ID] [--pid ID]\n"
               "       sotra-sensor-emu ctl [--wait SECONDS] PATH COMMAND [ARG...]\n"
               "       sotra-sensor-emu ctl [--wait SECONDS] PATH get NAME\n",
        stderr);
    return 2;
}

std::uint16_t ParseId(const char* text)
{
    return static_cast<std::uint16_t>(std::strtoul(text, nullptr, 0) & 0xFFFFu);
}

int Serve(int argc, char** argv)
{
    SensorEmulator::Options options;
    options.Identity.VendorID = 0x16C0;
    options.Identity.ProductID = 0x05DF;
    options.Identity.Manufacturer = "morvena";
    options.Identity.Product = "Sotra Sens";
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--unplugged") {
            options.StartPlugged = false;
        } else if (arg == "--name" && hasValue) {
            options.Name = argv[++i];
        } else if (arg == "--udc" && hasValue) {
            options.Udc = argv[++i];
        } else if (arg == "--control" && hasValue) {
            options.ControlSocket = argv[++i];
        } else if (arg == "--manufacturer" && hasValue) {
            options.Identity.Manufacturer = argv[++i];
        } else if (arg == "--product" && hasValue) {
            options.Identity.Product = argv[++i];
        } else if (arg == "--serial" && hasValue) {
            options.Identity.SerialNumber = argv[++i];
        } else if (arg == "--vid" && hasValue) {
            options.Identity.VendorID = ParseId(argv[++i]);
        } else if (arg == "--pid" && hasValue) {
            options.Identity.ProductID = ParseId(argv[++i]);
        } else {
            return Usage();
        }
    }
    SensorEmulator emulator(options);
    return emulator.Run();
}

int Control(int argc, char** argv)
{
    int waitSeconds = 0;
    int i = 0;
    if (i + 1 < argc && std::strcmp(argv[i], "--wait") == 0) {
        waitSeconds = std::atoi(argv[i + 1]);
        i += 2;
    }
    if (argc - i < 2)
        return Usage();
    const SensorControlClient client(argv[i]);
    std::vector<std::string> fields(argv + i + 1, argv + argc);
    std::string only;
    if (fields.size() == 2 && fields[0] == "get") {
        only = fields[1];
        fields = {"status"};
    }

    // --wait: the emulator may still be starting; retry until it answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    ControlProtocol::Reply reply = client.Request(fields);
    while (!reply.Ok && reply.Error.rfind("connect ", 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reply = client.Request(fields);
    }
    if (!reply.Ok) {
        std::fprintf(stderr, "sotra-sensor-emu ctl: %s\n", reply.Error.c_str());
        return 1;
    }
    if (!only.empty()) {
        const auto found = reply.Values.find(only);
        if (found == reply.Values.end()) {
            std::fprintf(stderr, "sotra-sensor-emu ctl: no value %s\n", only.c_str());
            return 1;
        }
        std::printf("%s\n", found->second.c_str());
        return 0;
    }
    for (const auto& [name, value] : reply.Values)
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string mode = argv[1];
    try {
        if (mode == "serve")
            return Serve(argc - 2, argv + 2);
        if (mode == "ctl")
            return Control(argc - 2, argv + 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sotra-sensor-emu: %s\n", e.what());
        return 1;
    }
    return Usage();
}
