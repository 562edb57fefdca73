#include "counting_backend.h"

namespace {

class CountedHandle final : public HidHandle {
public:
    CountedHandle(std::unique_ptr<HidHandle> inner, std::shared_ptr<std::atomic<int>> count)
        : inner_(std::move(inner)), count_(std::move(count))
    {
        count_->fetch_add(1);
    }
    ~CountedHandle() override { count_->fetch_sub(1); }
    CountedHandle(const CountedHandle&) = delete;
    CountedHandle& operator=(const CountedHandle&) = delete;

    HidTransfer GetFeatureReport(std::uint8_t* data, std::size_t length) override
    {
        return inner_->GetFeatureReport(data, length);
    }
    HidTransfer SendFeatureReport(const std::uint8_t* data, std::size_t length) override
    {
        return inner_->SendFeatureReport(data, length);
    }

private:
    std::unique_ptr<HidHandle> inner_;
    std::shared_ptr<std::atomic<int>> count_;
};

} // namespace

HidOpenResult CountingBackend::Open(const std::string& path)
{
    HidOpenResult opened = Inner().Open(path);
    if (opened.Handle)
        opened.Handle = std::make_unique<CountedHandle>(std::move(opened.Handle), openHandles_);
    return opened;
}
