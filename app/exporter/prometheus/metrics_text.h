#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sensor_fleet.h"

// The Prometheus text exposition format (0.0.4) of the fleet's sensors. A
// sensor without a current reading (unplugged, or its last reading older
// than SensorFleet::kStaleMs) has sotra_sensor_up 0 and no reading or
// setting series, so nothing frozen is ever exported as current.
std::string RenderMetrics(const std::vector<SensorSnapshot>& sensors, std::string_view version);

// A label value with backslash, double quote and line feed escaped.
std::string EscapeLabelValue(std::string_view text);

inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";
