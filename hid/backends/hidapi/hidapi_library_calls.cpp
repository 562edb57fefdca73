#include <mutex>

#include "hidapi_calls.h"

namespace {

class HidapiLibraryCalls final : public HidapiCalls {
public:
    int Init() override
    {
        std::lock_guard lock(CountLock());
        if (UserCount() == 0 && hid_init() != 0)
            return -1;
        ++UserCount();
        return 0;
    }

    void Exit() override
    {
        std::lock_guard lock(CountLock());
        if (UserCount() > 0 && --UserCount() == 0)
            hid_exit();
    }

    hid_device_info* Enumerate() override { return hid_enumerate(0, 0); }
    void FreeEnumeration(hid_device_info* devices) override { hid_free_enumeration(devices); }
    hid_device* OpenPath(const char* path) override { return hid_open_path(path); }
    void Close(hid_device* device) override { hid_close(device); }

    int GetFeatureReport(hid_device* device, unsigned char* data, std::size_t length) override
    {
        return hid_get_feature_report(device, data, length);
    }

    int SendFeatureReport(hid_device* device, const unsigned char* data, std::size_t length) override
    {
        return hid_send_feature_report(device, data, length);
    }

private:
    static std::mutex& CountLock()
    {
        static std::mutex lock;
        return lock;
    }

    static int& UserCount() // guarded by CountLock()
    {
        static int count = 0;
        return count;
    }
};

} // namespace

std::shared_ptr<HidapiCalls> MakeHidapiLibraryCalls()
{
    return std::make_shared<HidapiLibraryCalls>();
}
