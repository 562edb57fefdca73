/*
 * Reads and writes per-sensor names, per-sensor alarm settings and the tray choice in a QSettings
 * the caller passes in. Every sensor key sits under a group built from the percent-encoded id, so
 * Name, Label, Alarms and their setters reach the same place for the same id. Reads allow for hand
 * edits: names are trimmed, and alarm numbers outside their range fall back to AlarmSettings'
 * defaults. The writers store values as given.
 */
#include "sensor_preferences.h"

#include <QByteArray>
#include <QUrl>

namespace {
// A port id may hold characters QSettings reads as group separators.
QString Group(const std::string& sensor)
{
    // Percent-encoding turns '/' into %2F and '\' into %5C, so an id such as "usb/1-2" stays one
    // group, "sensors/usb%2F1-2", and does not nest.
    return QStringLiteral("sensors/") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(sensor)));
}

// Returns fallback when the value is not an integer or lies outside low..high inclusive; for
// example, a temperatureAbove of 150 against 0..99 gives the default.
int Bounded(const QVariant& value, int fallback, int low, int high)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number >= low && number <= high ? number : fallback;
}
} // namespace

namespace SensorPreferences {
QString Name(QSettings& settings, const std::string& sensor)
{
    // Trimmed on read as well, since a hand-edited file may hold extra spaces.
    return settings.value(Group(sensor) + QStringLiteral("/name")).toString().trimmed();
}

void SetName(QSettings& settings, const std::string& sensor, const QString& name)
{
    const QString key = Group(sensor) + QStringLiteral("/name");
    // A blank or whitespace-only name removes the key, so Label falls back to the id.
    if (name.trimmed().isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, name.trimmed());
}

QString Label(QSettings& settings, const std::string& sensor)
{
    const QString name = Name(settings, sensor);
    return name.isEmpty() ? QString::fromStdString(sensor) : name;
}

AlarmSettings Alarms(QSettings& settings, const std::string& sensor)
{
    // The file is the user's to edit: a value out of range falls back to the
    // default rather than arm a nonsense alarm.
    const AlarmSettings d;
    AlarmSettings a;
    // beginGroup makes the keys below relative to it; endGroup must come before returning so that
    // later calls on settings start from the root again.
    settings.beginGroup(Group(sensor) + QStringLiteral("/alarms"));
    a.TempAboveOn = settings.value(QStringLiteral("temperatureAboveOn"), false).toBool();
    a.TempAbove = Bounded(settings.value(QStringLiteral("temperatureAbove")), d.TempAbove, 0, 99);
    a.TempBelowOn = settings.value(QStringLiteral("temperatureBelowOn"), false).toBool();
    a.TempBelow = Bounded(settings.value(QStringLiteral("temperatureBelow")), d.TempBelow, 0, 99);
    a.HumAboveOn = settings.value(QStringLiteral("humidityAboveOn"), false).toBool();
    a.HumAbove = Bounded(settings.value(QStringLiteral("humidityAbove")), d.HumAbove, 0, 100);
    a.HumBelowOn = settings.value(QStringLiteral("humidityBelowOn"), false).toBool();
    a.HumBelow = Bounded(settings.value(QStringLiteral("humidityBelow")), d.HumBelow, 0, 100);
    // The delay may be 0 up to a day. The lost-readings time must be at least 5 seconds. The
    // output check runs from 1 minute up to a day.
    a.DelayS = Bounded(settings.value(QStringLiteral("delaySeconds")), d.DelayS, 0, 24 * 3600);
    a.LostOn = settings.value(QStringLiteral("lostOn"), false).toBool();
    a.LostAfterS = Bounded(settings.value(QStringLiteral("lostAfterSeconds")), d.LostAfterS, 5, 24 * 3600);
    a.OutputOn = settings.value(QStringLiteral("outputOn"), false).toBool();
    a.OutputAfterMin = Bounded(settings.value(QStringLiteral("outputAfterMinutes")), d.OutputAfterMin, 1, 24 * 60);
    settings.endGroup();
    return a;
}

// Writes every field without range checks; Alarms bounds them when they are read back.
void SetAlarms(QSettings& settings, const std::string& sensor, const AlarmSettings& a)
{
    settings.beginGroup(Group(sensor) + QStringLiteral("/alarms"));
    settings.setValue(QStringLiteral("temperatureAboveOn"), a.TempAboveOn);
    settings.setValue(QStringLiteral("temperatureAbove"), a.TempAbove);
    settings.setValue(QStringLiteral("temperatureBelowOn"), a.TempBelowOn);
    settings.setValue(QStringLiteral("temperatureBelow"), a.TempBelow);
    settings.setValue(QStringLiteral("humidityAboveOn"), a.HumAboveOn);
    settings.setValue(QStringLiteral("humidityAbove"), a.HumAbove);
    settings.setValue(QStringLiteral("humidityBelowOn"), a.HumBelowOn);
    settings.setValue(QStringLiteral("humidityBelow"), a.HumBelow);
    settings.setValue(QStringLiteral("delaySeconds"), a.DelayS);
    settings.setValue(QStringLiteral("lostOn"), a.LostOn);
    settings.setValue(QStringLiteral("lostAfterSeconds"), a.LostAfterS);
    settings.setValue(QStringLiteral("outputOn"), a.OutputOn);
    settings.setValue(QStringLiteral("outputAfterMinutes"), a.OutputAfterMin);
    settings.endGroup();
}

bool KeepInTray(QSettings& settings)
{
    // A missing key means off.
    return settings.value(QStringLiteral("tray/keepRunning"), false).toBool();
}

void SetKeepInTray(QSettings& settings, bool keep)
{
    settings.setValue(QStringLiteral("tray/keepRunning"), keep);
}
} // namespace SensorPreferences
