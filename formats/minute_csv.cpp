#include "minute_csv.h"

#include <charconv>
#include <cmath>

#include "reading_format.h"

const char* const kMinuteCsvHeader = "time_utc,sensor,samples,temperature_min_c,temperature_mean_c,"
                                     "temperature_max_c,humidity_min_pct,humidity_mean_pct,humidity_max_pct,"
                                     "level_out_share";

namespace {
void AppendNumber(std::string& line, double value)
{
    char buffer[32];
    // Three decimals are finer than the sensor's whole degrees and percent.
    const double rounded = std::round(value * 1000) / 1000;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "21.500" reads as "21.5"; "22.000" as "22".
    while (text.size() > 1 && text.back() == '0')
        text.remove_suffix(1);
    if (text.back() == '.')
        text.remove_suffix(1);
    line += ',';
    line += text == "-0" ? std::string_view("0") : text;
}

void AppendWhole(std::string& line, long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    line += ',';
    line.append(buffer, result.ptr);
}
} // namespace

std::string MinutesCsv(const std::vector<StoredMinute>& minutes, std::int64_t fromMs, std::int64_t toMs)
{
    std::string csv = kMinuteCsvHeader;
    csv += '\n';
    for (const StoredMinute& minute : minutes) {
        // The minutes starting in the range, as the range's figures take
        // them: one ending at fromMs holds nothing of it.
        if (minute.StartMs < fromMs || minute.StartMs > toMs)
            continue;
        csv += IsoTimeUtcMs(minute.StartMs);
        csv += ',';
        csv += CsvField(minute.Sensor);
        AppendWhole(csv, minute.Samples);
        AppendWhole(csv, minute.TempMin);
        AppendNumber(csv, minute.TempMean);
        AppendWhole(csv, minute.TempMax);
        AppendWhole(csv, minute.HumMin);
        AppendNumber(csv, minute.HumMean);
        AppendWhole(csv, minute.HumMax);
        AppendNumber(csv, minute.LevelOnShare);
        csv += '\n';
    }
    return csv;
}
