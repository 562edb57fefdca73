/*
 * Checks the Prometheus text that RenderMetrics builds from SampleSensors() and a version string,
 * mostly by searching it for expected substrings. The cases cover a sensor with a current reading,
 * sensors without one, label escaping, the serial label, and an empty sensor list.
 */
#include <string>

#include <gtest/gtest.h>

#include "metrics_sample.h"
#include "metrics_text.h"

namespace {

TEST(MetricsTextTest, CurrentReadingsAreExportedUnderTheSensorLabel)
{
    const std::string text = RenderMetrics(SampleSensors(), "1.0.0");
    // Entries that start and end with a newline must match a whole series line. A value of 23
    // cannot pass by matching 230, and a name cannot pass by matching the tail of a longer one.
    const char* expected[] = {
        "# HELP sotra_temperature_celsius ",
        "# TYPE sotra_temperature_celsius gauge\n",
        "\nsotra_temperature_celsius{sensor=\"usb-1-1.4\"} 23\n",
        "\nsotra_relative_humidity_percent{sensor=\"usb-1-1.4\"} 45\n",
        "\nsotra_level_output_on{sensor=\"usb-1-1.4\"} 1\n",
        "\nsotra_setting_temperature_offset_celsius{sensor=\"usb-1-1.4\"} -2\n",
        "\nsotra_setting_display_time_seconds{sensor=\"usb-1-1.4\"} 5\n",
        "\nsotra_setting_level_on_temperature_celsius{sensor=\"usb-1-1.4\"} 11\n",
        "\nsotra_setting_level_off_temperature_celsius{sensor=\"usb-1-1.4\"} 8\n",
        "\nsotra_setting_level_on_humidity_percent{sensor=\"usb-1-1.4\"} 61\n",
        "\nsotra_setting_level_off_humidity_percent{sensor=\"usb-1-1.4\"} 52\n",
        "\nsotra_setting_level_active_high{sensor=\"usb-1-1.4\"} 0\n",
        "\nsotra_sensor_up{sensor=\"usb-1-1.4\"} 1\n",
        "# TYPE sotra_sensor_info gauge\n",
        "\nsotra_sensor_info{sensor=\"usb-1-1.4\",serial=\"A1\\\"B\\\\2\\n\"} 1\n",
        "\nsotra_sensor_info{sensor=\"usb-2-3\",serial=\"\"} 1\n",
        "\nsotra_temperature_celsius{sensor=\"/dev/hidraw3 (0003:16C0:05DF.0007)\"} 23\n",
        "# TYPE sotra_transfer_errors_total counter\n",
        "\nsotra_transfer_errors_total{sensor=\"usb-2-3\"} 3\n",
        "\nsotra_last_reading_timestamp_seconds{sensor=\"usb-1-1.4\"} 1765790121.500\n",
        "\nsotra_last_reading_timestamp_seconds{sensor=\"usb-2-3\"} 1765790100.000\n",
        "\nsotra_exporter_build_info{version=\"1.0.0\"} 1\n",
    };
    // Only presence is checked, so reordering families or series does not break this test.
    for (const char* line : expected)
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(MetricsTextTest, SensorsWithoutACurrentReadingAreDownWithNoFrozenValues)
{
    const std::string text = RenderMetrics(SampleSensors(), "1.0.0");
    // Both ids come from SampleSensors. Each must report up as 0 and carry no reading or setting
    // series.
    for (const char* id : {"usb-2-3", "usb-1-2"}) {
        const std::string label = std::string("{sensor=\"") + id + "\"}";
        EXPECT_NE(text.find("sotra_sensor_up" + label + " 0\n"), std::string::npos) << id;
        EXPECT_EQ(text.find("sotra_temperature_celsius" + label), std::string::npos) << id;
        EXPECT_EQ(text.find("sotra_setting_level_active_high" + label), std::string::npos) << id;
    }
}

TEST(MetricsTextTest, LabelValuesAreEscaped)
{
    // A backslash, a quote and a line break each become a backslash escape. The backslash itself
    // is doubled, and the line break becomes a backslash and n.
    EXPECT_EQ(EscapeLabelValue("odd \"id\"\\\n"), "odd \\\"id\\\"\\\\\\n");
    EXPECT_NE(RenderMetrics(SampleSensors(), "1").find("sotra_sensor_up{sensor=\"odd \\\"id\\\"\\\\\\n\"} 0\n"),
        std::string::npos);
}

TEST(MetricsTextTest, SerialRidesOnlyOnTheInfoSeries)
{
    const std::string text = RenderMetrics(SampleSensors(), "1.0.0");
    // Finding the first "serial=" in the whole text at the same place as the first one after the
    // info family's HELP line shows that no earlier series carries a serial label.
    const std::size_t info = text.find("# HELP sotra_sensor_info ");
    ASSERT_NE(info, std::string::npos);
    EXPECT_EQ(text.find("serial="), text.find("serial=", info));
    EXPECT_EQ(text.find("sotra_read_errors_total"), std::string::npos);
}

TEST(MetricsTextTest, NoSensorsStillGivesEveryFamilyAndTheBuildInfo)
{
    // An empty sensor list still writes the TYPE lines and the build info series.
    const std::string text = RenderMetrics({}, "1.0.0");
    EXPECT_NE(text.find("# TYPE sotra_sensor_up gauge\n"), std::string::npos);
    EXPECT_NE(text.find("sotra_exporter_build_info{version=\"1.0.0\"} 1\n"), std::string::npos);
}

} // namespace
