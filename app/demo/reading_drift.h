#pragma once

#include <cstdint>
#include <memory>

#include <QObject>
#include <QTimer>

class SimulatedSensor;

// Makes a simulated sensor's readings wander like a room's: a slow random
// walk of the temperature (18..30 °C) and the humidity (30..70 %), one small
// step now and then, on a timer of the UI thread.
class ReadingDrift : public QObject {
    Q_OBJECT

public:
    static constexpr int kStepIntervalMs = 1000;

    explicit ReadingDrift(std::shared_ptr<SimulatedSensor> sensor, QObject* parent = nullptr);

    // One step of the walk; the timer calls it.
    void Step();
    // One step of the walk from these readings.
    static void Walk(std::uint8_t& temp, std::uint8_t& hum);

private:
    std::shared_ptr<SimulatedSensor> sensor_;
    QTimer timer_;
    std::uint8_t temp_;
    std::uint8_t hum_;
};
