#pragma once

#include <cstdint>
#include <string>

class HistoryParts;
class ReadingHistory;

// The readings of a stretch of history as CSV, one row a reading (gaps have
// none), with the header line first: the same columns and number forms as
// sotra-probe --watch writes.
// The header line without its line break, for checks of a saved file.
extern const char* const kHistoryCsvHeader;

std::string HistoryCsv(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs);
// The same of the readings joined from several histories.
std::string HistoryCsv(const HistoryParts& readings);
