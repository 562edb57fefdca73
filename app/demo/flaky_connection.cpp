#include "flaky_connection.h"

#include "simulated_backend.h"
#include "simulated_sensor.h"

FlakyConnection::FlakyConnection(SimulatedBackend& backend, std::shared_ptr<SimulatedSensor> sensor, QObject* parent)
    : QObject(parent), backend_(backend), sensor_(std::move(sensor))
{
    unplugTimer_.setInterval(kUnplugEveryMs);
    connect(&unplugTimer_, &QTimer::timeout, this, &FlakyConnection::Unplug);
    unplugTimer_.start();

    replugTimer_.setSingleShot(true);
    replugTimer_.setInterval(kUnpluggedForMs);
    connect(&replugTimer_, &QTimer::timeout, this, &FlakyConnection::PlugBack);

    failTimer_.setInterval(kFailEveryMs);
    connect(&failTimer_, &QTimer::timeout, this, &FlakyConnection::FailTransfers);
    failTimer_.start();
}

void FlakyConnection::Unplug()
{
    backend_.Unplug(sensor_->Info().Path);
    replugTimer_.start();
}

void FlakyConnection::PlugBack()
{
    backend_.Plug(sensor_);
}

void FlakyConnection::FailTransfers()
{
    sensor_->FailNextTransfers(kFailedTransfers);
}
