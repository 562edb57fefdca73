#include "settings_file.h"

#include <charconv>
#include <chrono>
#include <functional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "reading_format.h"
#include "shown_text.h"
#include "time_units.h"

namespace {
constexpr std::string_view kFormat = "sotra-settings";
constexpr int kVersion = 1;
// Port ids are a few dozen bytes; a longer one is no sensor's.
constexpr std::size_t kMaxSensorBytes = 256;

// A field of the settings object: its name, the range the window's controls
// allow, and where it goes.
struct Field {
    const char* Name;
    int Min;
    int Max;
    void (*Set)(Settings&, int);
};

constexpr Field kFields[] = {
    {"toffs_c", -5, 5, [](Settings& s, int v) { s.Toffs = static_cast<std::int8_t>(v); }},
    {"disptime_s", 1, 10, [](Settings& s, int v) { s.DispTime = static_cast<std::uint8_t>(v); }},
    {"ton_c", 0, 50, [](Settings& s, int v) { s.Ton = static_cast<std::uint8_t>(v); }},
    {"toff_c", 0, 50, [](Settings& s, int v) { s.Toff = static_cast<std::uint8_t>(v); }},
    {"hon_pct", 0, 99, [](Settings& s, int v) { s.Hon = static_cast<std::uint8_t>(v); }},
    {"hoff_pct", 0, 99, [](Settings& s, int v) { s.Hoff = static_cast<std::uint8_t>(v); }},
};

int Value(const Settings& s, std::string_view name)
{
    if (name == "toffs_c")
        return s.Toffs;
    if (name == "disptime_s")
        return s.DispTime;
    if (name == "ton_c")
        return s.Ton;
    if (name == "toff_c")
        return s.Toff;
    if (name == "hon_pct")
        return s.Hon;
    return s.Hoff;
}

// Whole digits of text[at..at+count), or none.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + count, value);
    if (error != std::errc() || end != begin + count || *begin == '-' || *begin == '+')
        return std::nullopt;
    return value;
}

// "2026-12-15T09:15:21Z" or with milliseconds ".123", as IsoTimeUtcMs
// writes it; none for anything else or a date that does not exist.
std::optional<std::int64_t> ParseIsoTimeUtc(std::string_view text)
{
    if (text.size() != 20 && text.size() != 24)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text.back() != 'Z')
        return std::nullopt;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    std::optional<int> ms = 0;
    if (text.size() == 24)
        ms = text[19] == '.' ? Digits(text, 20, 3) : std::nullopt;
    if (!year || !month || !day || !hour || !minute || !second || !ms || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
        std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok() || *year < 1970)
        return std::nullopt;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    return static_cast<std::int64_t>(days) * kMsPerDay + *hour * kMsPerHour + *minute * kMsPerMinute +
        *second * kMsPerSecond + *ms;
}

SettingsFileRead Refused(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// The first key met twice in one object, watched while the text is parsed
// (nlohmann keeps the last value of a key and says nothing).
class RepeatedKey {
public:
    bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed)
    {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
            open_.emplace_back();
        } else if (event == Event::object_end && !open_.empty()) {
            open_.pop_back();
        } else if (event == Event::key && !open_.empty() && parsed.is_string() && !first_) {
            if (!open_.back().insert(parsed.get<std::string>()).second)
                first_ = parsed.get<std::string>();
        }
        return true;
    }

    const std::optional<std::string>& First() const noexcept { return first_; }

private:
    std::vector<std::set<std::string>> open_;
    std::optional<std::string> first_;
};

// A port id as the file holds it once written: bytes that are no UTF-8
// replaced, as SettingsFileText does.
std::string Written(std::string_view sensor)
{
    const std::string text =
        nlohmann::json(std::string(sensor)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const nlohmann::json written = nlohmann::json::parse(text, nullptr, false);
    return written.is_string() ? written.get<std::string>() : std::string(sensor);
}
} // namespace

std::string SettingsFileText(const SettingsFile& file)
{
    nlohmann::ordered_json settings;
    for (const Field& field : kFields)
        settings[field.Name] = Value(file.Kept, field.Name);
    settings["active_high"] = file.Kept.ActLevel;
    nlohmann::ordered_json json;
    json["format"] = kFormat;
    json["version"] = kVersion;
    json["sensor"] = file.Sensor;
    json["saved_utc"] = IsoTimeUtcMs(file.SavedMs);
    json["settings"] = settings;
    // Bytes that are not UTF-8 in the port id are replaced, not a failure.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

SettingsFileRead ReadSettingsFile(std::string_view text)
{
    if (text.size() > kSettingsFileMaxBytes)
        return Refused("Файл слишком велик для файла настроек (больше 64 КБ).");
    RepeatedKey repeated;
    const nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), std::ref(repeated), false);
    if (json.is_discarded())
        return Refused("Файл не является JSON: он повреждён или это не файл настроек.");
    if (repeated.First())
        return Refused("В файле настроек поле " + ShownText(*repeated.First()) +
            " записано дважды: какое из значений верно, неясно.");
    if (!json.is_object())
        return Refused("Это не файл настроек датчика: в нём нет объекта JSON.");
    const auto format = json.find("format");
    if (format == json.end() || !format->is_string() || format->get<std::string>() != kFormat)
        return Refused("Это не файл настроек датчика: поле \"format\" не \"sotra-settings\".");
    const auto version = json.find("version");
    if (version == json.end() || !version->is_number_integer())
        return Refused("В файле настроек нет целого поля \"version\".");
    if (version->get<std::int64_t>() != kVersion)
        return Refused(
            "Файл настроек версии " + version->dump() + " сделан другой версией программы; эта читает версию 1.");

    SettingsFile file;
    const auto sensor = json.find("sensor");
    if (sensor == json.end() || !sensor->is_string())
        return Refused("В файле настроек нет поля \"sensor\" (строка: какой датчик).");
    file.Sensor = sensor->get<std::string>();
    if (file.Sensor.size() > kMaxSensorBytes)
        return Refused("Поле \"sensor\" длиннее " + std::to_string(kMaxSensorBytes) + " байт: это не имя датчика.");
    const auto saved = json.find("saved_utc");
    if (saved == json.end() || !saved->is_string())
        return Refused("В файле настроек нет поля \"saved_utc\" (время сохранения).");
    const std::optional<std::int64_t> savedMs = ParseIsoTimeUtc(saved->get_ref<const std::string&>());
    if (!savedMs)
        return Refused("Поле \"saved_utc\" не время вида 2026-12-15T09:15:21.123Z.");
    file.SavedMs = *savedMs;

    const auto settings = json.find("settings");
    if (settings == json.end() || !settings->is_object())
        return Refused("В файле настроек нет объекта \"settings\".");
    for (const Field& field : kFields) {
        const std::string name = field.Name;
        const auto value = settings->find(name);
        if (value == settings->end())
            return Refused("В файле настроек нет значения \"" + name + "\".");
        if (!value->is_number_integer())
            return Refused("Значение \"" + name + "\" должно быть целым числом.");
        const std::int64_t number = value->get<std::int64_t>();
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(field.Max))
            return Refused("Значение \"" + name + "\" = " + value->dump() + " вне допустимого: от " +
                std::to_string(field.Min) + " до " + std::to_string(field.Max) + ".");
        if (number < field.Min || number > field.Max)
            return Refused("Значение \"" + name + "\" = " + value->dump() + " вне допустимого: от " +
                std::to_string(field.Min) + " до " + std::to_string(field.Max) + ".");
        field.Set(file.Kept, static_cast<int>(number));
    }
    const auto active = settings->find("active_high");
    if (active == settings->end())
        return Refused("В файле настроек нет значения \"active_high\".");
    if (!active->is_boolean())
        return Refused("Значение \"active_high\" должно быть true или false.");
    file.Kept.ActLevel = active->get<bool>();
    return {file, {}};
}

std::string SettingsFileName(std::string_view sensor)
{
    constexpr std::size_t kMaxNameChars = 64;
    if (sensor.empty())
        return "sotra-settings.json";
    std::string name = "sotra-settings-";
    for (const char c : sensor.substr(0, kMaxNameChars)) {
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        name += kept ? c : '_';
    }
    return name + ".json";
}

std::string OtherSensorWarning(const SettingsFile& file, std::string_view sensor)
{
    if (file.Sensor == Written(sensor))
        return {};
    return "Настройки сохранены с другого датчика (" + ShownText(file.Sensor) + "), а загружаются на " +
        ShownText(sensor) + ". Загрузить их на этот датчик?";
}
