#include "status_report_text.h"

namespace {

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

} // namespace

void WriteStatusReport(std::ostream& out, const StatusReport& report)
{
    // Single bytes print as characters unless widened.
    out << "  temperature: " << int{report.Temp} << " °C\n"
        << "  humidity: " << int{report.Hum} << " %\n"
        << "  level output: " << (report.LevelOut ? "on" : "off") << "\n"
        << "  temperature offset: " << int{report.Toffs} << " °C\n"
        << "  display time: " << int{report.DispTime} << " s\n"
        << "  Ton: " << int{report.Ton} << " °C\n"
        << "  Toff: " << int{report.Toff} << " °C\n"
        << "  Hon: " << int{report.Hon} << " %\n"
        << "  Hoff: " << int{report.Hoff} << " %\n"
        << "  active-high: " << YesNo(report.ActLevel) << "\n";
}
