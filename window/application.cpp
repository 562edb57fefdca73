#include "application.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include "qt_translations.h"

// The icons live in the sotra_window library; a static library's resources
// are registered by hand, from the global namespace.
static void RegisterResources()
{
    Q_INIT_RESOURCE(resources);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    RegisterResources();
    InstallQtTranslations(*this);
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/sotra-monitor-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

void Application::ShowCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(&error);
    } catch (...) {
        ShowException(nullptr);
    }
}

void Application::ShowException(const std::exception* error)
{
    const QString message = error ? QString::fromUtf8(error->what()) : QString();
    PresentError(Title(), ErrorText(message));
}

QString Application::TitleFor(const QString& executableFileName)
{
    QString title = executableFileName.section(QLatin1Char('.'), 0, 0);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString Application::Title() const
{
    return TitleFor(QFileInfo(applicationFilePath()).fileName());
}

QString Application::ErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void Application::PresentError(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
}
