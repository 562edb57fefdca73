#pragma once

#include <string>

class HistoryParts;

// The header line without its line break, for checks of a saved file.
extern const char* const kHistoryCsvHeader;

// The readings of a stretch of history as CSV, one row a reading (gaps have
// none), with the header line first: the same columns and number forms as
// sotra-probe --watch writes.
std::string HistoryCsv(const HistoryParts& readings);
