/*
 * Builds the notice shown while history is not being kept. The StoreStatus overload takes the
 * store's own reason, or else a phrase for its state, and hands it to the QString overload, which
 * adds the common lead.
 */
#include "history_status_text.h"

#include "history_store.h"

namespace {
// For a store that gave no words of its own.
QString StateText(StoreStatus::State state)
{
    switch (state) {
    case StoreStatus::State::Keeping: return {};
    case StoreStatus::State::NotWritable: return QStringLiteral("файл истории нельзя записать");
    case StoreStatus::State::DiskFull: return QStringLiteral("диск заполнен");
    case StoreStatus::State::Locked: return QStringLiteral("файл истории занят другой программой");
    case StoreStatus::State::FutureVersion: return QStringLiteral("файл истории от более новой версии программы");
    case StoreStatus::State::NotOurs: return QStringLiteral("по пути файла истории — чужой файл");
    case StoreStatus::State::Failed: return QStringLiteral("ошибка базы данных");
    }
    return {};
}
} // namespace

QString HistoryNotKeptText(const StoreStatus& status)
{
    // Keeping gives empty text, whatever Reason holds.
    if (status.Now == StoreStatus::State::Keeping)
        return {};
    return HistoryNotKeptText(status.Reason.empty() ? StateText(status.Now) : QString::fromStdString(status.Reason));
}

QString HistoryNotKeptText(const QString& reason)
{
    const QString lead = QStringLiteral("История не сохраняется");
    // A reason that already opens with the lead is passed through unchanged, so the lead never
    // appears twice; an empty reason stays empty.
    if (reason.isEmpty() || reason.startsWith(lead))
        return reason; // the store's own words say it already
    return lead + QStringLiteral(": ") + reason;
}
