#pragma once

#include <map>
#include <string>
#include <vector>

#include "sensor_control_client.h"

// One emulated sensor as a scenario steers it, through its control socket.
// A request the emulator refuses or does not answer throws
// std::runtime_error: the scenario cannot go on meaningfully.
class SensorRemote {
public:
    SensorRemote(std::string name, const std::string& socketPath);

    const std::string& Name() const { return name_; }

    void Set(const std::string& field, int value);
    void StallNextGets(int n);
    void SetStrings(const std::string& manufacturer, const std::string& product);
    void Plug();
    void Unplug();
    void Replug();

    std::map<std::string, std::string> Status() const;
    std::string Value(const std::string& name) const;
    int Number(const std::string& name) const;
    // The /dev/hidrawN node the host made for it; empty while there is none.
    std::string HidrawNode() const;
    // The last settings command it stored, as bytes; empty if none.
    std::vector<int> LastSettingsCommand() const;

private:
    std::map<std::string, std::string> Request(const std::vector<std::string>& fields) const;

    std::string name_;
    SensorControlClient client_;
};
