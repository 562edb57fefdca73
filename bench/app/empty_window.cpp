// An empty window of the monitor's size: what any Qt 6 Widgets program costs
// to start and to keep. Takes the demo's benchmarking options.

#include <memory>

#include <QWidget>

#include "bench_window.h"

int main(int argc, char** argv)
{
    return bench::Run(argc, argv, "An empty window of the monitor's size, for benchmarking.", [] {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Sotra Monitor"));
        window->setFixedSize(383, 246);
        return window;
    });
}
