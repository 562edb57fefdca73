#include "bench_report.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <QEvent>
#include <QTimer>

#include "main_form.h"

BenchReport::BenchReport(QObject* parent) : QObject(parent) { }

void BenchReport::Print(const char* event)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    // Then the CPU time the process has used, all threads: less swayed than
    // the clock by whatever else the machine runs.
    const auto cpu = static_cast<long long>(static_cast<double>(std::clock()) * 1e6 / CLOCKS_PER_SEC);
    std::fprintf(stderr, "bench: %s %lld %lld\n", event, static_cast<long long>(now.count()), cpu);
    std::fflush(stderr);
}

void BenchReport::Watch(TMainForm& form)
{
    form_ = &form;
    form.installEventFilter(this);
    form.TempDisp->installEventFilter(this);
}

bool BenchReport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && form_) {
        if (watched == form_ && !framePainted_) {
            framePainted_ = true;
            // Reported once the frame painted now has been put on the screen.
            QTimer::singleShot(0, this, [] { Print("first-frame"); });
        } else if (watched == form_->TempDisp && !readingShown_ && form_->TempDisp->text() != QStringLiteral("--")) {
            readingShown_ = true;
            Print("first-reading");
        }
    }
    return QObject::eventFilter(watched, event);
}
