#include "status_report_text.h"

#include <cstdint>

namespace {

int Unsigned(const sBaseCmd& report, std::size_t byte)
{
    return report[byte];
}

int Signed(const sBaseCmd& report, std::size_t byte)
{
    return static_cast<std::int8_t>(report[byte]);
}

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

} // namespace

void WriteStatusReport(std::ostream& out, const sBaseCmd& report)
{
    using namespace StatusReport;
    out << "  temperature: " << Unsigned(report, Temp) << " °C\n"
        << "  humidity: " << Unsigned(report, Hum) << " %\n"
        << "  level output: " << (report[LevelOut] != 0 ? "on" : "off") << "\n"
        << "  temperature offset: " << Signed(report, Toffs) << " °C\n"
        << "  display time: " << Unsigned(report, DispTime) << " s\n"
        << "  Ton: " << Unsigned(report, Ton) << " °C\n"
        << "  Toff: " << Unsigned(report, Toff) << " °C\n"
        << "  Hon: " << Unsigned(report, Hon) << " %\n"
        << "  Hoff: " << Unsigned(report, Hoff) << " %\n"
        << "  active-high: " << YesNo(report[ActLevel] != 0) << "\n";
}
