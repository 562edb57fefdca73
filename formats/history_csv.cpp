#include "history_csv.h"

#include "reading_format.h"
#include "reading_history.h"

const char* const kHistoryCsvHeader = [] {
    static const std::string header = CsvHeader().substr(0, CsvHeader().size() - 1);
    return header.c_str();
}();

std::string HistoryCsv(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs)
{
    std::string csv = CsvHeader();
    for (const HistorySample& sample : history.Between(fromMs, toMs)) {
        if (sample.HasReading())
            csv += CsvRow(IsoTimeUtcMs(sample.TimeMs), history.SensorName(sample.Sensor), sample.Report);
    }
    return csv;
}
