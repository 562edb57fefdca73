#include "watch_printer.h"

#include <chrono>

#include "fleet_session.h"

WatchPrinter::WatchPrinter(std::ostream& out, std::ostream& err, ReadingFormat format)
    : out_(out), err_(err), format_(format)
{ }

void WatchPrinter::Observe(const std::vector<SensorSnapshot>& shots)
{
    if (!started_) {
        started_ = true;
        if (format_ == ReadingFormat::Csv)
            out_ << CsvHeader() << std::flush;
    }
    for (const SensorSnapshot& shot : shots) {
        const auto [place, isNew] = seen_.try_emplace(shot.Id);
        Seen& seen = place->second;
        if (isNew)
            err_ << "sotra-probe: sensor " << shot.Id << " found" << std::endl;
        if (seen.Held && !shot.Held)
            err_ << "sotra-probe: sensor " << shot.Id << " unplugged; its lines resume when it is back" << std::endl;
        else if (!isNew && !seen.Held && shot.Held)
            err_ << "sotra-probe: sensor " << shot.Id << " is back" << std::endl;
        seen.Held = shot.Held;
        if (shot.Last && shot.Readings != seen.Written) {
            seen.Written = shot.Readings;
            out_ << (format_ == ReadingFormat::Csv ? CsvLine(shot.Id, *shot.Last) : JsonLine(shot.Id, *shot.Last))
                 << std::flush;
        }
    }
}

int RunWatch(int simulated, double intervalSeconds, ReadingFormat format, std::ostream& out, std::ostream& err,
    const std::function<bool()>& stop)
{
    FleetSession session(simulated);
    WatchPrinter printer(out, err, format);
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(intervalSeconds));
    // The first lines come once the sensors had time to answer.
    auto due = Clock::now() + std::chrono::milliseconds(1500);
    printer.Observe({});
    session.Run(stop, [&] {
        if (Clock::now() < due)
            return;
        due += interval;
        printer.Observe(session.Fleet().Snapshot());
    });
    return 0;
}
