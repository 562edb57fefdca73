// Linux: an XDG autostart entry in the user's config folder.

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "login_start.h"

namespace {
// Marks the entries this program wrote; one without it is the user's.
const QString kOwnMark = QStringLiteral("X-Sotra-Monitor-Autostart=true");
// An entry is a dozen lines; a file much larger is not one to read whole.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// An Exec argument quoted as the desktop entry format asks, where needed.
QString ExecArgument(const QString& arg)
{
    static const QString special = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needs = false;
    for (const QChar c : arg)
        needs = needs || special.contains(c);
    QString out;
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    // Backslashes are escaped once more by the key's string rules.
    out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return needs ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

QString ExecLine(const QString& programPath)
{
    return QStringLiteral("Exec=%1 --tray").arg(ExecArgument(programPath));
}

// What the entry starts, not only that there is one: the demo's entry (or
// another copy's) in the same place does not start this program.
bool StartsProgram(const QString& entryText, const QString& programPath)
{
    const QString execLine = ExecLine(programPath);
    const QStringList lines = entryText.split(QLatin1Char('\n'));
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.trimmed() == execLine; });
}
} // namespace

namespace LoginStart {
QString Location()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/autostart/sotra-monitor.desktop");
}

QString EntryText(const QString& programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Sotra Monitor\n"
                          "Name[ru]=Монитор Sotra\n"
                          "Comment=Temperature and humidity from the Sotra Sens sensor, in the tray\n"
                          "Comment[ru]=Температура и влажность датчика Sotra Sens в трее\n"
                          "%1\n"
                          "Icon=sotra-monitor\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
               .arg(ExecLine(programPath)) +
        kOwnMark + QLatin1Char('\n');
}

bool IsOn(const QString& programPath)
{
    QFile entry(Location());
    return entry.open(QIODevice::ReadOnly) && StartsProgram(QString::fromUtf8(entry.read(kMaxEntryBytes)), programPath);
}

QString Set(bool on, const QString& programPath)
{
    const QString path = Location();
    QFile existing(path);
    QString text;
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return QStringLiteral("Не удалось прочитать %1: %2").arg(path, existing.errorString());
        text = QString::fromUtf8(existing.read(kMaxEntryBytes));
        existing.close();
        if (!text.contains(kOwnMark))
            return QStringLiteral("%1 записан не этой программой: оставлен как есть").arg(path);
    }
    if (!on) {
        if (!StartsProgram(text, programPath))
            return QString(); // another program's start, not this one's to take away
        if (existing.exists() && !existing.remove())
            return QStringLiteral("Не удалось удалить %1: %2").arg(path, existing.errorString());
        return QString();
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Не удалось создать папку %1").arg(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(EntryText(programPath).toUtf8()) < 0 || !file.commit())
        return QStringLiteral("Не удалось записать %1: %2").arg(path, file.errorString());
    return QString();
}
} // namespace LoginStart
