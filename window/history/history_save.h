#pragma once

#include <cstdint>
#include <string>

#include <QString>

class QWidget;
class ReadingHistory;

// Writing what the history window shows. Both write through a temporary file
// that replaces `path` only when complete, and return false with the reason
// in *error when the file cannot be written.

// The readings from fromMs to toMs as CSV.
bool SaveHistoryCsv(
    const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs, const QString& path, QString* error);
// Text made already, such as the kept minutes' CSV.
bool SaveText(const std::string& text, const QString& path, QString* error);
// The widget as it looks now, as PNG.
bool SaveWidgetPng(QWidget& widget, const QString& path, QString* error);
