// Windows: the Run key of the current user.

#include <QDir>
#include <QSettings>

#include "login_start.h"

namespace {
const QString kValueName = QStringLiteral("Sotra Monitor");

QString& RunKey()
{
    static QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    return key;
}
} // namespace

namespace LoginStart {
void UseRunKey(const QString& key)
{
    RunKey() = key;
}

QString Location()
{
    return RunKey() + QLatin1Char('\\') + kValueName;
}

QString EntryText(const QString& programPath)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QStringLiteral("\" --tray");
}

bool IsOn(const QString& programPath)
{
    // What the value starts, not only that there is one: the demo's (or
    // another copy's) under the same name does not start this program.
    QSettings run(RunKey(), QSettings::NativeFormat);
    return run.value(kValueName).toString().compare(EntryText(programPath), Qt::CaseInsensitive) == 0;
}

QString Set(bool on, const QString& programPath)
{
    if (!on && !IsOn(programPath))
        return QString(); // another program's start, not this one's to take away
    QSettings run(RunKey(), QSettings::NativeFormat);
    if (on)
        run.setValue(kValueName, EntryText(programPath));
    else
        run.remove(kValueName);
    run.sync();
    if (run.status() != QSettings::NoError)
        return QStringLiteral("Не удалось изменить ключ %1").arg(RunKey());
    return QString();
}
} // namespace LoginStart
