// The settings file: written and read back, and every bad file refused with
// a message that names what is wrong.

#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings_file.h"

namespace {
// A distinct value in every field.
SettingsFile Sample()
{
    SettingsFile file;
    file.Sensor = "usb-1-1.4";
    file.SavedMs = 1'765'790'121'123; // 2025-12-15T09:15:21.123Z
    file.Kept = {-3, 7, 28, 24, 61, 57, true};
    return file;
}

// The sample's text with `from` replaced by `to` (which must be there).
std::string Edited(const std::string& from, const std::string& to)
{
    std::string text = SettingsFileText(Sample());
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(SettingsFile, ReadsBackWhatItWrites)
{
    // Under a comma locale the numbers stay as JSON has them.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const std::string text = SettingsFileText(Sample());
    if (comma)
        std::setlocale(LC_ALL, "C");
    EXPECT_NE(text.find("\"saved_utc\": \"2025-12-15T09:15:21.123Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"toffs_c\": -3"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');

    const SettingsFileRead read = ReadSettingsFile(text);
    ASSERT_TRUE(read.File.has_value()) << read.Error;
    EXPECT_EQ(read.Error, "");
    EXPECT_EQ(read.File->Sensor, "usb-1-1.4");
    EXPECT_EQ(read.File->SavedMs, 1'765'790'121'123);
    EXPECT_EQ(read.File->Kept, Sample().Kept);
}

// And the same key in objects of their own.
TEST(SettingsFile, TakesTheEdgesOfEveryRangeAndTimeWithoutMilliseconds)
{
    const std::string text = "{\"format\": \"sotra-settings\", \"version\": 1, \"sensor\": \"\", \"saved_utc\": "
                             "\"2024-02-29T23:59:59Z\", \"later\": [1, {\"sensor\": 2, \"x\": {\"sensor\": 3}}], "
                             "\"settings\": {\"toffs_c\": -5, "
                             "\"disptime_s\": 10, \"ton_c\": 0, \"toff_c\": 50, \"hon_pct\": 99, \"hoff_pct\": 0, "
                             "\"active_high\": false}}";
    const SettingsFileRead read = ReadSettingsFile(text);
    ASSERT_TRUE(read.File.has_value()) << read.Error;
    EXPECT_EQ(read.File->Kept, (Settings{-5, 10, 0, 50, 99, 0, false}));
    EXPECT_EQ(read.File->SavedMs, 1'709'251'199'000);
}

struct BadFile {
    std::string Name;
    std::string Text;
    std::string Says; // a part of the message
};

class BadSettingsFile : public testing::TestWithParam<BadFile> { };

TEST_P(BadSettingsFile, IsRefusedSayingWhy)
{
    const SettingsFileRead read = ReadSettingsFile(GetParam().Text);
    EXPECT_FALSE(read.File.has_value());
    EXPECT_NE(read.Error.find(GetParam().Says), std::string::npos) << read.Error;
}

std::vector<BadFile> BadFiles()
{
    std::vector<BadFile> cases{
        {"empty", "", "не является JSON"},
        {"garbage", "\x89PNG\r\n\x1a\n{{{", "не является JSON"},
        {"cut_short", SettingsFileText(Sample()).substr(0, 60), "не является JSON"},
        {"an_array", "[1, 2]", "нет объекта JSON"},
        {"other_format", Edited("sotra-settings", "sotra-history"), "\"format\""},
        {"no_format", Edited("\"format\"", "\"formats\""), "\"format\""},
        {"newer_version", Edited("\"version\": 1", "\"version\": 2"), "версии 2"},
        {"version_a_string", Edited("\"version\": 1", "\"version\": \"1\""), "\"version\""},
        {"no_sensor", Edited("\"sensor\"", "\"sensors\""), "\"sensor\""},
        {"sensor_a_number", Edited("\"usb-1-1.4\"", "14"), "\"sensor\""},
        {"sensor_too_long", Edited("usb-1-1.4", std::string(257, 'u')), "длиннее 256 байт"},
        {"no_time", Edited("\"saved_utc\"", "\"saved\""), "\"saved_utc\""},
        {"time_no_date", Edited("2025-12-15T09:15:21.123Z", "2025-02-30T09:15:21.123Z"), "\"saved_utc\""},
        {"time_in_words", Edited("2025-12-15T09:15:21.123Z", "yesterday"), "\"saved_utc\""},
        {"time_with_a_zone", Edited("2025-12-15T09:15:21.123Z", "2025-12-15T09:15:21.123+03:00"), "\"saved_utc\""},
        {"no_settings", Edited("\"settings\"", "\"setting\""), "\"settings\""},
        {"settings_a_list", Edited("\"settings\": {", "\"settings\": [], \"x\": {"), "\"settings\""},
        {"no_active_high", Edited("\"active_high\"", "\"active\""), "\"active_high\""},
        {"active_high_a_number", Edited("\"active_high\": true", "\"active_high\": 1"), "true или false"},
        {"too_big", std::string(kSettingsFileMaxBytes + 1, ' '), "слишком велик"},
        // A key twice: which value counts would be a guess, whichever it is.
        {"version_twice", Edited("\"version\": 1", "\"version\": 1, \"version\": 1"), "\"version\" записано дважды"},
        {"sensor_twice", Edited("\"sensor\": \"usb-1-1.4\"", "\"sensor\": \"usb-2-3\", \"sensor\": \"usb-1-1.4\""),
            "\"sensor\" записано дважды"},
        {"setting_twice", Edited("\"ton_c\": 28", "\"ton_c\": 28, \"ton_c\": 30"), "\"ton_c\" записано дважды"},
        {"unknown_key_twice", Edited("\"settings\"", "\"later\": {\"a\": 1, \"a\": 1}, \"settings\""),
            "\"a\" записано дважды"},
        // The key named as it is, on one line.
        {"odd_key_twice", Edited("\"settings\"", "\"x\\n\\u202e\": 1, \"x\\n\\u202e\": 2, \"settings\""),
            "поле \"x\\n\\u202e\" записано дважды"},
        // As deep as the size allows: no stack runs out.
        {"deeply_nested", std::string(kSettingsFileMaxBytes / 2, '[') + std::string(kSettingsFileMaxBytes / 2, ']'),
            "нет объекта JSON"},
    };
    // Each value missing, of the wrong type, and just outside its range.
    struct Value {
        std::string Name, Now, Below, Above;
    };
    const Value values[] = {{"toffs_c", "-3", "-6", "6"}, {"disptime_s", "7", "0", "11"}, {"ton_c", "28", "-1", "51"},
        {"toff_c", "24", "-1", "51"}, {"hon_pct", "61", "-1", "100"}, {"hoff_pct", "57", "-1", "255"}};
    for (const Value& v : values) {
        const std::string field = "\"" + v.Name + "\": " + v.Now;
        cases.push_back({"no_" + v.Name, Edited(field, "\"other\": " + v.Now), "нет значения \"" + v.Name + "\""});
        cases.push_back({v.Name + "_a_string", Edited(field, "\"" + v.Name + "\": \"" + v.Now + "\""), "целым"});
        cases.push_back({v.Name + "_a_fraction", Edited(field, "\"" + v.Name + "\": " + v.Now + ".5"), "целым"});
        cases.push_back({v.Name + "_below", Edited(field, "\"" + v.Name + "\": " + v.Below), "вне допустимого"});
        cases.push_back({v.Name + "_above", Edited(field, "\"" + v.Name + "\": " + v.Above), "вне допустимого"});
    }
    cases.push_back({"huge", Edited("\"ton_c\": 28", "\"ton_c\": 18446744073709551615"), "вне допустимого"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSettingsFile, testing::ValuesIn(BadFiles()),
    [](const testing::TestParamInfo<BadFile>& param) { return param.param.Name; });

TEST(SettingsFile, AnotherSensorsFileAsksBeforeLoading)
{
    EXPECT_EQ(OtherSensorWarning(Sample(), "usb-1-1.4"), "");
    const std::string warning = OtherSensorWarning(Sample(), "usb-2-3");
    EXPECT_NE(warning.find("usb-1-1.4"), std::string::npos) << warning;
    EXPECT_NE(warning.find("usb-2-3"), std::string::npos) << warning;
}

struct OtherSensor {
    std::string Name;
    std::string InFile; // as the file holds it
    std::string Shown; // how the warning names it
};

class LookAlikeSensor : public testing::TestWithParam<OtherSensor> { };

// Another sensor's id that would look like this one's is told apart, and
// the warning keeps to one line of plain characters.
TEST_P(LookAlikeSensor, IsShownAsItIs)
{
    SettingsFile file = Sample();
    file.Sensor = GetParam().InFile;
    const SettingsFileRead read = ReadSettingsFile(SettingsFileText(file));
    ASSERT_TRUE(read.File.has_value()) << read.Error;
    EXPECT_EQ(read.File->Sensor, GetParam().InFile);

    const std::string warning = OtherSensorWarning(*read.File, "usb-1-1.4");
    EXPECT_NE(warning.find("(" + GetParam().Shown + ")"), std::string::npos) << warning;
    EXPECT_NE(warning.find("на \"usb-1-1.4\""), std::string::npos) << warning;
    for (const char c : warning)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << warning;
    EXPECT_EQ(warning.find("\xe2\x80\xae"), std::string::npos) << warning;
}

INSTANTIATE_TEST_SUITE_P(Cases, LookAlikeSensor,
    testing::Values(OtherSensor{"nul", std::string("usb-1-1.4\0", 10), "\"usb-1-1.4\\0\""},
        OtherSensor{"nul_and_more", std::string("usb-1-1.4\0usb-9", 15), "\"usb-1-1.4\\0usb-9\""},
        OtherSensor{"newline", "usb-1-1.4\nusb-1-1.4", "\"usb-1-1.4\\nusb-1-1.4\""},
        OtherSensor{"right_to_left",
            "usb-\xe2\x80\xae"
            "4.1-1",
            "\"usb-\\u202e4.1-1\""},
        OtherSensor{"cyrillic_letter",
            "u\xd1\x95"
            "b-1-1.4",
            "\"u\\u0455b-1-1.4\""},
        OtherSensor{"trailing_space", "usb-1-1.4 ", "\"usb-1-1.4 \""},
        OtherSensor{"long", std::string(256, 'u'), "\"" + std::string(64, 'u') + "…\""}),
    [](const testing::TestParamInfo<OtherSensor>& param) { return param.param.Name; });

// The sensor's own file is its own even when its id holds a byte that the
// file cannot (the file has U+FFFD in its place): the ids are compared as
// written.
TEST(SettingsFile, OwnFileOfAnIdThatIsNoUtf8IsNoOtherSensors)
{
    SettingsFile file = Sample();
    file.Sensor = "/dev/hid\xff"
                  "raw3";
    const SettingsFileRead read = ReadSettingsFile(SettingsFileText(file));
    ASSERT_TRUE(read.File.has_value()) << read.Error;
    EXPECT_EQ(read.File->Sensor,
        "/dev/hid\xef\xbf\xbd"
        "raw3");
    EXPECT_EQ(OtherSensorWarning(*read.File,
                  "/dev/hid\xff"
                  "raw3"),
        "");
    EXPECT_NE(OtherSensorWarning(*read.File, "/dev/hidraw3"), "");
}

TEST(SettingsFile, SuggestedNameIsOneEveryFileSystemTakes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"usb-1-1.4", "sotra-settings-usb-1-1.4.json"},
        {"", "sotra-settings.json"},
        {"1-1.4:1.0", "sotra-settings-1-1.4_1.0.json"},
        {"/dev/hidraw3", "sotra-settings-_dev_hidraw3.json"},
        {"\\\\?\\hid#vid_16c0&pid_05df#7&1a2b\"<>|*", "sotra-settings-____hid_vid_16c0_pid_05df_7_1a2b_____.json"},
        {"usb-\xd0\x96\n", "sotra-settings-usb-___.json"},
        {std::string(100, 'u'), "sotra-settings-" + std::string(64, 'u') + ".json"},
    };
    for (const auto& [sensor, name] : cases)
        EXPECT_EQ(SettingsFileName(sensor), name) << sensor;
}
} // namespace
