/*
 * Finds the history window's factory. A factory linked into the program wins. Otherwise each
 * candidate library file is tried in order, and the first one that loads and exports the factory
 * symbol is used. The loader's message from each failed candidate is collected, and all of them
 * are returned together as the error.
 */
#include "history_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {

QStringList ModuleCandidates()
{
    // When this is set, it replaces every other candidate.
    const QString named = qEnvironmentVariable("SOTRA_HISTORY_MODULE");
    if (!named.isEmpty())
        return {named};
    // completeBaseName drops only the last suffix, so "monitor.exe" gives "monitor" and the
    // candidate "monitor-history", to which QLibrary adds the platform's library suffix.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QDir beside(QCoreApplication::applicationDirPath());
    const QString name = program + QStringLiteral("-history");
    QStringList candidates{beside.filePath(name)};
#ifdef SOTRA_HISTORY_MODULE_DIR
    // Relative to the program's folder, so a relocated install finds it too.
    candidates << QDir::cleanPath(beside.filePath(QStringLiteral(SOTRA_HISTORY_MODULE_DIR) + QLatin1Char('/') + name));
#endif
    return candidates;
}

} // namespace

HistoryModuleLoad LoadHistoryModule()
{
    if (const HistoryViewFactory linked = LinkedHistoryViewFactory())
        return {linked, {}};
    QStringList errors;
    for (const QString& candidate : ModuleCandidates()) {
        // Never unloaded: its windows and their types outlive any one call.
        QLibrary module(candidate);
        // A file that cannot be loaded is noted and the next one is tried.
        if (!module.load()) {
            errors << module.errorString();
            continue;
        }
        // A library that loads but lacks the symbol stays loaded; its error is kept.
        if (auto factory = reinterpret_cast<HistoryViewFactory>(module.resolve(kHistoryViewFactorySymbol)))
            return {factory, {}};
        errors << module.errorString();
    }
    // There is always at least one candidate, so a failure always carries at least one reason.
    return {nullptr, errors.join(QStringLiteral("; "))};
}
