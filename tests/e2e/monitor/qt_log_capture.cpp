#include "qt_log_capture.h"

#include <QLoggingCategory>

namespace {
QtLogCapture* g_capture = nullptr;
}

QtLogCapture::QtLogCapture()
{
    g_capture = this;
    previous_ = qInstallMessageHandler(&QtLogCapture::Handle);
    QLoggingCategory::setFilterRules(QStringLiteral("sotra.*.info=true"));
}

QtLogCapture::~QtLogCapture()
{
    qInstallMessageHandler(previous_);
    g_capture = nullptr;
}

std::size_t QtLogCapture::Mark() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return lines_.size();
}

std::vector<QtLogCapture::Line> QtLogCapture::Since(std::size_t mark) const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (mark >= lines_.size())
        return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(mark), lines_.end()};
}

int QtLogCapture::CountSince(std::size_t mark, const std::function<bool(const Line&)>& matches) const
{
    int count = 0;
    for (const Line& line : Since(mark)) {
        if (matches(line))
            ++count;
    }
    return count;
}

void QtLogCapture::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QtLogCapture* self = g_capture;
    if (!self)
        return;
    {
        std::lock_guard<std::mutex> guard(self->lock_);
        self->lines_.push_back({type, QString::fromUtf8(context.category ? context.category : ""), text});
    }
    if (self->previous_)
        self->previous_(type, context, text);
}
