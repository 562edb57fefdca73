#include "reading_format.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

struct Fields {
    int Temp, Hum, LevelOut, Toffs, DispTime, Ton, Toff, Hon, Hoff, ActiveHigh;
};

Fields FieldsOf(const StatusReport& r)
{
    return {r.Temp, r.Hum, r.LevelOut ? 1 : 0, r.Toffs, r.DispTime, r.Ton, r.Toff, r.Hon, r.Hoff, r.ActLevel ? 1 : 0};
}

} // namespace

std::string IsoTimeUtc(double unixSeconds)
{
    if (!std::isfinite(unixSeconds) || unixSeconds < 0 || unixSeconds > 253402300799.0)
        unixSeconds = 0; // outside years 1970..9999: not from a working clock
    const double whole = std::floor(unixSeconds);
    const auto seconds = static_cast<std::time_t>(whole);
    int ms = static_cast<int>((unixSeconds - whole) * 1000.0);
    ms = ms < 0 ? 0 : (ms > 999 ? 999 : ms);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
    return text;
}

std::string CsvHeader()
{
    return "time_utc,sensor,temperature_c,humidity_pct,level_out,toffs_c,disptime_s,ton_c,toff_c,hon_pct,hoff_pct,"
           "active_high\n";
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string CsvLine(const std::string& sensor, const SensorReading& reading)
{
    const Fields f = FieldsOf(reading.Report);
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", f.Temp, f.Hum, f.LevelOut, f.Toffs,
        f.DispTime, f.Ton, f.Toff, f.Hon, f.Hoff, f.ActiveHigh);
    return IsoTimeUtc(reading.UnixSeconds) + "," + CsvField(sensor) + "," + numbers + "\n";
}

std::string JsonLine(const std::string& sensor, const SensorReading& reading)
{
    const Fields f = FieldsOf(reading.Report);
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
        "\"temperature_c\":%d,\"humidity_pct\":%d,\"level_out\":%d,\"toffs_c\":%d,\"disptime_s\":%d,"
        "\"ton_c\":%d,\"toff_c\":%d,\"hon_pct\":%d,\"hoff_pct\":%d,\"active_high\":%d",
        f.Temp, f.Hum, f.LevelOut, f.Toffs, f.DispTime, f.Ton, f.Toff, f.Hon, f.Hoff, f.ActiveHigh);
    return "{\"time_utc\":\"" + IsoTimeUtc(reading.UnixSeconds) + "\",\"sensor\":" + JsonString(sensor) + "," +
        numbers + "}\n";
}
