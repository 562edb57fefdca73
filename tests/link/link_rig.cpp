#include "link_rig.h"

#include "hid_platform.h"

LinkRig::LinkRig(LinkTiming& timing)
    : previousBackend_(HidPlatform::Backend()),
      previousLoop_(HidPlatform::EventLoop()),
      previousTiming_(SetLinkTiming(&timing))
{
    HidPlatform::Install(&Tap, &Loop);
}

LinkRig::~LinkRig()
{
    link_.reset();
    HidPlatform::Install(previousBackend_, previousLoop_);
    SetLinkTiming(previousTiming_);
}

std::shared_ptr<SimulatedSensor> LinkRig::PlugSensor(const std::string& path)
{
    auto sensor = std::make_shared<SimulatedSensor>(path);
    Backend.Plug(sensor);
    return sensor;
}

std::shared_ptr<SimulatedSensor> LinkRig::PlugLookAlike(HidDeviceInfo info)
{
    auto sensor = std::make_shared<SimulatedSensor>(info.Path);
    sensor->SetInfo(std::move(info));
    Backend.Plug(sensor);
    return sensor;
}

void LinkRig::PlugMouse(const std::string& path)
{
    HidDeviceInfo mouse;
    mouse.Path = path;
    mouse.VendorID = 0x046D;
    mouse.ProductID = 0xC077;
    mouse.VendorName = u"Logitech";
    mouse.ProductName = u"USB Mouse";
    Backend.PlugOther(mouse);
}

MJvUSB& LinkRig::MakeLink(MJvUSB::WorkerMode mode)
{
    link_ = std::make_unique<MJvUSB>(mode);
    return *link_;
}

std::string LinkRig::HeldPath() const
{
    return link_ && link_->Device() ? link_->Device()->Path() : std::string();
}
