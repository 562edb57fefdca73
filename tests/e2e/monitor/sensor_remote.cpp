#include "sensor_remote.h"

#include <stdexcept>
#include <utility>

#include <sys/stat.h>

SensorRemote::SensorRemote(std::string name, const std::string& socketPath)
    : name_(std::move(name)), client_(socketPath)
{ }

std::map<std::string, std::string> SensorRemote::Request(const std::vector<std::string>& fields) const
{
    const ControlProtocol::Reply reply = client_.Request(fields);
    if (!reply.Ok)
        throw std::runtime_error(name_ + ": " + fields.front() + " failed: " + reply.Error);
    return reply.Values;
}

void SensorRemote::Set(const std::string& field, int value)
{
    Request({"set", field, std::to_string(value)});
}
void SensorRemote::StallNextGets(int n)
{
    Request({"stall-get", std::to_string(n)});
}
void SensorRemote::SetStrings(const std::string& manufacturer, const std::string& product)
{
    Request({"strings", manufacturer, product});
}
void SensorRemote::Plug()
{
    Request({"plug"});
}
void SensorRemote::Unplug()
{
    Request({"unplug"});
}
void SensorRemote::Replug()
{
    Request({"replug"});
}

std::map<std::string, std::string> SensorRemote::Status() const
{
    return Request({"status"});
}

std::string SensorRemote::Value(const std::string& name) const
{
    const std::map<std::string, std::string> status = Status();
    const auto found = status.find(name);
    if (found == status.end())
        throw std::runtime_error(name_ + ": no status value " + name);
    return found->second;
}

int SensorRemote::Number(const std::string& name) const
{
    return std::stoi(Value(name));
}

std::string SensorRemote::HidrawNode() const
{
    const std::string node = Value("hidraw");
    struct stat st { };
    if (node.empty() || ::stat(node.c_str(), &st) != 0)
        return {};
    return node;
}

std::vector<int> SensorRemote::LastSettingsCommand() const
{
    const std::string hex = Value("last_settings");
    std::vector<int> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}
