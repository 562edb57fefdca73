#include "reading_format.h"

#include <cstdio>
#include <ctime>

#include "reading_fields.h"
#include "time_units.h"

namespace {

constexpr std::int64_t kLastSecond = 253'402'300'799; // 9999-12-31T23:59:59Z

std::string IsoTime(std::time_t seconds, int ms)
{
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

} // namespace

std::string IsoTimeUtcMs(std::int64_t unixMs)
{
    if (unixMs < 0 || unixMs / kMsPerSecond > kLastSecond)
        unixMs = 0;
    return IsoTime(static_cast<std::time_t>(unixMs / kMsPerSecond), static_cast<int>(unixMs % kMsPerSecond));
}

std::string CsvHeader()
{
    std::string header = "time_utc,sensor";
    for (const ReadingField& field : ReadingFields()) {
        header += ',';
        header += field.Column;
    }
    return header + '\n';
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

std::string CsvRow(std::string_view timeUtc, std::string_view sensor, const StatusReport& report)
{
    std::string line(timeUtc);
    line += ',';
    line += CsvField(sensor);
    for (const ReadingField& field : ReadingFields()) {
        line += ',';
        AppendNumber(line, field.Value(report));
    }
    return line + '\n';
}

std::string CsvLine(const std::string& sensor, const TimedReading& reading)
{
    return CsvRow(IsoTimeUtcMs(reading.TimeMs), sensor, reading.Report);
}

std::string JsonLine(const std::string& sensor, const TimedReading& reading)
{
    std::string line = "{\"time_utc\":\"" + IsoTimeUtcMs(reading.TimeMs) + "\",\"sensor\":" + JsonString(sensor);
    for (const ReadingField& field : ReadingFields()) {
        line += ",\"";
        line += field.Column;
        line += "\":";
        AppendNumber(line, field.Value(reading.Report));
    }
    return line + "}\n";
}
