// The application object: the error box's caption and text, exceptions
// that escape a handler while the event loop runs, the program's icon and
// its default font.

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "qt_translations.h"
#include "test_application.h"

namespace {
// Throws from its event handler what the test asks for.
class Thrower : public QObject {
public:
    enum class What { StdException, OtherValue };
    explicit Thrower(What what) : what_(what) { }

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (what_ == What::StdException)
            throw std::runtime_error("Device lock lost");
        throw 42;
    }

private:
    What what_;
};
} // namespace

Q_DECLARE_METATYPE(Thrower::What)

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void errorText_data();
    void errorText();
    void title_data();
    void title();
    void exceptionInAHandlerIsShownAndTheLoopGoesOn_data();
    void exceptionInAHandlerIsShownAndTheLoopGoesOn();
    void iconOffersItsFourSizes();
    void iconPixmapFitsTheSizeAskedFor_data();
    void iconPixmapFitsTheSizeAskedFor();
    void iconIsReadWithoutImageFormatPlugins();
    void defaultFontIsTheWindowsFace();
    void qtsOwnTextsAreRussian_data();
    void qtsOwnTextsAreRussian();
    void stockWidgetsSpeakRussian();
    void withoutTheFileNothingChanges();
};

void ApplicationTest::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << "boom"
                            << "boom.";
    QTest::newRow("full stop") << "ends."
                               << "ends.";
    QTest::newRow("below the full stop") << "x!"
                                         << "x!";
    QTest::newRow("just above it") << "1/2"
                                   << "1/2.";
    QTest::newRow("Cyrillic") << QStringLiteral("Ошибка") << QStringLiteral("Ошибка.");
    QTest::newRow("empty") << QString() << QString();
}

void ApplicationTest::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(Application::ErrorText(message), text);
}

void ApplicationTest::title_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("no extension") << "sotra-monitor"
                                  << "sotra-monitor";
    QTest::newRow("Windows") << "SOTRA-Monitor.EXE"
                             << "Sotra-monitor";
    QTest::newRow("first full stop") << "sotra.monitor.exe"
                                     << "sotra";
}

void ApplicationTest::title()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QCOMPARE(Application::TitleFor(fileName), title);
}

void ApplicationTest::exceptionInAHandlerIsShownAndTheLoopGoesOn_data()
{
    QTest::addColumn<Thrower::What>("what");
    QTest::addColumn<QString>("text");
    QTest::newRow("std::exception") << Thrower::What::StdException << "Device lock lost.";
    QTest::newRow("another value") << Thrower::What::OtherValue << QString();
}

void ApplicationTest::exceptionInAHandlerIsShownAndTheLoopGoesOn()
{
    QFETCH(Thrower::What, what);
    QFETCH(QString, text);

    RecordingApplication& app = TestApp();
    app.ErrorTexts.clear();
    app.ErrorTitles.clear();
    Thrower thrower(what);
    bool ranAfter = false;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QMetaObject::invokeMethod(
        &thrower, [&ranAfter] { ranAfter = true; }, Qt::QueuedConnection);

    QTRY_VERIFY(ranAfter);
    QCOMPARE(app.ErrorTexts, QStringList{text});
    QCOMPARE(app.ErrorTitles, QStringList{app.Title()});
    QCOMPARE(app.Title(), QStringLiteral("window_application_test"));
}

void ApplicationTest::iconOffersItsFourSizes()
{
    const QList<QSize> sizes{{16, 16}, {32, 32}, {48, 48}, {256, 256}};
    QCOMPARE(QApplication::windowIcon().availableSizes(), sizes);
}

void ApplicationTest::iconPixmapFitsTheSizeAskedFor_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("side");
    QTest::newRow("smallest") << 16 << 16;
    QTest::newRow("between: the next larger, scaled down") << 24 << 24;
    QTest::newRow("exact") << 48 << 48;
    QTest::newRow("largest") << 256 << 256;
    QTest::newRow("above the largest: never scaled up") << 512 << 256;
}

void ApplicationTest::iconPixmapFitsTheSizeAskedFor()
{
    QFETCH(int, asked);
    QFETCH(int, side);
    const QIcon icon = QApplication::windowIcon();
    const QPixmap pixmap = icon.pixmap(QSize(asked, asked));
    QCOMPARE(pixmap.size(), QSize(side, side));
    QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(side, side));
}

// Asked to read a file by name alone, Qt's image reader loads every
// image-format plugin to ask whether it reads it; the icon is only ever PNG.
void ApplicationTest::iconIsReadWithoutImageFormatPlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("needs /proc/self/maps");
    for (int side : {16, 32, 48, 256})
        QVERIFY(!QApplication::windowIcon().pixmap(QSize(side, side)).isNull());
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("/imageformats/"), "an image-format plugin was loaded");
}

// Every widget starts in the window's face, so none lays its text out twice
// and no other face is opened.
void ApplicationTest::defaultFontIsTheWindowsFace()
{
    const QFont font = QApplication::font();
    QCOMPARE(font.families(), (QStringList{QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")}));
    QCOMPARE(font.pixelSize(), 11);
}

// The application object loaded Qt's Russian texts from Qt's translations
// folder, where Debian's qt6-translations-l10n puts them.
void ApplicationTest::qtsOwnTextsAreRussian_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("russian");
    QTest::newRow("Cancel button") << "QPlatformTheme"
                                   << "Cancel" << QStringLiteral("Отмена");
    QTest::newRow("copy in a line edit") << "QLineEdit"
                                         << "&Copy" << QStringLiteral("&Копировать");
    QTest::newRow("spin edit step up") << "QAbstractSpinBox"
                                       << "&Step up" << QStringLiteral("Шаг вв&ерх");
    QTest::newRow("spin edit step down") << "QAbstractSpinBox"
                                         << "Step &down" << QStringLiteral("Шаг вн&из");
}

void ApplicationTest::qtsOwnTextsAreRussian()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, russian);
    QVERIFY2(QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")),
        "qtbase_ru.qm is missing: install qt6-translations-l10n");
    QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()), russian);
}

void ApplicationTest::stockWidgetsSpeakRussian()
{
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));

    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
    QVERIFY2(texts.contains(QStringLiteral("&Копировать")), qPrintable(texts.join(QLatin1Char('|'))));
}

void ApplicationTest::withoutTheFileNothingChanges()
{
    const QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QString before = QCoreApplication::translate("QPlatformTheme", "Cancel");

    QCOMPARE(InstallQtTranslations(TestApp(), empty.path()), nullptr);
    QCOMPARE(TestApp().findChildren<QTranslator*>().size(), 1); // the one the application loaded
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), before);
}

SOTRA_WINDOW_TEST_MAIN(ApplicationTest)
#include "application_test.moc"
