#include "tap_backend.h"

#include <algorithm>
#include <cstring>

#include "feature_report.h"

namespace {

class TapHandle final : public HidHandle {
public:
    TapHandle(std::unique_ptr<HidHandle> inner, std::shared_ptr<TapBackend::Shared> shared)
        : inner_(std::move(inner)), shared_(std::move(shared))
    { }

    HidTransfer GetFeatureReport(std::uint8_t* data, std::size_t length) override
    {
        HidTransfer got = inner_->GetFeatureReport(data, length);
        std::lock_guard<std::mutex> lock(shared_->Lock);
        if (got.Ok() && got.Bytes > 0 && shared_->Scribble) {
            const auto delivered = std::min(got.Bytes, length);
            data[0] = shared_->ReportId;
            if (delivered > kMinFeatureReportLength)
                std::memset(data + kMinFeatureReportLength, shared_->Trailer, delivered - kMinFeatureReportLength);
        }
        return got;
    }

    HidTransfer SendFeatureReport(const std::uint8_t* data, std::size_t length) override
    {
        {
            std::lock_guard<std::mutex> lock(shared_->Lock);
            shared_->Sent.emplace_back(data, data + length);
        }
        return inner_->SendFeatureReport(data, length);
    }

private:
    std::unique_ptr<HidHandle> inner_;
    std::shared_ptr<TapBackend::Shared> shared_;
};

} // namespace

TapBackend::TapBackend(HidBackend& inner) : ForwardingHidBackend(inner), shared_(std::make_shared<Shared>()) { }

std::vector<std::vector<std::uint8_t>> TapBackend::SentReports() const
{
    std::lock_guard<std::mutex> lock(shared_->Lock);
    return shared_->Sent;
}

void TapBackend::ScribbleOnReads(std::uint8_t reportId, std::uint8_t trailer)
{
    std::lock_guard<std::mutex> lock(shared_->Lock);
    shared_->Scribble = true;
    shared_->ReportId = reportId;
    shared_->Trailer = trailer;
}

HidOpenResult TapBackend::Open(const std::string& path)
{
    HidOpenResult opened = Inner().Open(path);
    if (opened.Handle)
        opened.Handle = std::make_unique<TapHandle>(std::move(opened.Handle), shared_);
    return opened;
}
