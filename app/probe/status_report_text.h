#pragma once

#include <ostream>

#include "status_report.h"

// Writes the fields of a status report the sensor sent, one indented
// "name: value" line each (the format sotra-probe --help shows).
void WriteStatusReport(std::ostream& out, const StatusReport& report);
