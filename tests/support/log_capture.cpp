#include "log_capture.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {
// Guards the list of live captures and what each keeps, so that a line
// logged on another thread never reaches a capture that is ending.
std::mutex& CapturesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<LogCapture*>& LiveCaptures() // under CapturesLock()
{
    static std::vector<LogCapture*> captures;
    return captures;
}
} // namespace

LogCapture::LogCapture()
{
    {
        std::lock_guard<std::mutex> lock(CapturesLock());
        LiveCaptures().push_back(this);
    }
    previous_ = SetLogSink(&LogCapture::Sink);
}

LogCapture::~LogCapture()
{
    SetLogSink(previous_);
    std::lock_guard<std::mutex> lock(CapturesLock());
    std::vector<LogCapture*>& captures = LiveCaptures();
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

void LogCapture::Sink(const MString& message, std::uint8_t level, LogSource source)
{
    const LogLine line{message.ToUtf8(), level, source};
    std::vector<std::function<void(const LogLine&)>> onLine;
    {
        std::lock_guard<std::mutex> lock(CapturesLock());
        for (LogCapture* capture : LiveCaptures()) {
            capture->lines_.push_back(line);
            if (capture->onLine_)
                onLine.push_back(capture->onLine_);
        }
    }
    for (const std::function<void(const LogLine&)>& call : onLine)
        call(line);
}

std::vector<LogLine> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(CapturesLock());
    return lines_;
}

std::vector<LogLine> LogCapture::Lines(LogSource source) const
{
    std::vector<LogLine> lines;
    for (LogLine& line : Lines()) {
        if (line.Source == source)
            lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> LogCapture::Texts(LogSource source) const
{
    std::vector<std::string> texts;
    for (LogLine& line : Lines(source))
        texts.push_back(std::move(line.Text));
    return texts;
}

int LogCapture::Count(const std::string& text) const
{
    int n = 0;
    for (const LogLine& line : Lines())
        n += line.Text == text ? 1 : 0;
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(CapturesLock());
    lines_.clear();
}

void LogCapture::SetOnLine(std::function<void(const LogLine&)> onLine)
{
    std::lock_guard<std::mutex> lock(CapturesLock());
    onLine_ = std::move(onLine);
}
