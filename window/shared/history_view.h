#pragma once

#include <cstdint>
#include <functional>

class HistoryStore;
class HistoryWindow;
class QString;
class QWidget;
class ReadingHistory;
struct LevelThresholds;

// What the main form asks of its history window. The window lives in a
// module of its own, loaded when first wanted, so that Qt Charts is not
// loaded with every start; the form sees it only through this.
class HistoryView {
public:
    virtual ~HistoryView() = default;
    // The window: a child of the parent it was made with, deleted when it
    // closes, and this view with it.
    virtual QWidget* Widget() noexcept = 0;
    // The same window under its own type, for the tests and tools that
    // drive it; the form only hands it on.
    virtual HistoryWindow* Window() noexcept = 0;
    virtual void SetNotKeptReason(const QString& reason) = 0;
    virtual void SetNotice(const QString& notice) = 0;
    virtual void AlarmsChanged() = 0;
    virtual void NamesChanged() = 0;
};

// What a history window is made of; all but the clock and the callback
// must outlive it.
struct HistoryViewParts {
    const ReadingHistory* History = nullptr;
    HistoryStore* Store = nullptr; // null: nothing kept
    std::function<std::int64_t()> Clock;
    // The window's "Применить".
    std::function<void(const LevelThresholds&)> ApplyThresholds;
    QWidget* Parent = nullptr;
};

// Makes a history window and its view; null when it cannot.
using HistoryViewFactory = HistoryView* (*)(const HistoryViewParts& parts);

// The name the module exports its factory under (extern "C").
inline constexpr const char* kHistoryViewFactorySymbol = "sotra_make_history_view";

// A factory linked into the program itself (the tests link the window
// whole), used in place of the module; null while none is.
void SetLinkedHistoryViewFactory(HistoryViewFactory factory) noexcept;
HistoryViewFactory LinkedHistoryViewFactory() noexcept;
