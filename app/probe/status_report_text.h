#pragma once

#include <ostream>

#include "base_cmd.h"

// Writes the fields of a status report the sensor sent, decoded, one
// indented "name: value" line each (the format sotra-probe --help shows).
void WriteStatusReport(std::ostream& out, const sBaseCmd& report);
