#include "level_csv.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "reading_format.h"

const char* const kLevelCsvHeader =
    "period,start_utc,end_utc,sensor,source,read_s,on_share,switches_per_hour,mean_on_s,mean_off_s";

namespace {
void AppendNumber(std::string& line, const std::optional<double>& value)
{
    line += ',';
    if (!value || !std::isfinite(*value))
        return;
    char buffer[32];
    const double rounded = std::round(*value * 1000) / 1000;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "0.500" reads as "0.5"; "12.000" as "12".
    while (text.back() == '0')
        text.remove_suffix(1);
    if (text.back() == '.')
        text.remove_suffix(1);
    line += text == "-0" ? std::string_view("0") : text;
}

std::optional<double> Seconds(const std::optional<double>& ms)
{
    return ms ? std::optional<double>(*ms / 1000) : std::nullopt;
}
} // namespace

std::string LevelCsv(const std::string& sensor, const std::vector<LevelCsvRow>& rows)
{
    std::string csv = kLevelCsvHeader;
    csv += '\n';
    for (const LevelCsvRow& row : rows) {
        const LevelFigures& figures = row.Figures;
        csv += row.WholeRange ? "range," : "day,";
        csv += IsoTimeUtcMs(row.StartMs);
        csv += ',';
        csv += IsoTimeUtcMs(row.EndMs);
        csv += ',';
        csv += CsvField(sensor);
        csv += figures.FromMinutes ? ",minutes" : ",readings";
        AppendNumber(csv, static_cast<double>(figures.ReadMs) / 1000);
        AppendNumber(csv, figures.OnShare);
        AppendNumber(csv, figures.SwitchesPerHour);
        AppendNumber(csv, Seconds(figures.MeanOnMs));
        AppendNumber(csv, Seconds(figures.MeanOffMs));
        csv += '\n';
    }
    return csv;
}
