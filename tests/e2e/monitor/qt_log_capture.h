#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include <QString>
#include <QtGlobal>

// Keeps every Qt message the process logs (the program's log arrives as Qt
// messages in the sotra.* categories) and still passes each one on to the
// previous handler, so the guest's log shows them too. The worker thread
// logs as well, hence the lock.
class QtLogCapture {
public:
    struct Line {
        QtMsgType Type;
        QString Category;
        QString Text;
    };

    // Installs itself as the message handler and turns the program's
    // information messages on; one at a time.
    QtLogCapture();
    ~QtLogCapture();
    QtLogCapture(const QtLogCapture&) = delete;
    QtLogCapture& operator=(const QtLogCapture&) = delete;

    // A position in the log, for looking only at what came after it.
    std::size_t Mark() const;
    std::vector<Line> Since(std::size_t mark) const;
    int CountSince(std::size_t mark, const std::function<bool(const Line&)>& matches) const;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    mutable std::mutex lock_;
    std::vector<Line> lines_;
    QtMessageHandler previous_ = nullptr;
};
