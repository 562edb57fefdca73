#pragma once

#include <QObject>

class TMainForm;

// For benchmarking (app-bench.sh): prints to stderr, as "bench: <event>
// <microseconds since the epoch> <microseconds of CPU time used>", when the program starts, the sensor is
// plugged, the window's first frame is painted, the first reading is shown,
// and when the window closes and the program is done.
class BenchReport : public QObject {
    Q_OBJECT

public:
    explicit BenchReport(QObject* parent = nullptr);

    static void Print(const char* event);

    // Watches the window for its first frame and its first reading.
    void Watch(TMainForm& form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainForm* form_ = nullptr;
    bool framePainted_ = false;
    bool readingShown_ = false;
};
