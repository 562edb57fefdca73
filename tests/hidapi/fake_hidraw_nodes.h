#pragma once

#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hidraw_nodes.h"

// Stands in for /dev and /sys: each node has scripted answers. Locked, as
// the real system may be asked from two threads at once.
class FakeHidrawNodes final : public HidrawNodes {
public:
    struct Node {
        // Successive results of CheckAccess; the last one repeats.
        std::deque<int> Access = {0};
        std::optional<double> Age = 3600.0;
        std::string Instance;
        std::optional<std::vector<std::uint8_t>> Descriptor;
        std::string Port;
    };

    std::map<std::string, Node> Nodes;
    int AccessChecks = 0;

    int CheckAccess(const std::string& node) override
    {
        std::lock_guard lock(mutex_);
        ++AccessChecks;
        const auto found = Nodes.find(node);
        if (found == Nodes.end())
            return ENOENT;
        std::deque<int>& access = found->second.Access;
        const int result = access.front();
        if (access.size() > 1)
            access.pop_front();
        return result;
    }

    std::optional<double> SecondsSinceChange(const std::string& node) override
    {
        std::lock_guard lock(mutex_);
        const auto found = Nodes.find(node);
        return found == Nodes.end() ? std::nullopt : found->second.Age;
    }

    std::string InstanceName(const std::string& node) override
    {
        std::lock_guard lock(mutex_);
        const auto found = Nodes.find(node);
        return found == Nodes.end() ? std::string() : found->second.Instance;
    }

    bool ReadReportDescriptor(const std::string& node, std::vector<std::uint8_t>& bytes) override
    {
        std::lock_guard lock(mutex_);
        const auto found = Nodes.find(node);
        if (found == Nodes.end() || !found->second.Descriptor)
            return false;
        bytes = *found->second.Descriptor;
        return true;
    }

    std::string UsbPortId(const std::string& node) override
    {
        std::lock_guard lock(mutex_);
        const auto found = Nodes.find(node);
        return found == Nodes.end() ? std::string() : found->second.Port;
    }

private:
    std::mutex mutex_;
};
