#pragma once

#include <memory>

#include <QObject>
#include <QTimer>

class SimulatedBackend;
class SimulatedSensor;

// Makes a simulated sensor misbehave now and then, so the demo shows how the
// monitor copes: every 30 s it is unplugged for 5 s, and every 20 s its next
// ten transfers fail (one whole failed transfer, which the worker logs).
class FlakyConnection : public QObject {
    Q_OBJECT

public:
    static constexpr int kUnplugEveryMs = 30'000;
    static constexpr int kUnpluggedForMs = 5'000;
    static constexpr int kFailEveryMs = 20'000;
    static constexpr int kFailedTransfers = 10;

    FlakyConnection(SimulatedBackend& backend, std::shared_ptr<SimulatedSensor> sensor, QObject* parent = nullptr);

private:
    void Unplug();
    void PlugBack();
    void FailTransfers();

    SimulatedBackend& backend_;
    std::shared_ptr<SimulatedSensor> sensor_;
    QTimer unplugTimer_;
    QTimer replugTimer_;
    QTimer failTimer_;
};
