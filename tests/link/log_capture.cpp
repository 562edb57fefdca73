#include "log_capture.h"

#include <atomic>
#include <cassert>

namespace {
std::atomic<LogCapture*> g_capture{nullptr};
}

LogCapture::LogCapture()
{
    [[maybe_unused]] LogCapture* const none = g_capture.exchange(this);
    assert(none == nullptr);
    previous_ = SetLogSink(&LogCapture::Sink);
}

LogCapture::~LogCapture()
{
    SetLogSink(previous_);
    g_capture.store(nullptr);
}

void LogCapture::Sink(const MString& message, std::uint8_t level, LogSource source)
{
    LogCapture* capture = g_capture.load();
    if (!capture)
        return;
    LogLine line{message.ToUtf8(), level, source};
    std::function<void(const LogLine&)> onLine;
    {
        std::lock_guard<std::mutex> lock(capture->lock_);
        capture->lines_.push_back(line);
        onLine = capture->onLine_;
    }
    if (onLine)
        onLine(line);
}

std::vector<LogLine> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return lines_;
}

std::vector<std::string> LogCapture::Texts(LogSource source) const
{
    std::vector<std::string> texts;
    for (const LogLine& line : Lines()) {
        if (line.Source == source)
            texts.push_back(line.Text);
    }
    return texts;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(lock_);
    lines_.clear();
}

void LogCapture::SetOnLine(std::function<void(const LogLine&)> onLine)
{
    std::lock_guard<std::mutex> lock(lock_);
    onLine_ = std::move(onLine);
}
