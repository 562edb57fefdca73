#include "probe_options.h"

namespace {

// Whole or decimal seconds, without a sign or an exponent.
bool ParseSeconds(std::string_view text, double& seconds)
{
    if (text.empty() || text.size() > 12)
        return false;
    double value = 0.0;
    double scale = 0.0; // 0 before the decimal point
    bool digits = false;
    for (const char c : text) {
        if (c == '.' && scale == 0.0) {
            scale = 0.1;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (scale == 0.0) {
                value = value * 10 + (c - '0');
            } else {
                value += (c - '0') * scale;
                scale /= 10;
            }
        } else {
            return false;
        }
    }
    seconds = value;
    return digits;
}

} // namespace

bool ParseProbeOptions(const std::vector<std::string_view>& args, ProbeOptions& options, std::string& error)
{
    options = ProbeOptions{};
    bool watchOnly = false; // an option that means something with --watch only
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--read" || arg == "-r") {
            options.Read = true;
        } else if (arg == "--watch" || arg == "-w") {
            options.Watch = true;
        } else if (arg == "--simulate") {
            options.Simulate = true;
            watchOnly = true;
        } else if (arg == "--interval" || arg == "--format") {
            if (i + 1 >= args.size()) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            const std::string_view value = args[++i];
            watchOnly = true;
            if (arg == "--interval") {
                if (!ParseSeconds(value, options.IntervalSeconds) || options.IntervalSeconds < 1.0 ||
                    options.IntervalSeconds > 86400.0) {
                    error = "--interval takes seconds from 1 to 86400, not '" + std::string(value) + "'";
                    return false;
                }
            } else if (value == "csv") {
                options.Format = ProbeOptions::WatchFormat::Csv;
            } else if (value == "jsonl") {
                options.Format = ProbeOptions::WatchFormat::JsonLines;
            } else {
                error = "--format takes csv or jsonl, not '" + std::string(value) + "'";
                return false;
            }
        } else {
            error = "unknown argument '" + std::string(arg) + "'";
            return false;
        }
    }
    if (watchOnly && !options.Watch) {
        error = "--interval, --format and --simulate go with --watch";
        return false;
    }
    if (options.Watch && options.Read) {
        error = "--watch and --read do not go together";
        return false;
    }
    return true;
}

std::string_view ProbeUsage()
{
    return R"(Usage: sotra-probe [--read] [--help]
       sotra-probe --watch [--interval SECONDS] [--format csv|jsonl] [--simulate]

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

With --watch, stdout carries only readings, each line flushed at once:
  time_utc,sensor,temperature_c,humidity_pct,level_out,toffs_c,disptime_s,ton_c,toff_c,hon_pct,hoff_pct,active_high
  2026-12-15T09:15:21.123Z,usb-1-1.4,23,45,0,-2,5,10,50,10,90,1
time_utc is UTC with milliseconds; sensor is the USB port the sensor is
plugged into (the same after unplugging and plugging it back into the same
port); level_out and active_high are 0 or 1. A sensor pulled out is noted
on stderr and its lines resume when it is back. Ctrl-C or SIGTERM ends it
with status 0. The CSV header is written only when stdout is empty or not
a file, so `>> file` keeps one. A line that cannot be written (a full disk,
a closed stdout, a pipe whose reader is gone) is said once on stderr with
the system's reason and ends it with status 4.

Exit status:
  0  a sensor was found and is usable (with --read: its status was read)
  1  no sensor was found (also when there is no HID device at all)
  2  a sensor was found but cannot be used; the result line says why
     (for example: permission denied, or no valid status report)
  3  bad command line
  4  with --watch: a line could not be written
)";
}
