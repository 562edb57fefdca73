#include "application.h"

#include <map>
#include <utility>

#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include "platform_start.h"
#include "qt_translations.h"

// The icons live in the sotra_window library; a static library's resources
// are registered by hand, from the global namespace.
static void RegisterResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {
// The program's icon: one PNG per size, each read when it is first asked
// for. QIcon::addFile would read every size at start-up, and Qt's image
// reader, given a file name alone, loads every image-format plugin (gif, ico,
// jpeg) to ask each whether it reads the file; these are read as PNG only.
class PngIconEngine : public QIconEngine {
public:
    explicit PngIconEngine(std::map<int, QString> files) : files_(std::move(files)) { }

    QIconEngine* clone() const override { return new PngIconEngine(*this); }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        QList<QSize> sizes;
        for (const auto& [side, file] : files_)
            sizes << QSize(side, side);
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        const int side = FittingSide(size);
        return side > 0 ? QSize(side, side).scaled(size, Qt::KeepAspectRatio).boundedTo(QSize(side, side)) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override
    {
        const int side = FittingSide(size);
        if (side <= 0)
            return {};
        QPixmap& read = read_[side];
        if (read.isNull()) {
            QImageReader reader(files_.at(side), "png");
            reader.setAutoDetectImageFormat(false);
            read = QPixmap::fromImage(reader.read());
        }
        QPixmap shown = read;
        if (shown.width() > size.width() || shown.height() > size.height())
            shown = shown.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QApplication::palette();
                shown = app->style()->generatedIconPixmap(mode, shown, &option);
            }
        }
        return shown;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap shown = pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state);
        painter->drawPixmap(rect, shown);
    }

private:
    // The smallest size at least as large as asked for, else the largest.
    int FittingSide(const QSize& size) const
    {
        if (files_.empty())
            return 0;
        const auto fitting = files_.lower_bound(qMax(size.width(), size.height()));
        return fitting != files_.end() ? fitting->first : files_.rbegin()->first;
    }

    std::map<int, QString> files_;
    std::map<int, QPixmap> read_;
};
} // namespace

// Watched from before QApplication's constructor starts the platform: where
// none starts, the program says so and ends with status 1 instead of Qt's
// abort().
Application::Application(int& argc, char** argv) : QApplication(WatchPlatformStart(argc, argv), argv)
{
    EndPlatformStartWatch();
    RegisterResources();
    InstallQtTranslations(*this);
    // QSettings (the sensors' names, the alarms, the tray) and the data
    // folder (the history) need the organisation: ~/.config/morvena/ and
    // ~/.local/share/morvena/, a file or folder per program (the demo's
    // apart). The programs name themselves before they make the application.
    if (organizationName().isEmpty())
        setOrganizationName(QStringLiteral("morvena"));
    std::map<int, QString> files;
    for (int side : {16, 32, 48, 256})
        files[side] = QStringLiteral(":/icons/sotra-monitor-%1.png").arg(side);
    setWindowIcon(QIcon(new PngIconEngine(std::move(files))));
    // The window's face and size (the main window sets them on itself too)
    // for every widget from the start: widgets made before the window's
    // font is applied then lay their text out once, and no face the window
    // does not show is opened.
    QFont face = font();
    face.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    face.setPixelSize(11);
    setFont(face);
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
