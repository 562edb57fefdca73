#include "emulated_sensor.h"

#include <algorithm>
#include <array>

namespace {

struct NamedField {
    std::string_view Name;
    EmulatedSensor::Field Value;
};

constexpr std::array<NamedField, 11> kFieldNames{{
    {"hum", EmulatedSensor::Field::Hum},
    {"temp", EmulatedSensor::Field::Temp},
    {"toffs", EmulatedSensor::Field::Toffs},
    {"ton", EmulatedSensor::Field::Ton},
    {"toff", EmulatedSensor::Field::Toff},
    {"hon", EmulatedSensor::Field::Hon},
    {"hoff", EmulatedSensor::Field::Hoff},
    {"actlevel", EmulatedSensor::Field::ActLevel},
    {"disptime", EmulatedSensor::Field::DispTime},
    {"marker", EmulatedSensor::Field::Marker},
    {"comid", EmulatedSensor::Field::ComID},
}};

} // namespace

EmulatedSensor::EmulatedSensor()
{
    UpdateLevelOut();
}

std::optional<EmulatedSensor::Field> EmulatedSensor::FieldByName(std::string_view name)
{
    for (const NamedField& f : kFieldNames) {
        if (f.Name == name)
            return f.Value;
    }
    return std::nullopt;
}

void EmulatedSensor::Set(Field field, int value)
{
    const auto byte = static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu);
    switch (field) {
    case Field::Hum: state_.Hum = byte; break;
    case Field::Temp: state_.Temp = byte; break;
    case Field::Toffs: state_.Toffs = static_cast<std::int8_t>(byte); break;
    case Field::Ton: state_.Ton = byte; break;
    case Field::Toff: state_.Toff = byte; break;
    case Field::Hon: state_.Hon = byte; break;
    case Field::Hoff: state_.Hoff = byte; break;
    case Field::ActLevel: state_.ActLevel = byte != 0; break;
    case Field::DispTime: state_.DispTime = byte; break;
    case Field::Marker: marker_ = byte; break;
    case Field::ComID: comId_ = byte; break;
    }
    UpdateLevelOut();
}

std::optional<sBaseCmd> EmulatedSensor::AnswerGetFeature()
{
    if (stallGets_ > 0) {
        --stallGets_;
        ++counters_.StalledGets;
        return std::nullopt;
    }
    ++counters_.GetReports;
    return CurrentReport();
}

bool EmulatedSensor::StallSetFeature()
{
    if (stallSets_ > 0) {
        --stallSets_;
        ++counters_.StalledSets;
        return true;
    }
    return false;
}

void EmulatedSensor::ReceiveSetFeature(const std::uint8_t* data, std::size_t length)
{
    sBaseCmd record;
    record.Marker = 0;
    const std::size_t n = std::min(length, sBaseCmd::kSize);
    for (std::size_t i = 0; i < n; ++i)
        record[i] = data[i];
    ++counters_.SetReports;
    lastReceived_ = record;
    // Like the host, the device takes a record only with its marker.
    if (record.ComID != kComSettings || record.Marker != sBaseCmd::kMarker)
        return;
    state_.SetKeptSettings(DecodeSettingsCommand(record));
    ++counters_.SettingsCommands;
    lastSettings_ = record;
    UpdateLevelOut();
}

sBaseCmd EmulatedSensor::CurrentReport() const
{
    sBaseCmd r = EncodeStatusReport(state_);
    r.ComID = comId_;
    r.Marker = marker_;
    return r;
}

void EmulatedSensor::UpdateLevelOut()
{
    state_.LevelOut =
        level_.Update(state_.Temp, state_.Hum, state_.Ton, state_.Toff, state_.Hon, state_.Hoff, state_.ActLevel) != 0;
}

std::vector<std::pair<std::string, std::string>> EmulatedSensor::Describe() const
{
    std::vector<std::pair<std::string, std::string>> d;
    const sBaseCmd report = CurrentReport();
    const auto field = [&](const char* name, int value) { d.emplace_back(name, std::to_string(value)); };
    field("hum", state_.Hum);
    field("temp", state_.Temp);
    field("toffs", state_.Toffs);
    field("ton", state_.Ton);
    field("toff", state_.Toff);
    field("hon", state_.Hon);
    field("hoff", state_.Hoff);
    field("actlevel", state_.ActLevel ? 1 : 0);
    field("levelout", state_.LevelOut ? 1 : 0);
    field("disptime", state_.DispTime);
    d.emplace_back("marker", std::to_string(static_cast<int>(marker_)));
    d.emplace_back("comid", std::to_string(static_cast<int>(comId_)));
    d.emplace_back("report", RecordToHex(report));
    d.emplace_back("gets", std::to_string(counters_.GetReports));
    d.emplace_back("stalled_gets", std::to_string(counters_.StalledGets));
    d.emplace_back("sets", std::to_string(counters_.SetReports));
    d.emplace_back("stalled_sets", std::to_string(counters_.StalledSets));
    d.emplace_back("settings_commands", std::to_string(counters_.SettingsCommands));
    d.emplace_back("stall_gets_left", std::to_string(stallGets_));
    d.emplace_back("stall_sets_left", std::to_string(stallSets_));
    d.emplace_back("last_settings", lastSettings_ ? RecordToHex(*lastSettings_) : std::string());
    d.emplace_back("last_received", lastReceived_ ? RecordToHex(*lastReceived_) : std::string());
    return d;
}

std::string RecordToHex(const sBaseCmd& record)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * sBaseCmd::kSize);
    for (std::size_t i = 0; i < sBaseCmd::kSize; ++i) {
        hex.push_back(kDigits[record[i] >> 4]);
        hex.push_back(kDigits[record[i] & 0x0F]);
    }
    return hex;
}
