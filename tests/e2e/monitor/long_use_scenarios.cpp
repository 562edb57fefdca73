#include "long_use_scenarios.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "main_form.h"
#include "monitor_under_test.h"
#include "qt_log_capture.h"
#include "recording_application.h"
#include "scenario_report.h"
#include "scenario_steps.h"
#include "sensor_remote.h"
#include "sensor_status.h"
#include "usb_link.h"

namespace LongUseScenarios {

using ScenarioSteps::IsOnNode;
using ScenarioSteps::kManufacturer;
using ScenarioSteps::kProduct;
using ScenarioSteps::PrepareSensors;
using ScenarioSteps::Quoted;
using ScenarioSteps::RunScenario;
using ScenarioSteps::ShowsNoReading;

namespace {

constexpr int kPlugMs = 20000; // a plug or unplug reaching the window
// What a window a second apart may be late by under software emulation; a
// tick held up by a blocking wait on the UI thread (the access retry once
// waited 2 s) is later still.
constexpr qint64 kLongestTickGapMs = 1900;
// Open descriptors and RSS may differ this much between the noted cycles.
// The log capture keeps every line, a few hundred bytes a cycle.
constexpr int kFdSlack = 1;
constexpr long kRssSlackKiB = 2048;

struct ProcessFigures {
    long RssKiB = 0;
    int Fds = 0;
};

ProcessFigures ReadProcessFigures()
{
    ProcessFigures f;
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == "VmRSS:")
            status >> f.RssKiB;
        status.ignore(4096, '\n');
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
        ++f.Fds;
    if (f.Fds > 0)
        --f.Fds; // the listing's own
    return f;
}

bool IsArrivalOfTheSensor(const QtLogCapture::Line& line)
{
    return line.Category == "sotra.link" && line.Text == QString::fromStdString("DeviceArrival " + kProduct);
}

std::string Seconds(const QElapsedTimer& clock)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(clock.elapsed()) / 1000.0);
    return text;
}

void Note(const std::string& id, const std::string& text)
{
    std::printf("NOTE %s %s\n", id.c_str(), text.c_str());
    std::fflush(stdout);
}

} // namespace

bool ReplugCycles(MonitorScenarioContext& c, int cycles)
{
    const std::string what = std::to_string(cycles) +
        " unplug/replug cycles: \"--\" after each unplug, the reading after each replug; RSS and open descriptors flat "
        "over the cycles";
    return RunScenario(c, "11", what, [&](ScenarioReport& r) {
        PrepareSensors(c, r);
        c.Sensor1.Set("temp", 20);
        MonitorUnderTest m;
        if (!r.Check(m.WaitUntil([&] { return m.IsHeld(); }, kPlugMs), "the sensor was not held after start"))
            return;
        if (!r.Check(m.TickUntil([&] { return m.Temp() == "20"; }, 3), "no reading at start: " + Quoted(m.Temp())))
            return;

        const std::vector<int> noted{1, std::max(1, cycles / 2), cycles};
        std::vector<ProcessFigures> figures;
        QElapsedTimer clock;
        clock.start();
        // Where the time goes: the unplug reaching the window, the plug
        // reaching it, the first reading after it (ms, summed).
        qint64 unplugMs = 0;
        qint64 plugMs = 0;
        qint64 readingMs = 0;
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            const std::string at = "cycle " + std::to_string(cycle) + ": ";
            qint64 mark = clock.elapsed();
            c.Sensor1.Unplug();
            if (!r.Check(m.WaitUntil([&] { return !m.IsHeld(); }, kPlugMs), at + "the unplugged sensor is still held"))
                return;
            m.Tick();
            if (!r.Check(ShowsNoReading(m), at + "after the unplug the tick shows " + Quoted(m.Temp())))
                return;
            unplugMs += clock.elapsed() - mark;
            // Never the reading before, so an old report cannot pass.
            const int temp = 21 + cycle % 30;
            c.Sensor1.Set("temp", temp);
            mark = clock.elapsed();
            c.Sensor1.Plug();
            if (!r.Check(m.WaitUntil([&] { return m.IsHeld(); }, kPlugMs), at + "the replugged sensor was not held"))
                return;
            plugMs += clock.elapsed() - mark;
            mark = clock.elapsed();
            const QString want = QString::number(temp);
            if (!r.Check(m.TickUntil([&] { return m.Temp() == want; }, 4),
                    at + "no reading after the replug: " + Quoted(m.Temp())))
                return;
            readingMs += clock.elapsed() - mark;
            std::fprintf(stderr, "   [%s] cycle %d done\n", Seconds(clock).c_str(), cycle);
            if (std::find(noted.begin(), noted.end(), cycle) != noted.end()) {
                const ProcessFigures f = ReadProcessFigures();
                figures.push_back(f);
                Note("11",
                    "cycle " + std::to_string(cycle) + ": RSS " + std::to_string(f.RssKiB) + " KiB, open fds " +
                        std::to_string(f.Fds) + ", " + Seconds(clock) + " s");
            }
        }
        const ProcessFigures& first = figures.front();
        const ProcessFigures& last = figures.back();
        r.Check(last.Fds <= first.Fds + kFdSlack && last.Fds >= first.Fds - kFdSlack,
            "open fds went from " + std::to_string(first.Fds) + " to " + std::to_string(last.Fds));
        r.Check(last.RssKiB - first.RssKiB <= kRssSlackKiB,
            "RSS grew from " + std::to_string(first.RssKiB) + " KiB to " + std::to_string(last.RssKiB) + " KiB");
        Note("11",
            std::to_string(cycles) + " cycles in " + Seconds(clock) + " s; per cycle on average: unplug seen " +
                std::to_string(unplugMs / cycles) + " ms, plug seen " + std::to_string(plugMs / cycles) +
                " ms, first reading " + std::to_string(readingMs / cycles) + " ms");
    });
}

bool PullingTheHeldOfTwo(MonitorScenarioContext& c)
{
    // Whatever happened, the next scenario finds sensor1 as itself.
    struct Restore {
        MonitorScenarioContext& C;
        ~Restore()
        {
            try {
                C.Sensor2.Unplug();
                C.Sensor1.Unplug();
                C.Sensor1.SetStrings(kManufacturer, kProduct);
                C.Sensor1.Plug();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "   restoring the sensors failed: %s\n", e.what());
            }
        }
    } restore{c};
    return RunScenario(c, "12",
        "two sensors, the first held: pulling it shows \"--\" and the other is not taken by itself; the next arrival "
        "of any HID device takes it",
        [&](ScenarioReport& r) {
            PrepareSensors(c, r);
            c.Sensor1.Set("temp", 24);
            c.Sensor2.Set("temp", 35);
            MonitorUnderTest m;
            if (!r.Check(m.WaitUntil([&] { return m.IsHeld(); }, kPlugMs), "the sensor was not held after start"))
                return;
            if (!r.Check(m.TickUntil([&] { return m.Temp() == "24"; }, 3),
                    "no reading from the first sensor: " + Quoted(m.Temp())))
                return;
            const std::string first = m.HeldPath();

            r.Step("second sensor plugged");
            const std::size_t mark = c.Log.Mark();
            c.Sensor2.Plug();
            const bool arrived = m.WaitUntil([&] { return c.Log.CountSince(mark, IsArrivalOfTheSensor) > 0; }, kPlugMs);
            if (!r.Check(arrived, "the window did not see the second sensor arrive"))
                return;
            m.Tick();
            r.Check(m.HeldPath() == first && m.Temp() == "24",
                "with a second sensor: held " + m.HeldPath() + " showing " + Quoted(m.Temp()));

            r.Step("the held sensor pulled");
            c.Sensor1.Unplug();
            if (!r.Check(m.WaitUntil([&] { return !m.IsHeld(); }, kPlugMs), "the pulled sensor is still held"))
                return;
            for (int tick = 0; tick < 3; ++tick) {
                m.Tick();
                r.Check(!m.IsHeld() && ShowsNoReading(m),
                    "tick " + std::to_string(tick + 1) + " after the pull: held " + m.HeldPath() + " showing " +
                        Quoted(m.Temp()));
            }

            r.Step("another HID device arrives");
            // sensor1 comes back as a look-alike: an arrival, and no match.
            c.Sensor1.SetStrings(kManufacturer, "Sotra Spare");
            c.Sensor1.Plug();
            if (!r.Check(m.WaitUntil([&] { return m.IsHeld(); }, kPlugMs),
                    "the arrival did not make the window take the remaining sensor"))
                return;
            const std::string node2 = c.Sensor2.HidrawNode();
            r.Check(
                IsOnNode(m.HeldPath(), node2), "held " + m.HeldPath() + ", not the remaining sensor's node " + node2);
            r.Check(m.TickUntil([&] { return m.Temp() == "35"; }, 3),
                "no reading from the remaining sensor: " + Quoted(m.Temp()));
        });
}

bool TicksWhileRefused(MonitorScenarioContext& c)
{
    return RunScenario(c, "8c",
        "monitor as an ordinary user with its timer running: the sensor arriving on a node only root may open is "
        "refused, the ticks stay a second apart and the displays' tooltip says access is denied",
        [&](ScenarioReport& r) {
            PrepareSensors(c, r);
            MonitorUnderTest m;
            QElapsedTimer clock;
            clock.start();
            std::vector<qint64> ticks;
            QObject::connect(m.Form().MainTimer, &QTimer::timeout, [&] { ticks.push_back(clock.elapsed()); });
            m.Form().MainTimer->start();
            const auto refused = [&] {
                return m.Link() && m.Link()->Status().Availability == SensorAvailability::NoAccess;
            };
            if (!r.Check(m.WaitUntil(refused, kPlugMs), "the sensor present at start was not found refused"))
                return;
            r.Check(m.WaitUntil([&] { return ticks.size() >= 2; }, 5000), "the timer does not tick");

            r.Step("the sensor arrives anew");
            const std::string oldNode = c.Sensor1.HidrawNode();
            const std::size_t ticksBefore = ticks.size();
            const qint64 replugged = clock.elapsed();
            c.Sensor1.Replug();
            const auto refusedAnew = [&] {
                const std::string node = c.Sensor1.HidrawNode();
                return !node.empty() && refused() && m.Link()->Status().Detail.rfind(node, 0) == 0 &&
                    clock.elapsed() - replugged > 2500;
            };
            r.Check(m.WaitUntil(refusedAnew, kPlugMs), "the sensor on its new node was not found refused");
            r.Check(m.WaitUntil([&] { return ticks.size() >= ticksBefore + 5; }, 10000), "the timer stopped ticking");
            m.Form().MainTimer->stop();

            qint64 longest = 0;
            std::string gaps;
            for (std::size_t i = ticksBefore; i < ticks.size(); ++i) {
                longest = std::max(longest, ticks[i] - ticks[i - 1]);
                gaps += (gaps.empty() ? "" : ", ") + std::to_string(ticks[i] - ticks[i - 1]);
            }
            Note("8c",
                "gaps between ticks around the refused arrival (ms): " + gaps + "; longest " + std::to_string(longest) +
                    " (node " + oldNode + " -> " + c.Sensor1.HidrawNode() + ")");
            r.Check(
                longest <= kLongestTickGapMs, "a tick came " + std::to_string(longest) + " ms after the one before");
            r.Check(!m.IsHeld() && ShowsNoReading(m), "the refused sensor was held, or the window shows a reading");
            SensorStatus noAccess;
            noAccess.Availability = SensorAvailability::NoAccess;
            const QString why = TMainForm::NoReadingText(&noAccess);
            r.Check(m.Form().TempDisp->toolTip() == why && m.Form().HumDisp->toolTip() == why,
                "the displays' tooltip is " + Quoted(m.Form().TempDisp->toolTip()) + ", want " + Quoted(why));
        });
}

} // namespace LongUseScenarios
