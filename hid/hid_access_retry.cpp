#include "hid_access_retry.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "log.h"
#include "m_string.h"

namespace {

constexpr int kTries = HidAccessRetry::kWindowMs / HidAccessRetry::kRetryMs;

MString Utf8Message(const std::string& text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    return MString(std::u16string_view(wide));
}

} // namespace

HidAccessRetry::HidAccessRetry(HidEventLoop& loop, HidEventLoop::Callback onDue) : loop_(loop), onDue_(std::move(onDue))
{ }

HidAccessRetry::~HidAccessRetry()
{
    loop_.Cancel(timer_);
}

void HidAccessRetry::NoteFailure(const std::string& path, const HidOpenResult& failed)
{
    const bool pending = failed.Failure == HidFailure::AccessPending && Keep(path);
    if (!pending)
        StopWaiting(path);
    HidFailure kind = failed.Failure;
    if (kind == HidFailure::None)
        kind = HidFailure::Io;
    else if (kind == HidFailure::AccessPending && !pending)
        kind = HidFailure::NoAccess; // waited long enough: the refusal stands
    const std::string message = failed.Message.empty() ? std::string("cannot open the device") : failed.Message;
    lastFailure_ = std::make_unique<HidCheckOutFailure>(HidCheckOutFailure{path, kind, message});
    if (pending)
        return;
    if (!failureSaid_.ShouldSay(path, message))
        return;
    std::string text = "Cannot open HID device " + path + ": " + message;
    if (IsAccessRefusal(kind))
        text += ". Install the udev rule 70-sotra-sens.rules and plug the device in again";
    LogMessage(Utf8Message(text), kLogError, LogSource::Hid);
}

void HidAccessRetry::NoteSuccess(const std::string& path)
{
    lastFailure_.reset();
    Forget(path);
}

void HidAccessRetry::Forget(const std::string& path)
{
    failureSaid_.Forget(path);
    StopWaiting(path);
}

bool HidAccessRetry::Keep(const std::string& path)
{
    if (++tries_[path] > kTries)
        return false;
    if (std::find(waiting_.begin(), waiting_.end(), path) == waiting_.end())
        waiting_.push_back(path);
    if (timer_ == 0)
        timer_ = loop_.StartTimer(kRetryMs, onDue_);
    return true;
}

void HidAccessRetry::StopWaiting(const std::string& path)
{
    tries_.erase(path);
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), path), waiting_.end());
}

void HidAccessRetry::OfferWaiting(const std::function<void(const std::string& path)>& offer)
{
    // Each waiting device is offered once; it waits on only if it was tried
    // and access is still pending.
    const std::vector<std::string> waiting = std::exchange(waiting_, {});
    for (const std::string& path : waiting)
        offer(path);
    for (auto it = tries_.begin(); it != tries_.end();) {
        const bool waits = std::find(waiting_.begin(), waiting_.end(), it->first) != waiting_.end();
        it = waits ? std::next(it) : tries_.erase(it);
    }
    if (waiting_.empty()) {
        loop_.Cancel(timer_);
        timer_ = 0;
    }
}
