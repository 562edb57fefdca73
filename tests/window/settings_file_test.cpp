// The settings file from the window: saved from what the sensor reported,
// loaded onto it only after the old → new dialog, and then sent as exactly
// one settings command at the next tick; every refusal sends nothing. And
// the next switch of the LEVEL output in the displays' tooltip.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <string>
#include <vector>

#include "auto_lock.h"
#include "file_folder.h"
#include "form_rig.h"
#include "monitor_core.h"
#include "settings.h"
#include "settings_file.h"
#include "settings_file_actions.h"
#include "settings_file_dialog.h"
#include "status_report.h"
#include "test_application.h"
#include "time_units.h"

namespace {
constexpr std::int64_t kNowMs = 1'767'268'800'000; // 2026-01-01 12:00 UTC

// A distinct value in every field, none the simulated sensor starts with.
constexpr Settings kInFile{-3, 7, 28, 24, 61, 57, false};

std::vector<std::uint8_t> Bytes(const sBaseCmd& record)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < sizeof(sBaseCmd); ++k)
        bytes.push_back(record[k]);
    return bytes;
}

bool WriteFile(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// The rig held, a reading shown, the worker kept out so the queue shows
// what the ticks put there; the user's side recorded.
struct Held {
    Held()
    {
        rig.Form->FormShow();
        held = rig.PlugAndWaitHeld();
        rig.Form->TempDisp->setText(QStringLiteral("22"));
        rig.Form->HumDisp->setText(QStringLiteral("45"));
        rig.Form->HistoryClock = [] { return kNowMs; };
        // The sensor counts as read once the core has a reading of it.
        rig.Form->Monitor().Reading("usb-1-1.4", TimedReading{kNowMs, ReportFields{45, 22}});
        SettingsFileActions& files = rig.Form->SettingsFiles();
        files.OpenPath = [this](QWidget*, const QString& folder) {
            openedIn = folder;
            return path;
        };
        files.SavePath = [this](QWidget*, const QString& name) {
            suggested = name;
            return path;
        };
        files.Confirm = [this](SettingsFileDialog& dialog) {
            ++dialogs;
            warning = dialog.Warning()->isVisibleTo(&dialog) ? dialog.Warning()->text() : QString();
            for (int row = 0; row < dialog.Table()->rowCount(); ++row)
                shown << dialog.Table()->item(row, 0)->text() + QStringLiteral(" → ") +
                        dialog.Table()->item(row, 1)->text();
            return confirm;
        };
        files.Tell = [this](QWidget*, const QString&, const QString& text) { told << text; };
    }

    std::vector<sBaseCmd> CommandsOfNextTick()
    {
        MAutoLock holdWorker(rig.Link()->DeviceLock());
        rig.Link()->OutQueue().Clear();
        rig.Link()->InQueue().Clear();
        rig.Form->MainTimerTimer();
        return rig.PendingCommands();
    }

    FormRig rig;
    bool held = false;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("settings.json"));
    QString suggested;
    QString openedIn;
    bool confirm = true;
    int dialogs = 0;
    QString warning;
    QStringList shown;
    QStringList told;
};
} // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT

private slots:
    void loadedAndConfirmedIsSentOnce();
    void refusedOrCancelledSendsNothing_data();
    void refusedOrCancelledSendsNothing();
    void savedFileReadsBack();
    void saveFailureIsTold();
    void dialogsOpenInTheLastFolder();
    void suggestedNameIsOneWindowsTakes();
    void warningShowsTheSensorAsItIs();
    void comparisonShowsEveryRowWhole_data();
    void comparisonShowsEveryRowWhole();
    void tooltipSaysWhenTheOutputSwitches();
};

void SettingsFileTest::loadedAndConfirmedIsSentOnce()
{
    Held h;
    QVERIFY(h.held);
    QVERIFY(WriteFile(h.path, SettingsFileText({"usb-9-9", kNowMs - kMsPerDay, kInFile})));

    h.rig.Form->LoadSettingsFile();
    QCOMPARE(h.dialogs, 1);
    QVERIFY(h.told.isEmpty());
    // Another sensor's file: said, and loaded once confirmed.
    QVERIFY(h.warning.contains(QStringLiteral("usb-9-9")));
    QCOMPARE(h.shown.size(), 7);
    QCOMPARE(h.shown[0], QStringLiteral("0 → -3"));
    QCOMPARE(h.shown[6], QStringLiteral("высокий → низкий"));

    const std::vector<sBaseCmd> commands = h.CommandsOfNextTick();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(Bytes(commands[0]), Bytes(EncodeSettingsCommand(kInFile)));
    QVERIFY(!h.rig.Form->SettingsDirty);
}

void SettingsFileTest::refusedOrCancelledSendsNothing_data()
{
    QTest::addColumn<QByteArray>("text"); // the file; empty: none chosen
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("told"); // a part of what the user is told; empty: nothing

    const std::string good = SettingsFileText({"", kNowMs, kInFile});
    std::string outOfRange = good;
    outOfRange.replace(outOfRange.find("\"hon_pct\": 61"), 13, "\"hon_pct\": 100");
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n") << true << QStringLiteral("не является JSON");
    QTest::newRow("out of range") << QByteArray::fromStdString(outOfRange) << true
                                  << QStringLiteral("\"hon_pct\" = 100");
    QTest::newRow("no file chosen") << QByteArray() << true << QString();
    QTest::newRow("the user cancels") << QByteArray::fromStdString(good) << false << QString();
}

void SettingsFileTest::refusedOrCancelledSendsNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, confirm);
    QFETCH(QString, told);

    Held h;
    QVERIFY(h.held);
    h.confirm = confirm;
    if (text.isEmpty())
        h.path.clear();
    else
        QVERIFY(WriteFile(h.path, text.toStdString()));

    h.rig.Form->LoadSettingsFile();
    if (told.isEmpty()) {
        QVERIFY(h.told.isEmpty());
    } else {
        QCOMPARE(h.told.size(), 1);
        QVERIFY2(h.told[0].contains(told), qPrintable(h.told[0]));
        QCOMPARE(h.dialogs, 0);
    }
    QVERIFY(!h.rig.Form->SettingsDirty);
    const std::vector<sBaseCmd> commands = h.CommandsOfNextTick();
    QCOMPARE(commands.size(), std::size_t{1});
    QCOMPARE(Bytes(commands[0]), Bytes(MakeStatusRequest()));
}

void SettingsFileTest::savedFileReadsBack()
{
    Held h;
    QVERIFY(h.held);
    h.rig.Form->TonEdit->setValue(33);
    h.rig.Form->SaveSettingsFile();
    QVERIFY(h.told.isEmpty());
    QVERIFY(QFileInfo(h.suggested).fileName().startsWith(QStringLiteral("sotra-settings-")));

    QFile file(h.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const SettingsFileRead read =
        ReadSettingsFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QVERIFY2(read.File.has_value(), read.Error.c_str());
    QCOMPARE(read.File->SavedMs, kNowMs);
    QVERIFY(!read.File->Sensor.empty());
    QCOMPARE(int(read.File->Kept.Ton), 33);
    QCOMPARE(int(read.File->Kept.Hoff), int(h.rig.Form->HoffEdit->value()));
}

void SettingsFileTest::saveFailureIsTold()
{
    Held h;
    QVERIFY(h.held);
    h.path = h.dir.filePath(QStringLiteral("no-such-folder/settings.json"));
    h.rig.Form->SaveSettingsFile();
    QCOMPARE(h.told.size(), 1);
    QVERIFY2(h.told[0].contains(QStringLiteral("не сохранены")), qPrintable(h.told[0]));
}

void SettingsFileTest::dialogsOpenInTheLastFolder()
{
    // Started from somewhere else than where the user keeps files.
    QTemporaryDir working;
    QTemporaryDir kept;
    QVERIFY(working.isValid() && kept.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    QSettings().remove(QStringLiteral("files"));

    Held h;
    QVERIFY(h.held);
    h.path.clear();
    h.rig.Form->SaveSettingsFile();
    QSettings settings;
    const QString first = QFileInfo(h.suggested).absolutePath();
    QCOMPARE(first, FileFolder::Start(settings));
    QVERIFY2(first != QDir::currentPath(), qPrintable(first));

    // A file saved: the next dialogs, save and open alike, start beside it.
    h.path = kept.filePath(QStringLiteral("replacement.json"));
    h.rig.Form->SaveSettingsFile();
    QVERIFY(h.told.isEmpty());
    QVERIFY(QFileInfo::exists(h.path));
    h.path.clear();
    h.rig.Form->LoadSettingsFile();
    QCOMPARE(h.openedIn, kept.path());
    h.rig.Form->SaveSettingsFile();
    QCOMPARE(QFileInfo(h.suggested).absolutePath(), kept.path());
}

void SettingsFileTest::suggestedNameIsOneWindowsTakes()
{
    QString suggested;
    SettingsFileActions files;
    files.SavePath = [&suggested](QWidget*, const QString& name) {
        suggested = name;
        return QString();
    };
    QVERIFY(!files.Save(nullptr, kInFile, "1-1.4:1.0", kNowMs));
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("sotra-settings-1-1.4_1.0.json"));
}

void SettingsFileTest::warningShowsTheSensorAsItIs()
{
    Held h;
    QVERIFY(h.held);
    h.rig.Form->SaveSettingsFile();
    QFile saved(h.path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();
    const SettingsFileRead own =
        ReadSettingsFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QVERIFY(own.File.has_value());
    const std::string sensor = own.File->Sensor;

    // This sensor's id and a NUL: another sensor, whose name would show as
    // this one's.
    QVERIFY(WriteFile(h.path, SettingsFileText({sensor + std::string(1, '\0') + "x", kNowMs, kInFile})));
    h.rig.Form->LoadSettingsFile();
    QCOMPARE(h.dialogs, 1);
    QVERIFY2(h.warning.contains(QString::fromStdString(sensor) + QStringLiteral("\\0x")), qPrintable(h.warning));
    QVERIFY(!h.warning.contains(QChar(0)));
}

void SettingsFileTest::comparisonShowsEveryRowWhole_data()
{
    QTest::addColumn<int>("pixels"); // the font's size
    QTest::newRow("the window's font") << 11;
    QTest::newRow("a larger font") << 16;
}

void SettingsFileTest::comparisonShowsEveryRowWhole()
{
    QFETCH(int, pixels);
    const Settings now{-2, 6, 27, 19, 76, 41, true};
    const Settings loaded{3, 9, 31, 24, 68, 52, false};
    // As a desktop with a larger font would have it.
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    QFont font = before;
    font.setPixelSize(pixels);
    QApplication::setFont(font);
    SettingsFileDialog dialog(now, loaded, QStringLiteral("sotra-settings-usb-3-1.2.json"),
        QStringLiteral("Настройки сохранены с другого датчика (\"usb-1-4\"), а загружаются на \"usb-3-1.2\". "
                       "Загрузить их на этот датчик?"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = dialog.Table();
    QCOMPARE(table->rowCount(), 7);
    const QRect viewport = table->viewport()->rect();
    // The item's text margin on either side, as Qt's item delegate keeps it.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QModelIndex cell = table->model()->index(row, column);
            const QRect place = table->visualRect(cell);
            QVERIFY2(viewport.contains(place),
                qPrintable(QStringLiteral("row %1 at %2..%3 of %4 px")
                               .arg(row)
                               .arg(place.top())
                               .arg(place.bottom())
                               .arg(viewport.height())));
            const QTableWidgetItem* item = table->item(row, column);
            QVERIFY2(place.width() >= QFontMetrics(item->font()).horizontalAdvance(item->text()) + 2 * margin,
                qPrintable(item->text()));
        }
    }
    // "Сейчас", "Из файла" and the rows' names whole.
    QHeaderView* columns = table->horizontalHeader();
    for (int column = 0; column < table->columnCount(); ++column)
        QVERIFY2(columns->sectionSize(column) >= columns->sectionSizeHint(column),
            qPrintable(QStringLiteral("column %1: %2 px of %3")
                           .arg(column)
                           .arg(columns->sectionSize(column))
                           .arg(columns->sectionSizeHint(column))));
    QVERIFY(table->verticalHeader()->width() >= table->verticalHeader()->sizeHint().width());
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
}

void SettingsFileTest::tooltipSaysWhenTheOutputSwitches()
{
    Held h;
    QVERIFY(h.held);
    // Cooling on at 30 °C, warming a degree a minute for 6 minutes: 26 °C
    // fitted now, 30 °C in 4 minutes.
    StatusReport report;
    report.Ton = 30;
    report.Toff = 25;
    report.Hon = 99;
    report.Hoff = 0;
    report.Hum = 52;
    report.ActLevel = true;
    for (int s = 0; s < 360; ++s) {
        report.Temp = static_cast<std::uint8_t>(20 + (s + 30) / 60);
        h.rig.Form->Monitor().Reading("usb-1-1.4", TimedReading{kNowMs - (360 - s) * kMsPerSecond, report});
    }
    h.CommandsOfNextTick();
    QCOMPARE(h.rig.Form->TempDisp->toolTip(), QStringLiteral("Выход LEVEL включится примерно через 4 мин"));
    QCOMPARE(h.rig.Form->HumDisp->toolTip(), h.rig.Form->TempDisp->toolTip());
}

SOTRA_WINDOW_TEST_MAIN(SettingsFileTest)

#include "settings_file_test.moc"
