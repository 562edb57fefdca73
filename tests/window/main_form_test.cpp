// The main window as laid out: controls, captions, fonts, colours, initial
// values, tab order; its show and close paths and the site label.

#include <QDesktopServices>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

#include "form_rig.h"
#include "test_application.h"

namespace {
// Catches the URLs that QDesktopServices would open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> Urls;

public slots:
    void open(const QUrl& url) { Urls << url; }
};

// A window whose link cannot be made.
class LinklessForm : public TMainForm {
protected:
    std::unique_ptr<MJvUSB> MakeLink() override { throw std::runtime_error("No HID access"); }
};

QWidget* Control(TMainForm& form, const QString& name)
{
    return form.findChild<QWidget*>(name);
}

QWidget* SpinEditOf(QWidget* widget)
{
    while (widget && !qobject_cast<SpinEdit*>(widget) && !qobject_cast<MouseUpCheckBox*>(widget))
        widget = widget->parentWidget();
    return widget;
}
} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void controlIsPlaced_data();
    void controlIsPlaced();
    void captionFontAndColour_data();
    void captionFontAndColour();
    void startsWithTheDescriptionsValues();
    void windowIsFixedAndTicksEverySecond();
    void tabOrderFollowsTheSettings();
    void siteLabelOpensTheDevelopersSite();
    void showMakesTheLinkAndCentresTheWindow();
    void closeReleasesTheLink_data();
    void closeReleasesTheLink();
    void failedLinkLeavesTheWindowWithoutOne();
    void missingHistoryModuleIsSaidAndTheFormGoesOn();
};

void MainFormTest::controlIsPlaced_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // labels: only the top-left counts
    QTest::addColumn<bool>("tabStop");

    const auto row = [](const char* name, const char* className, const char* parent, QRect geometry, bool tabStop) {
        QTest::newRow(name) << name << className << parent << geometry << tabStop;
    };
    row("Label1", "QLabel", "MainForm", {24, 13, 82, 13}, false);
    row("TempDisp", "SegmentDisplay", "MainForm", {24, 32, 85, 60}, false);
    row("Label2", "QLabel", "MainForm", {114, 22, 47, 57}, false);
    row("Label3", "QLabel", "MainForm", {24, 109, 71, 13}, false);
    row("HumDisp", "SegmentDisplay", "MainForm", {24, 128, 85, 60}, false);
    row("Label4", "QLabel", "MainForm", {117, 119, 35, 57}, false);
    row("LevelOutLED", "StatusLed", "MainForm", {24, 201, 17, 17}, false);
    row("Label5", "QLabel", "MainForm", {47, 205, 74, 13}, false);
    row("SiteLabel", "QLabel", "MainForm", {100, 226, 178, 13}, false);
    row("SettingsGB", "QGroupBox", "MainForm", {167, 8, 210, 216}, false);
    row("ToffsEdit", "SpinEdit", "SettingsGB", {11, 14, 46, 21}, true);
    row("Label6", "QLabel", "SettingsGB", {63, 17, 116, 13}, false);
    row("DispTimeEdit", "SpinEdit", "SettingsGB", {11, 41, 46, 21}, true);
    row("Label7", "QLabel", "SettingsGB", {63, 44, 125, 13}, false);
    row("GroupBox2", "QGroupBox", "SettingsGB", {3, 68, 204, 144}, false);
    row("Label8", "QLabel", "GroupBox2", {55, 15, 70, 13}, false);
    row("Label9", "QLabel", "GroupBox2", {8, 27, 76, 13}, false);
    row("Label10", "QLabel", "GroupBox2", {104, 27, 84, 13}, false);
    row("TonEdit", "SpinEdit", "GroupBox2", {16, 45, 46, 21}, true);
    row("ToffEdit", "SpinEdit", "GroupBox2", {120, 45, 46, 21}, true);
    row("Label13", "QLabel", "GroupBox2", {55, 71, 68, 13}, false);
    row("Label11", "QLabel", "GroupBox2", {8, 83, 75, 13}, false);
    row("Label12", "QLabel", "GroupBox2", {104, 83, 83, 13}, false);
    row("HonEdit", "SpinEdit", "GroupBox2", {16, 101, 46, 21}, true);
    row("HoffEdit", "SpinEdit", "GroupBox2", {120, 101, 46, 21}, true);
    row("ActLevelCB", "MouseUpCheckBox", "GroupBox2", {6, 124, 190, 17}, true);
}

void MainFormTest::controlIsPlaced()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(bool, tabStop);

    TMainForm form;
    QWidget* control = Control(form, name);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QCOMPARE(control->parentWidget()->objectName(), parentName);
    QCOMPARE((control->focusPolicy() & Qt::TabFocus) != 0, tabStop);

    if (auto* label = qobject_cast<QLabel*>(control)) {
        // Labels size themselves to their captions from their top-left.
        QCOMPARE(label->pos(), geometry.topLeft());
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
            qPrintable(QStringLiteral("caption clipped: %1 px wide").arg(label->width())));
        QVERIFY(label->fontMetrics().height() <= label->contentsRect().height());
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
}

void MainFormTest::captionFontAndColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour"); // invalid: the window's text colour

    const QStringList sans{QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")};
    const QStringList narrow{QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")};
    const QColor plain;
    const auto row = [](const char* name, const QString& caption, const QStringList& families, int pixelSize, bool bold,
                         const QColor& colour) {
        QTest::newRow(name) << name << caption << families << pixelSize << bold << colour;
    };
    row("Label1", QStringLiteral("ТЕМПЕРАТУРА"), sans, 11, true, plain);
    row("Label2", QStringLiteral("°С"), narrow, 48, true, QColor(255, 0, 0));
    row("Label3", QStringLiteral("ВЛАЖНОСТЬ"), sans, 11, true, plain);
    row("Label4", QStringLiteral("%"), narrow, 48, true, QColor(0, 128, 0));
    row("Label5", QStringLiteral("LEVEL выход"), sans, 11, true, plain);
    row("SiteLabel", QStringLiteral("Сайт разработчика: morvena.ru"), sans, 11, true, QColor(0, 0, 128));
    row("Label6", QStringLiteral("Смещение темп-ры, °С"), sans, 11, false, plain);
    row("Label7", QStringLiteral("Время отображения, сек"), sans, 11, false, plain);
    row("Label8", QStringLiteral("Температура:"), sans, 11, false, plain);
    row("Label9", QStringLiteral("Включение, °С"), sans, 11, false, plain);
    row("Label10", QStringLiteral("Выключение, °С"), sans, 11, false, plain);
    row("Label11", QStringLiteral("Включение, %"), sans, 11, false, plain);
    row("Label12", QStringLiteral("Выключение, %"), sans, 11, false, plain);
    row("Label13", QStringLiteral("и Влажность:"), sans, 11, false, plain);
    row("SettingsGB", QStringLiteral("Настройка"), sans, 11, false, plain);
    row("GroupBox2", QStringLiteral("Выход LEVEL"), sans, 11, false, plain);
    row("ActLevelCB", QStringLiteral("Активный -> высокий уровень"), sans, 11, false, plain);
}

void MainFormTest::captionFontAndColour()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QStringList, families);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);

    TMainForm form;
    QWidget* control = Control(form, name);
    QVERIFY(control);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control))
        text = label->text();
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        text = box->title();
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        text = check->text();
    QCOMPARE(text, caption);

    const QFont font = control->font();
    QCOMPARE(font.families(), families);
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.bold(), bold);
    // Whichever family this system has, it is one of ours.
    QVERIFY2(families.contains(QFontInfo(font).family()), qPrintable(QFontInfo(font).family()));

    const QColor expected = colour.isValid() ? colour : form.palette().color(QPalette::WindowText);
    QCOMPARE(control->palette().color(QPalette::WindowText), expected);
}

void MainFormTest::startsWithTheDescriptionsValues()
{
    TMainForm form;
    QCOMPARE(form.TempDisp->text(), QStringLiteral("--"));
    QCOMPARE(form.HumDisp->text(), QStringLiteral("--"));
    QCOMPARE(form.TempDisp->segmentLitColor(), QColor(255, 0, 0));
    QCOMPARE(form.HumDisp->segmentLitColor(), QColor(0, 128, 0));
    QCOMPARE(form.TempDisp->segmentUnlitColor(), QColor(255, 251, 240));
    QCOMPARE(form.HumDisp->segmentUnlitColor(), QColor(255, 251, 240));
    QCOMPARE(form.LevelOutLED->status(), false);
    QCOMPARE(form.LevelOutLED->colorOn(), QColor(0, 255, 0));
    QCOMPARE(form.LevelOutLED->colorOff(), QColor(160, 160, 164));
    QVERIFY(form.ActLevelCB->isChecked());
    QVERIFY(form.SettingsGB->isEnabled());
    QCOMPARE(form.UsbLink(), nullptr);
    QVERIFY(!form.SettingsDirty);
    QVERIFY(!form.InTimer);

    struct Edit {
        SpinEdit* Control;
        double Min, Max, Value;
    };
    for (const Edit& edit :
        {Edit{form.ToffsEdit, -5, 5, 0}, Edit{form.DispTimeEdit, 1, 10, 5}, Edit{form.TonEdit, 0, 50, 10},
            Edit{form.ToffEdit, 0, 50, 50}, Edit{form.HonEdit, 0, 99, 10}, Edit{form.HoffEdit, 0, 99, 90}}) {
        QCOMPARE(edit.Control->minValue(), edit.Min);
        QCOMPARE(edit.Control->maxValue(), edit.Max);
        QCOMPARE(edit.Control->value(), edit.Value);
    }

    QVERIFY(form.SiteLabel->font().underline());
    QCOMPARE(form.SiteLabel->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!form.SiteLabel->autoFillBackground());
}

void MainFormTest::windowIsFixedAndTicksEverySecond()
{
    TMainForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Sotra Monitor"));
    QCOMPARE(form.minimumSize(), QSize(383, 246));
    QCOMPARE(form.maximumSize(), QSize(383, 246));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!form.windowIcon().isNull());
    QVERIFY(!QApplication::windowIcon().availableSizes().isEmpty());

    QCOMPARE(form.MainTimer->interval(), 1000);
    QVERIFY(form.MainTimer->isActive());
}

void MainFormTest::tabOrderFollowsTheSettings()
{
    FormRig rig;
    TMainForm& form = *rig.Form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    const QList<QWidget*> expected{form.ToffsEdit, form.DispTimeEdit, form.ActLevelCB, form.TonEdit, form.ToffEdit,
        form.HonEdit, form.HoffEdit, form.ToffsEdit};
    form.ToffsEdit->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(SpinEditOf(QApplication::focusWidget()), static_cast<QWidget*>(form.ToffsEdit));
    for (int k = 1; k < expected.size(); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(SpinEditOf(QApplication::focusWidget())->objectName(), expected[k]->objectName());
    }
}

void MainFormTest::siteLabelOpensTheDevelopersSite()
{
    TMainForm form;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::mouseClick(form.SiteLabel, Qt::RightButton); // not a click
    QTest::mouseClick(form.SiteLabel, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(catcher.Urls, QList<QUrl>{QUrl(QStringLiteral("https://morvena.ru"))});
    QCOMPARE(QString::fromLatin1(TMainForm::DeveloperSiteAddress), QStringLiteral("https://morvena.ru"));
}

void MainFormTest::showMakesTheLinkAndCentresTheWindow()
{
    FormRig rig;
    TMainForm& form = *rig.Form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.UsbLink());
    MJvUSB* link = form.UsbLink();
    form.hide();
    form.show(); // shown again: still the one link
    QCOMPARE(form.UsbLink(), link);

    const QPoint centre = form.screen()->availableGeometry().center();
    QVERIFY2((form.frameGeometry().center() - centre).manhattanLength() <= 2,
        qPrintable(QStringLiteral("window at %1,%2").arg(form.x()).arg(form.y())));
}

void MainFormTest::closeReleasesTheLink_data()
{
    QTest::addColumn<bool>("withLink");
    QTest::addColumn<bool>("withSensor");
    QTest::newRow("sensor held") << true << true;
    QTest::newRow("link, no sensor") << true << false;
    QTest::newRow("no link") << false << false;
}

void MainFormTest::closeReleasesTheLink()
{
    QFETCH(bool, withLink);
    QFETCH(bool, withSensor);

    FormRig rig;
    if (withLink)
        rig.Form->FormShow();
    if (withSensor)
        QVERIFY(rig.PlugAndWaitHeld());

    rig.Form->close();
    QCOMPARE(rig.Form->UsbLink(), nullptr);
    QCOMPARE(rig.Log.Count("Device Sotra Sens disconnected"), withSensor ? 1 : 0);
    // Disconnect's pause, then the one of the link's own Disconnect as it is
    // destroyed.
    QCOMPARE(rig.Timing.UiPauses.load(), withLink ? 2 : 0);

    rig.Form->FormClose(); // a second close finds no link
    QCOMPARE(rig.Form->UsbLink(), nullptr);
    QCOMPARE(rig.Timing.UiPauses.load(), withLink ? 2 : 0);
}

void MainFormTest::failedLinkLeavesTheWindowWithoutOne()
{
    TestApp().ErrorTexts.clear();
    FormRig rig;
    LinklessForm form;
    form.MainTimer->stop();
    form.show();

    QCOMPARE(TestApp().ErrorTexts, QStringList{QStringLiteral("No HID access.")});
    QVERIFY(form.isVisible());
    QCOMPARE(form.UsbLink(), nullptr);
    form.TempDisp->setText(QStringLiteral("21"));
    form.MainTimerTimer();
    QCOMPARE(form.TempDisp->text(), QStringLiteral("--"));
    QCOMPARE(form.HumDisp->text(), QStringLiteral("--"));
    QVERIFY(!form.SettingsGB->isEnabled());
    form.close();
}

void MainFormTest::missingHistoryModuleIsSaidAndTheFormGoesOn()
{
    // This test links no history window, so the form looks for the module,
    // here a file that is not there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("sotra-monitor-history-missing"));
    const QByteArray before = qgetenv("SOTRA_HISTORY_MODULE");
    const bool hadBefore = qEnvironmentVariableIsSet("SOTRA_HISTORY_MODULE");
    qputenv("SOTRA_HISTORY_MODULE", QFile::encodeName(missing));
    const auto restore = qScopeGuard([&] {
        if (hadBefore)
            qputenv("SOTRA_HISTORY_MODULE", before);
        else
            qunsetenv("SOTRA_HISTORY_MODULE");
    });

    FormRig rig;
    TMainForm form;
    form.MainTimer->stop();
    if (form.TempDisp->actions().isEmpty())
        QSKIP("built without the history chart");
    form.show();
    LogCapture log;

    QCOMPARE(form.ShowHistory(), nullptr);
    QCOMPARE(form.OpenHistoryWindow(), nullptr);
    const QString prefix = QStringLiteral("История недоступна: ");
    for (QWidget* display : {static_cast<QWidget*>(form.TempDisp), static_cast<QWidget*>(form.HumDisp)}) {
        QCOMPARE(display->actions().size(), 1);
        const QAction* entry = display->actions().constFirst();
        QVERIFY2(entry->text().startsWith(prefix), qPrintable(entry->text()));
        QVERIFY2(entry->text().contains(QStringLiteral("sotra-monitor-history-missing")), qPrintable(entry->text()));
        QVERIFY(!entry->isEnabled());
    }
    const auto saidUnavailable = [&log, &prefix] {
        std::vector<LogLine> said;
        for (const LogLine& line : log.Lines(LogSource::Window))
            if (QString::fromStdString(line.Text).startsWith(prefix))
                said.push_back(line);
        return said;
    };
    const std::vector<LogLine> said = saidUnavailable();
    QCOMPARE(said.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(said.front().Text).contains(QStringLiteral("sotra-monitor-history-missing")),
        said.front().Text.c_str());
    QCOMPARE(said.front().Level, kLogError);

    // The form goes on: it ticks, and asking again says it again.
    form.MainTimerTimer();
    QVERIFY(form.isVisible());
    QCOMPARE(form.ShowHistory(), nullptr);
    QCOMPARE(saidUnavailable().size(), std::size_t{2});
    form.close();
}

SOTRA_WINDOW_TEST_MAIN(MainFormTest)
#include "main_form_test.moc"
