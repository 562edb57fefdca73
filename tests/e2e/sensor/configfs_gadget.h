#pragma once

#include <cstdint>
#include <string>

// One USB gadget made in configfs (/sys/kernel/config/usb_gadget/<name>)
// with one configuration holding one FunctionFS function, "ffs.<name>".
// Binding it to a UDC plugs the device into the host; unbinding pulls it.
// The destructor unbinds and removes everything it made.
class ConfigfsGadget {
public:
    struct Identity {
        std::uint16_t VendorID = 0;
        std::uint16_t ProductID = 0;
        std::uint16_t DeviceRelease = 0x0100;
        std::string Manufacturer;
        std::string Product;
        std::string SerialNumber;
    };

    ConfigfsGadget(std::string configfsRoot, std::string name, const Identity& identity);
    ~ConfigfsGadget();
    ConfigfsGadget(const ConfigfsGadget&) = delete;
    ConfigfsGadget& operator=(const ConfigfsGadget&) = delete;

    // The FunctionFS instance name to mount ("<name>").
    const std::string& FunctionInstance() const { return name_; }

    // Strings are read by the host when it enumerates: change them while
    // unbound.
    void SetStrings(const std::string& manufacturer, const std::string& product);
    // Links the function into the configuration; only once FunctionFS has
    // its descriptors may the gadget be bound.
    void AddFunctionToConfiguration();
    void Bind(const std::string& udc);
    void Unbind();
    bool IsBound() const { return bound_; }

private:
    std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }

    std::string name_;
    std::string dir_;
    bool linked_ = false;
    bool bound_ = false;
};
