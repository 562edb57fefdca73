/*
 * Runs HID callbacks on the Qt thread. Every handle comes from one counter under postedLock_, so a
 * posted call and a source never share one, and Cancel can try sources_ first, then posted_. A
 * posted callback waits in posted_ until its queued call on context_ runs. A watch or timer keeps
 * its callback in a Source, whose Qt object calls Fire with the handle.
 */
#include "qt_hid_event_loop.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

struct QtHidEventLoop::Source {
    Callback Run;
    QPointer<QObject> Object; // the notifier or timer, a child of context_

    Source(Callback run, QObject* object) : Run(std::move(run)), Object(object) { }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source()
    {
        if (!Object)
            return;
        // Cancel may come from inside this very source's signal: silence it
        // now, free it once control is back in the event loop.
        QObject::disconnect(Object, nullptr, nullptr, nullptr);
        if (auto* timer = qobject_cast<QTimer*>(Object.data()))
            timer->stop();
        else if (auto* notifier = qobject_cast<QSocketNotifier*>(Object.data()))
            notifier->setEnabled(false);
        Object->deleteLater();
    }
};

QtHidEventLoop::QtHidEventLoop() : context_(std::make_unique<QObject>()) { }

QtHidEventLoop::~QtHidEventLoop()
{
    // Sources are cleared while context_ still owns their objects, so each Source can disconnect
    // its object and schedule its deletion.
    sources_.clear();
    context_.reset(); // drops pending queued calls, frees notifiers and timers
}

HidEventLoop::Handle QtHidEventLoop::NewHandle()
{
    std::lock_guard<std::mutex> lock(postedLock_);
    return nextHandle_++;
}

HidEventLoop::Handle QtHidEventLoop::Post(Callback callback)
{
    Handle handle = 0;
    {
        std::lock_guard<std::mutex> lock(postedLock_);
        handle = nextHandle_++;
        posted_.emplace(handle, std::move(callback));
    }
    // The queued call carries only the handle, so Cancel can remove the callback before it runs.
    QMetaObject::invokeMethod(
        context_.get(), [this, handle] { RunPosted(handle); }, Qt::QueuedConnection);
    return handle;
}

void QtHidEventLoop::RunPosted(Handle handle)
{
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(postedLock_);
        auto it = posted_.find(handle);
        if (it == posted_.end())
            return; // cancelled
        // The callback is taken out under the lock and run outside it, so it may Post or Cancel
        // without deadlocking.
        callback = std::move(it->second);
        posted_.erase(it);
    }
    if (callback)
        callback();
}

HidEventLoop::Handle QtHidEventLoop::WatchReadable(NativeDescriptor descriptor, Callback callback)
{
    const Handle handle = NewHandle();
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(descriptor), QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this, handle] { Fire(handle); });
    AddSource(handle, std::move(callback), notifier);
    return handle;
}

HidEventLoop::Handle QtHidEventLoop::StartTimer(int intervalMs, Callback callback)
{
    const Handle handle = NewHandle();
    auto* timer = new QTimer(context_.get());
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, handle] { Fire(handle); });
    AddSource(handle, std::move(callback), timer);
    timer->start();
    return handle;
}

void QtHidEventLoop::AddSource(Handle handle, Callback callback, QObject* object)
{
    sources_.emplace(handle, std::make_unique<Source>(std::move(callback), object));
}

void QtHidEventLoop::Fire(Handle handle)
{
    auto it = sources_.find(handle);
    if (it == sources_.end())
        return;
    // A copy, so the callback may cancel its own source while it runs.
    Callback callback = it->second->Run;
    if (callback)
        callback();
}

void QtHidEventLoop::Cancel(Handle handle)
{
    // Erasing a source runs its destructor. Only a handle not among the sources is looked up in
    // posted_, and that lookup takes the lock because Post may write posted_ from another thread.
    if (sources_.erase(handle) > 0)
        return;
    std::lock_guard<std::mutex> lock(postedLock_);
    posted_.erase(handle);
}
