/*
 * Parses sotra-probe's command line with CLI11 into ProbeOptions and holds its --help text. The
 * interval and the format are taken in as raw strings and checked after parsing, so each error can
 * quote the rejected text. After that the combinations are checked: the options only --watch uses
 * need --watch, and --watch excludes --read. Each failure returns false with a one-line reason in
 * error.
 */
#include "probe_options.h"

#include <charconv>

#include <CLI/CLI.hpp>

#include "command_line.h"

namespace {

// Whole or decimal seconds, without a sign or an exponent, read the same in
// every locale.
bool ParseSeconds(std::string_view text, double& seconds)
{
    // Allowing only digits and dots rejects signs, exponents and spaces before from_chars sees the
    // text, and twelve characters cap the length. So '-1' and '1e3' fail here, while '.5' passes
    // and later reads as 0.5.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string_view::npos)
        return false;
    double value = 0.0;
    // from_chars ignores the locale, so '2.5' reads as 2.5 even where the decimal mark is a comma;
    // the fixed format also refuses exponent notation.
    const auto [end, failure] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // A partial parse is refused: in '1.2.3', from_chars stops after '1.2', so end falls short of
    // the text's end. A lone '.' fails because it has no digits.
    if (failure != std::errc{} || end != text.data() + text.size())
        return false;
    // The caller's value is written only on success.
    seconds = value;
    return true;
}

} // namespace

bool ParseProbeOptions(const std::vector<std::string_view>& args, ProbeOptions& options, std::string& error)
{
    // Resetting first gives every option not on the command line its default, such as an
    // IntervalSeconds of 1.0 and the Csv format.
    options = ProbeOptions{};
    // Kept as text, so the error below can quote exactly what was typed.
    std::string interval;
    std::string format;
    CLI::App app("", "sotra-probe");
    PrepareCommandLine(app);
    app.add_flag("-h,--help", options.Help);
    app.add_flag("--version", options.Version);
    app.add_flag("-r,--read", options.Read);
    app.add_flag("-w,--watch", options.Watch);
    app.add_flag("--simulate", options.Simulate);
    app.add_option("--interval", interval)->type_name("SECONDS");
    app.add_option("--format", format)->type_name("csv|jsonl");
    if (!ParseCommandLine(app, args, error))
        return false;

    // Checked only when given. The range is inclusive: '0.5' parses but is refused as below 1,
    // '86400' is accepted, and '86400.5' is refused.
    if (app.count("--interval") > 0) {
        if (!ParseSeconds(interval, options.IntervalSeconds) || options.IntervalSeconds < 1.0 ||
            options.IntervalSeconds > 86400.0) {
            error = "--interval takes seconds from 1 to 86400, not '" + interval + "'";
            return false;
        }
    }
    // The match is exact and case-sensitive, so 'CSV' and 'json' are refused.
    if (app.count("--format") > 0) {
        if (format == "csv") {
            options.Format = ProbeOptions::WatchFormat::Csv;
        } else if (format == "jsonl") {
            options.Format = ProbeOptions::WatchFormat::JsonLines;
        } else {
            error = "--format takes csv or jsonl, not '" + format + "'";
            return false;
        }
    }
    // This runs after the value checks, so a bad value is reported before a missing --watch is.
    // --simulate is a flag, so its value is tested instead of its count.
    const bool watchOnly = options.Simulate || app.count("--interval") > 0 || app.count("--format") > 0;
    if (watchOnly && !options.Watch) {
        error = "--interval, --format and --simulate go with --watch";
        return false;
    }
    // This is reached only once every value and the --watch pairing have passed.
    if (options.Watch && options.Read) {
        error = "--watch and --read do not go together";
        return false;
    }
    return true;
}

// The exit statuses listed, 0 to 4, are the kProbe constants declared in the header.
std::string_view ProbeUsage()
{
    return R"(Usage: sotra-probe [--read]
       sotra-probe --watch [--interval SECONDS] [--format csv|jsonl] [--simulate]
       sotra-probe --help | --version

Lists the HID devices this computer sees and checks which of them is a
Sotra Sens sensor (vendor ID 0x16C0, product ID 0x05DF, manufacturer
"morvena", product "Sotra Sens", all four exact). Use it when the monitor
shows "--" although the sensor is plugged in.

Options:
  -r, --read   also read one status report from the first usable sensor
               and print it decoded
  -w, --watch  print one line per reading of every sensor until Ctrl-C;
               only reads, never changes a sensor's settings
  --interval SECONDS
               with --watch: a line per sensor every SECONDS (1 to 86400,
               default 1)
  --format csv|jsonl
               with --watch: CSV with a header line (default) or JSON Lines
  --simulate   with --watch: three simulated sensors instead of real ones,
               to try it without hardware
  -h, --help   show this text
  --version    show the program's version

An option's value may follow it as the next argument or after "=":
--interval 60 and --interval=60 are the same.

Output: one block per device; every line of a block but the first is
indented by two spaces and has the form "name: value".
  device N: PATH
    vendor id: 0x16C0
    product id: 0x05DF
    manufacturer: morvena
    product: Sotra Sens
    sensor: yes                  ("no" for any other device)
    open: ok                     (or "open: failed: REASON")
    feature length: 33           (bytes, report ID included; 0 if unknown)
With --read, for the sensor read:
  status of device N:
    temperature: 23 °C
    humidity: 45 %
    level output: on             (or "off")
    temperature offset: -2 °C
    display time: 5 s
    Ton: 10 °C
    Toff: 50 °C
    Hon: 10 %
    Hoff: 90 %
    active-high: yes             (or "no")
The last line sums up: "result: ..." (see the exit status).

With --watch, stdout carries only readings, each line flushed at once, as
CSV with the columns
  time_utc, sensor, temperature_c, humidity_pct, level_out, toffs_c,
  disptime_s, ton_c, toff_c, hon_pct, hoff_pct, active_high
such as
  2026-12-15T09:15:21.123Z,usb-1-1.4,23,45,0,-2,5,10,50,10,90,1
time_utc is UTC with milliseconds; sensor is the USB port the sensor is
plugged into (the same after unplugging and plugging it back into the same
port); level_out and active_high are 0 or 1. A sensor pulled out is noted
on stderr and its lines resume when it is back. Ctrl-C or SIGTERM ends it
with status 0. The CSV header is written only when stdout is empty or not
a file, so `>> file` keeps one, and again when the file is emptied under
it (logrotate's copytruncate). A line goes out whole or not at all: one
that cannot be written (a full disk, a file size limit, a closed stdout, a
pipe whose reader is gone) leaves no part of it in a file, is said once on
stderr with the system's reason and ends it with status 4.

Exit status:
  0  a sensor was found and is usable (with --read: its status was read)
  1  no sensor was found (also when there is no HID device at all)
  2  a sensor was found but cannot be used; the result line says why
     (for example: permission denied, or no valid status report)
  3  bad command line
  4  with --watch: a line could not be written
)";
}
