#include "history_csv.h"

#include "history_parts.h"
#include "reading_format.h"
#include "reading_history.h"

const char* const kHistoryCsvHeader = [] {
    static const std::string header = CsvHeader().substr(0, CsvHeader().size() - 1);
    return header.c_str();
}();

std::string HistoryCsv(const HistoryParts& readings)
{
    std::string csv = CsvHeader();
    for (const HistoryParts::Part& part : readings.Parts()) {
        for (const HistorySample& sample : part.Samples) {
            if (sample.HasReading())
                csv += CsvRow(IsoTimeUtcMs(sample.TimeMs), part.Owner->SensorName(sample.Sensor), sample.Report);
        }
    }
    return csv;
}
