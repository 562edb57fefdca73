#include "probe_options.h"

bool ParseProbeOptions(const std::vector<std::string_view>& args, ProbeOptions& options, std::string& error)
{
    options = ProbeOptions{};
    for (const std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--read" || arg == "-r") {
            options.Read = true;
        } else {
            error = "unknown argument '" + std::string(arg) + "'";
            return false;
        }
    }
    return true;
}

std::string_view ProbeUsage()
{
    return R"(Usage: sotra-probe [--read] [--help]

Lists the HID devices this computer sees and checks which of them is a
Sotra Sens sensor (vendor ID 0x16C0, product ID 0x05DF, manufacturer
"morvena", product "Sotra Sens", all four exact). Use it when the monitor
shows "--" although the sensor is plugged in.

Options:
  -r, --read   also read one status report from the first usable sensor
               and print it decoded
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

Exit status:
  0  a sensor was found and is usable (with --read: its status was read)
  1  no sensor was found (also when there is no HID device at all)
  2  a sensor was found but cannot be used; the result line says why
     (for example: permission denied, or no valid status report)
  3  bad command line
)";
}
