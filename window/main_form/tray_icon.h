#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class TMainForm;
struct StatusReport;

// The program's tray icon while it runs: the temperature drawn into it, the
// alarm colour while any alarm stands, a tooltip with the readings; a click
// shows or raises the window, its menu opens the window, "История", the
// settings, or quits. With the user's setting it keeps the program running
// when the window is closed. Where the desktop has no tray it shows nothing
// and keeps nothing running: closing the window ends the program.
//
// It redraws only when what it shows changes, and never paints the window.
class SensorTrayIcon : public QObject {
    Q_OBJECT

public:
    explicit SensorTrayIcon(TMainForm& form);
    ~SensorTrayIcon() override;

    // The icon is in a tray now.
    bool Shown() const;
    QSystemTrayIcon* Icon() const noexcept { return icon_; }
    QMenu* Menu() const noexcept { return menu_.get(); }
    QString ToolTip() const;

    void ShowWindow();
    void Quit();

private:
    void ReportShown(const StatusReport& report, const std::string& sensor);
    void Redraw();

    TMainForm& form_;
    QSystemTrayIcon* icon_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    std::optional<int> shownTemperature_;
    bool shownAlarm_ = false;
    bool quitting_ = false;
};
