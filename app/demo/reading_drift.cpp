#include "reading_drift.h"

#include <QRandomGenerator>

#include "simulated_sensor.h"

namespace {
constexpr int kTempMin = 18;
constexpr int kTempMax = 30;
constexpr int kHumMin = 30;
constexpr int kHumMax = 70;
// Chances, in percent, that a reading moves by one at a step: slow enough to
// look like a room, quick enough that the LEVEL output switches now and then.
constexpr int kTempMoveChance = 30;
constexpr int kHumMoveChance = 40;

// Moves value one up or down with the given chance, turning back at the
// bounds.
std::uint8_t WalkOne(std::uint8_t value, int low, int high, int chance)
{
    QRandomGenerator& random = *QRandomGenerator::global();
    if (random.bounded(100) >= chance)
        return value;
    int next = value + (random.bounded(2) == 0 ? -1 : 1);
    if (next < low || next > high)
        next = 2 * value - next;
    return static_cast<std::uint8_t>(next);
}
} // namespace

ReadingDrift::ReadingDrift(std::shared_ptr<SimulatedSensor> sensor, QObject* parent)
    : QObject(parent), sensor_(std::move(sensor))
{
    const SensorState state = sensor_->State();
    temp_ = state.Temp;
    hum_ = state.Hum;
    timer_.setInterval(kStepIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ReadingDrift::Step);
    timer_.start();
}

void ReadingDrift::Step()
{
    Walk(temp_, hum_);
    sensor_->SetReading(temp_, hum_);
}

void ReadingDrift::Walk(std::uint8_t& temp, std::uint8_t& hum)
{
    temp = WalkOne(temp, kTempMin, kTempMax, kTempMoveChance);
    hum = WalkOne(hum, kHumMin, kHumMax, kHumMoveChance);
}
