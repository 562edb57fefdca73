#include "configfs_gadget.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "system_files.h"

namespace {

std::string Hex4(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%04x", value);
    return text;
}

} // namespace

ConfigfsGadget::ConfigfsGadget(std::string configfsRoot, std::string name, const Identity& identity)
    : name_(std::move(name)), dir_(configfsRoot + "/usb_gadget/" + name_)
{
    using namespace SystemFiles;
    MakeDirectory(dir_);
    WriteText(Path("idVendor"), Hex4(identity.VendorID));
    WriteText(Path("idProduct"), Hex4(identity.ProductID));
    WriteText(Path("bcdDevice"), Hex4(identity.DeviceRelease));
    WriteText(Path("bcdUSB"), "0x0200");
    // dummy_hcd cannot do low speed; full speed is what a small HID device
    // on a real bus would most likely be, and our descriptors are full-speed.
    WriteText(Path("max_speed"), "full-speed");
    MakeDirectory(Path("strings/0x409"));
    SetStrings(identity.Manufacturer, identity.Product);
    if (!identity.SerialNumber.empty())
        WriteText(Path("strings/0x409/serialnumber"), identity.SerialNumber);
    MakeDirectory(Path("configs/c.1"));
    WriteText(Path("configs/c.1/MaxPower"), "100");
    MakeDirectory(Path("configs/c.1/strings/0x409"));
    WriteText(Path("configs/c.1/strings/0x409/configuration"), "Sensor");
    MakeDirectory(Path("functions/ffs." + name_));
}

ConfigfsGadget::~ConfigfsGadget()
{
    using namespace SystemFiles;
    // Best effort: a half-made gadget is removed as far as it goes.
    const auto attempt = [](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sotra-sensor-emu: cleanup: %s\n", e.what());
        }
    };
    attempt([&] { Unbind(); });
    attempt([&] { RemoveFile(Path("configs/c.1/ffs." + name_)); });
    attempt([&] { RemoveDirectory(Path("configs/c.1/strings/0x409")); });
    attempt([&] { RemoveDirectory(Path("configs/c.1")); });
    attempt([&] { RemoveDirectory(Path("functions/ffs." + name_)); });
    attempt([&] { RemoveDirectory(Path("strings/0x409")); });
    attempt([&] { RemoveDirectory(dir_); });
}

void ConfigfsGadget::SetStrings(const std::string& manufacturer, const std::string& product)
{
    SystemFiles::WriteText(Path("strings/0x409/manufacturer"), manufacturer);
    SystemFiles::WriteText(Path("strings/0x409/product"), product);
}

void ConfigfsGadget::AddFunctionToConfiguration()
{
    if (linked_)
        return;
    SystemFiles::MakeSymlink(Path("functions/ffs." + name_), Path("configs/c.1/ffs." + name_));
    linked_ = true;
}

void ConfigfsGadget::Bind(const std::string& udc)
{
    if (bound_)
        return;
    SystemFiles::WriteText(Path("UDC"), udc);
    bound_ = true;
}

void ConfigfsGadget::Unbind()
{
    if (!bound_)
        return;
    SystemFiles::WriteText(Path("UDC"), "");
    bound_ = false;
}
