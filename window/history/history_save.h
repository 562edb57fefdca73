#pragma once

#include <cstdint>
#include <string>

#include <QString>

class QWidget;
class HistoryParts;

// Writing what the history window shows. Both write through a temporary file
// that replaces `path` only when complete, and return false with the reason
// in *error when the file cannot be written.

// Where the LEVEL output's CSV goes beside the CSV at `path`:
// "history.csv" → "history-level.csv".
QString LevelCsvPath(const QString& path);
// The readings of a range as CSV.
bool SaveHistoryCsv(const HistoryParts& readings, const QString& path, QString* error);
// Text made already, such as the kept minutes' CSV.
bool SaveText(const std::string& text, const QString& path, QString* error);
// The widget as it looks now, as PNG.
bool SaveWidgetPng(QWidget& widget, const QString& path, QString* error);
