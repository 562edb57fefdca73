#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

class MJvUSB;
class TMainForm;

// The real main window, shown (offscreen) on whatever HID platform is
// installed, with its own timer stopped: the scenario fires the ticks.
// Closing it on destruction runs FormClose, as the user closing it would.
class MonitorUnderTest {
public:
    // How long a tick lasts at most: the timer's interval.
    static constexpr int kTickMs = 1000;

    MonitorUnderTest();
    ~MonitorUnderTest();
    MonitorUnderTest(const MonitorUnderTest&) = delete;
    MonitorUnderTest& operator=(const MonitorUnderTest&) = delete;

    TMainForm& Form() { return *form_; }
    MJvUSB* Link() const;
    bool IsHeld() const;
    // The held device's path, empty when none is held.
    std::string HeldPath() const;

    // One tick of the poll cycle, as the timer fires it, then up to a tick's
    // time for the worker: over as soon as the command the tick queued has
    // gone out and a report waits for the next tick.
    void Tick();
    // Ticks until the condition holds after a tick; false after maxTicks.
    bool TickUntil(const std::function<bool()>& condition, int maxTicks);
    // Serves events until the condition holds; false after timeoutMs.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

    // The displays' text without the blank of an unlit digit.
    QString Temp() const;
    QString Hum() const;

private:
    std::unique_ptr<TMainForm> form_;
};
