/*
 * Builds a HistoryWindow from the given parts and returns it wrapped in an adapter. The adapter
 * forwards each HistoryView call to the window and is a QObject child of it.
 */
#include "history_view_factory.h"

#include <QObject>

#include "history_window.h"

namespace {

// The view of one window: its child, so it goes when the window does.
class HistoryWindowView final : public QObject, public HistoryView {
public:
    explicit HistoryWindowView(HistoryWindow* window) : QObject(window), window_(window) { }

    QWidget* Widget() noexcept override { return window_; }
    HistoryWindow* Window() noexcept override { return window_; }
    void SetNotKeptReason(const QString& reason) override { window_->SetNotKeptReason(reason); }
    void SetNotice(const QString& notice) override { window_->SetNotice(notice); }
    void AlarmsChanged() override { window_->AlarmsChanged(); }
    void NamesChanged() override { window_->NamesChanged(); }

private:
    HistoryWindow* window_;
};

} // namespace

extern "C" HistoryView* sotra_make_history_view(const HistoryViewParts& parts)
{
    // Without a session history no window is built, and the caller gets null.
    if (!parts.History)
        return nullptr;
    auto* window = new HistoryWindow(*parts.History, parts.Store, parts.Clock, parts.Parent);
    // The connection is made only when a handler is supplied. The window is the context, so the
    // connection ends with the window.
    if (parts.ApplyThresholds)
        QObject::connect(window, &HistoryWindow::ApplyThresholds, window, parts.ApplyThresholds);
    return new HistoryWindowView(window);
}
