#include "qt_translations.h"

QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& folder)
{
    // The window speaks Russian whatever the system's locale, so the
    // language is fixed here too.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
