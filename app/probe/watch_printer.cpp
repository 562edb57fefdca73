#include "watch_printer.h"

#include <chrono>
#include <csignal>

#include "fleet_session.h"
#include "time_units.h"

WatchPrinter::WatchPrinter(WatchOutput& out, std::ostream& err, ReadingFormat format)
    : out_(out), err_(err), format_(format)
{ }

WatchPrinter::WatchPrinter(std::ostream& out, std::ostream& err, ReadingFormat format)
    : ownOut_(std::make_unique<StreamWatchOutput>(out)), out_(*ownOut_), err_(err), format_(format)
{ }

bool WatchPrinter::Write(std::string_view text)
{
    if (failed_ || stopped_)
        return false;
    const std::error_code error = out_.Write(text);
    if (error == std::errc::interrupted) {
        stopped_ = true; // asked to stop while the line waited: no failure, and nothing more to write
        return false;
    }
    if (error) {
        failed_ = true;
        err_ << "sotra-probe: cannot write the readings: " << error.message() << std::endl;
    }
    return !failed_;
}

bool WatchPrinter::Start()
{
    started_ = true;
    bool wantsHeader = false;
    if (const std::error_code error = out_.Start(wantsHeader)) {
        failed_ = true;
        err_ << "sotra-probe: cannot write the readings: " << error.message() << std::endl;
        return false;
    }
    return format_ != ReadingFormat::Csv || !wantsHeader || Write(CsvHeader());
}

bool WatchPrinter::Observe(const std::vector<SensorSnapshot>& shots)
{
    if (!started_ && !Start())
        return false;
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
            std::string line =
                format_ == ReadingFormat::Csv ? CsvLine(shot.Id, *shot.Last) : JsonLine(shot.Id, *shot.Last);
            // Emptied by logrotate's copytruncate: the header in front, in
            // the same write.
            if (out_.Emptied() && format_ == ReadingFormat::Csv)
                line.insert(0, CsvHeader());
            if (!Write(line))
                return false;
        }
    }
    return !failed_ && !stopped_;
}

bool RunWatch(int simulated, double intervalSeconds, ReadingFormat format, WatchOutput& out, std::ostream& err,
    const std::function<bool()>& stop)
{
#ifdef SIGPIPE
    // A reader gone from the pipe must be said, with its reason, not end the
    // process without a word: write() then fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // The same for a file at its size limit (ulimit -f): write() then fails
    // with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    WatchPrinter printer(out, err, format);
    // Before any device is opened: with stdout closed, the next descriptor
    // opened would take its number and get our lines.
    if (!printer.Observe({}))
        return !printer.Failed(); // or stopped while the header waited
    FleetSession session(simulated);
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(intervalSeconds));
    // The first lines come once the sensors had time to answer: a round of
    // requests, and half a second more for the answers.
    auto due = Clock::now() + std::chrono::milliseconds(SensorFleet::kRequestIntervalMs + kMsPerSecond / 2);
    session.Run([&] { return printer.Failed() || stop(); },
        [&] {
            if (Clock::now() < due)
                return;
            due += interval;
            printer.Observe(session.Fleet().Snapshot());
        });
    return !printer.Failed();
}
