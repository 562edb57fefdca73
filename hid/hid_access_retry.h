#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hid_backend.h"
#include "hid_event_loop.h"
#include "once_per_key.h"

// Why the last check-out of a device failed, for the user.
struct HidCheckOutFailure {
    std::string Path;
    // NoAccess, Gone or Io; AccessPending while access may yet be granted:
    // the controller then tries again shortly (see
    // HidController::SetOnAccessRetry) and has not logged the failure.
    HidFailure Failure = HidFailure::Io;
    std::string Message; // the system's words
};

// A HidController's access-retry policy, and its memory of failed check-outs.
//
// A device whose open was refused for now (AccessPending) waits to be offered
// again: every kRetryMs from a timer on the loop, and whenever the owner
// offers the waiting devices after a device change; once it has been tried
// for kWindowMs its refusal is final (NoAccess). A final failure is logged
// once per device and reason (every arrival of any HID device tries the
// check-out again); a pending one not at all, since access usually comes
// moments later.
//
// Runs on the loop's thread only, as its controller does.
class HidAccessRetry {
public:
    static constexpr int kRetryMs = 200;
    static constexpr int kWindowMs = 3000;

    // onDue runs on the loop's thread every kRetryMs while a device waits;
    // the owner then calls OfferWaiting.
    HidAccessRetry(HidEventLoop& loop, HidEventLoop::Callback onDue);
    // Stops the timer.
    ~HidAccessRetry();
    HidAccessRetry(const HidAccessRetry&) = delete;
    HidAccessRetry& operator=(const HidAccessRetry&) = delete;

    // The check-out of path failed as failed says: path waits for another
    // try if access is pending and its tries are not used up, else the
    // failure is final and logged. Either way it becomes LastFailure.
    void NoteFailure(const std::string& path, const HidOpenResult& failed);
    // The check-out of path succeeded: no failure is the last any more, and
    // path's tries and logged failures are forgotten.
    void NoteSuccess(const std::string& path);
    // path has left the device list: its tries and logged failures are
    // forgotten (the last failure stays, for the user).
    void Forget(const std::string& path);

    bool AnyWaiting() const noexcept { return !waiting_.empty(); }
    // Hands each waiting path to offer once, in the order they began to
    // wait. A path waits on only if its check-out failed pending again
    // meanwhile; the timer stops when none waits.
    void OfferWaiting(const std::function<void(const std::string& path)>& offer);

    // The last failed check-out since the last successful one; null if none.
    const HidCheckOutFailure* LastFailure() const noexcept { return lastFailure_.get(); }

private:
    // Keeps path for another try unless its tries are used up; true if kept.
    bool Keep(const std::string& path);
    void StopWaiting(const std::string& path);

    HidEventLoop& loop_;
    HidEventLoop::Callback onDue_;
    HidEventLoop::Handle timer_ = 0; // runs while waiting_ has any
    std::vector<std::string> waiting_; // paths to offer at the next try
    std::map<std::string, int> tries_; // tries so far, per waiting path
    std::unique_ptr<HidCheckOutFailure> lastFailure_;
    OncePerKey failureSaid_; // final failures already logged
};
