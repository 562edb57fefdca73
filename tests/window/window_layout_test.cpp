// Every window on the small screens users have: 1366×768 and 1280×800, at
// 100 % and 150 % (ctest runs this once for each, the screen in
// SOTRA_TEST_SCREEN, the scale in QT_SCALE_FACTOR). Each window opens inside
// the screen; the history window keeps its controls where they are while
// its texts change, keeps a plot to read with every part of it open, and
// shows its legend whole. The screenshots go to the test's temporary folder
// (printed; SOTRA_TEST_SCREENSHOTS names a folder to keep them in).

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarm_notifier.h"
#include "alarm_watcher.h"
#include "form_rig.h"
#include "history_alarm_list.h"
#include "history_legend.h"
#include "history_level_view.h"
#include "history_save_dialog.h"
#include "history_store.h"
#include "history_threshold_panel.h"
#include "history_window.h"
#include "monitor_core.h"
#include "reading_history.h"
#include "sensor_settings_dialog.h"
#include "settings_file_dialog.h"
#include "spin_edit.h"
#include "test_application.h"
#include "time_units.h"

namespace {
// 2026-03-14 09:26:00 UTC.
constexpr std::int64_t kNowMs = 1'773'480'360'000;
const std::string kSensor = "usb-3-1.2";
// The plot's least height to read a week's lines from, in logical pixels.
constexpr double kUsablePlotHeight = 150;
// A desktop's panel, and the title bar it puts over a window, at 100 %.
constexpr int kPanelHeight = 40;
constexpr int kTitleBarHeight = 30;

class SilentNotifier final : public AlarmNotifier {
public:
    void Show(const QString&, const QString&, bool) override { }
};

// A week kept, a reading every 20 s and for the last 6 h every second, the
// output on for 7 min in every 20, the temperature and humidity swinging; a
// few alarms in it.
std::unique_ptr<HistoryStore> KeptWeek(const QString& path)
{
    HistoryStoreOptions options;
    options.Path = path.toStdString();
    options.BatchMs = kMsPerDay;
    std::unique_ptr<HistoryStore> store = HistoryStore::Open(options, [] { return kNowMs; });
    for (std::int64_t t = kNowMs - 7 * kMsPerDay; t <= kNowMs;
         t += t < kNowMs - 6 * kMsPerHour ? 20 * kMsPerSecond : kMsPerSecond) {
        const std::int64_t phase = (t / kMsPerMinute) % 20;
        store->Append(
            kSensor, t, DistinctReport(20 + static_cast<int>(phase / 3), 45 + static_cast<int>(phase), phase < 7));
    }
    for (int k = 0; k < 6; ++k)
        store->AppendAlarm({kSensor, kNowMs - (k + 1) * kMsPerDay / 2, "temperature_above", k % 2 == 0, 26.0 + k});
    store->Flush();
    return store;
}

// A widget's place in its window.
QRect Place(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Where each of the window's controls is.
std::map<const QWidget*, QRect> Controls(const QWidget& window)
{
    std::map<const QWidget*, QRect> places;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (child->isVisible() &&
            (qobject_cast<const QAbstractButton*>(child) || qobject_cast<const QAbstractSpinBox*>(child) ||
                qobject_cast<const SpinEdit*>(child) || qobject_cast<const QChartView*>(child)))
            places[child] = Place(child);
    }
    return places;
}

// The texts a chart draws (axis titles, legend entries), with where.
struct DrawnText {
    QString Text;
    QRectF Rect;
};
std::vector<DrawnText> Texts(const QGraphicsItem* under)
{
    std::vector<DrawnText> texts;
    for (const QGraphicsItem* item : under->childItems()) {
        if (!item->isVisible())
            continue;
        if (const auto* text = qgraphicsitem_cast<const QGraphicsTextItem*>(item);
            text && !text->toPlainText().isEmpty())
            texts.push_back({text->toPlainText(), text->sceneBoundingRect()});
        for (DrawnText& inner : Texts(item))
            texts.push_back(std::move(inner));
    }
    return texts;
}
} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowsOpenInsideTheScreen();
    void historyControlsStayWhereTheyAre();
    void historyPlotKeepsItsHeight();
    void historyLegendIsWhole();

private:
    void Shot(QWidget& window, const QString& name);
    QRect Available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    void CheckInside(QWidget& window);
    std::unique_ptr<HistoryWindow> OpenWeek(ReadingHistory& session);

    QTemporaryDir folder_;
    QString shots_;
    std::unique_ptr<HistoryStore> store_;
};

void WindowLayoutTest::initTestCase()
{
    QVERIFY(folder_.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("sotra-layout-test"));
    const QByteArray kept = qgetenv("SOTRA_TEST_SCREENSHOTS");
    shots_ = kept.isEmpty() ? folder_.filePath(QStringLiteral("screenshots")) : QString::fromLocal8Bit(kept);
    QVERIFY(QDir().mkpath(shots_));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    qInfo().noquote() << "screen" << screen.width() << "x" << screen.height() << "logical, scale"
                      << QGuiApplication::primaryScreen()->devicePixelRatio() << "; screenshots in" << shots_;
    store_ = KeptWeek(folder_.filePath(QStringLiteral("week.sqlite3")));
}

void WindowLayoutTest::cleanupTestCase()
{
    store_.reset();
}

void WindowLayoutTest::Shot(QWidget& window, const QString& name)
{
    const QString file = QStringLiteral("%1/%2-%3@%4.png")
                             .arg(shots_, name, QString::fromLatin1(qgetenv("SOTRA_TEST_SCREEN")))
                             .arg(qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100));
    QVERIFY2(window.grab().save(file), qPrintable(file));
}

void WindowLayoutTest::CheckInside(QWidget& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With room for the title bar the offscreen platform does not draw.
    const QRect frame = window.frameGeometry();
    QVERIFY2(Available().contains(frame) && frame.height() + kTitleBarHeight <= Available().height(),
        qPrintable(QStringLiteral("%1: %2,%3 %4×%5 past the screen's %6×%7")
                       .arg(window.windowTitle())
                       .arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height())
                       .arg(Available().width())
                       .arg(Available().height())));
}

std::unique_ptr<HistoryWindow> WindowLayoutTest::OpenWeek(ReadingHistory& session)
{
    auto window = std::make_unique<HistoryWindow>(session, store_.get(), [] { return kNowMs; });
    window->SetRange(HistoryWindow::Range::Week);
    // The week's minutes are read off the UI thread.
    if (!QTest::qWaitFor([&window] { return !window->Loading(); }))
        qWarning("the week was still being read");
    return window;
}

void WindowLayoutTest::windowsOpenInsideTheScreen()
{
    FormRig rig;
    CheckInside(*rig.Form);
    Shot(*rig.Form, QStringLiteral("main"));

    ReadingHistory session;
    const std::unique_ptr<HistoryWindow> history = OpenWeek(session);
    CheckInside(*history);
    Shot(*history, QStringLiteral("history"));

    MonitorCore core;
    AlarmWatcher alarms(core, std::make_unique<SilentNotifier>());
    SensorSettingsDialog sensor(alarms, kSensor, [] { return kNowMs; });
    CheckInside(sensor);
    Shot(sensor, QStringLiteral("sensor-settings"));

    const Settings now{-2, 6, 27, 19, 76, 41, true};
    const Settings loaded{3, 9, 31, 24, 68, 52, false};
    SettingsFileDialog compare(now, loaded, QStringLiteral("/home/user/Документы/sotra-usb-3-1.2.json"),
        QStringLiteral("Файл сохранён с другого датчика: usb-1-4"));
    CheckInside(compare);
    Shot(compare, QStringLiteral("settings-file"));

    HistorySaveDialog save(history.get(), QStringLiteral("history-20260314-0926"));
    CheckInside(save);
    Shot(save, QStringLiteral("save"));
}

void WindowLayoutTest::historyControlsStayWhereTheyAre()
{
    ReadingHistory session;
    const std::unique_ptr<HistoryWindow> window = OpenWeek(session);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->ThresholdsButton()->click();
    QTRY_VERIFY(!window->Loading());
    QCoreApplication::processEvents();
    const QSize size = window->size();
    const std::map<const QWidget*, QRect> before = Controls(*window);

    // The hover line's longest text, over a band's column.
    QChartView* view = window->ChartView();
    const QPoint middle = window->Chart()->plotArea().center().toPoint();
    QMouseEvent move(QEvent::MouseMove, middle, view->mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QVERIFY(!window->HoverLabel()->text().isEmpty());
    // The status line with two things to say, then none.
    window->SetNotice(QStringLiteral("Файл истории был повреждён и отложен как "
                                     "/home/user/.local/share/morvena/sotra-history.sqlite3.corrupt-20260314"));
    window->SetNotKeptReason(QStringLiteral("нет права записи"));
    QCoreApplication::processEvents();
    QCOMPARE(window->size(), size);
    QCOMPARE(Controls(*window), before);
    Shot(*window, QStringLiteral("history-texts"));
    window->SetNotice(QString());
    QCoreApplication::processEvents();
    QCOMPARE(window->size(), size);
    QCOMPARE(Controls(*window), before);
    // A threshold tried: the figures' line changes.
    window->ThresholdPanel()->ToffEdit()->stepBy(4);
    QTRY_VERIFY(!window->Loading());
    QCoreApplication::processEvents();
    QCOMPARE(Controls(*window), before);
}

void WindowLayoutTest::historyPlotKeepsItsHeight()
{
    ReadingHistory session;
    const std::unique_ptr<HistoryWindow> window = OpenWeek(session);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->ThresholdsButton()->click();
    QVERIFY(window->AlarmList()->isVisible());
    QTRY_VERIFY(!window->Loading());
    QCoreApplication::processEvents();
    Shot(*window, QStringLiteral("history-all-open"));
    const double plot = window->Chart()->plotArea().height();
    qInfo() << "the plot with every part open:" << plot << "px high," << window->width() << "x" << window->height();
    QVERIFY2(plot >= kUsablePlotHeight, qPrintable(QStringLiteral("the plot is %1 px high").arg(plot)));
    // The status line still inside it (what is under the chart scrolls).
    QVERIFY(window->rect().contains(Place(window->StatusLabel())));
}

void WindowLayoutTest::historyLegendIsWhole()
{
    ReadingHistory session;
    const std::unique_ptr<HistoryWindow> window = OpenWeek(session);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (const bool open : {false, true}) {
        window->ThresholdsButton()->setChecked(open);
        // The would-be bands' entry comes with the replay, off the UI thread.
        QTRY_VERIFY(!window->Loading());
        QCoreApplication::processEvents();
        HistoryLegend& legend = *window->Legend();
        QStringList shown;
        for (const HistoryLegend::Entry& entry : legend.Entries()) {
            shown << entry.Text;
            // Whole, inside the legend, over no other entry.
            QVERIFY2(legend.rect().contains(entry.Place), qPrintable(entry.Text));
            QVERIFY(entry.Place.width() >= entry.Swatch.width() + legend.fontMetrics().horizontalAdvance(entry.Text));
            for (const HistoryLegend::Entry& other : legend.Entries())
                QVERIFY2(&other == &entry || !other.Place.intersects(entry.Place), qPrintable(entry.Text));
        }
        QCOMPARE(shown,
            QStringList({QStringLiteral("Выход LEVEL"), QStringLiteral("Температура: мин.–макс."),
                QStringLiteral("Влажность: мин.–макс."), QStringLiteral("Температура"), QStringLiteral("Влажность"),
                QStringLiteral("Включение, °С"), QStringLiteral("Выключение, °С"), QStringLiteral("Включение, %"),
                QStringLiteral("Выключение, %")}) +
                (open ? QStringList{QStringLiteral("было бы")} : QStringList{}));

        // Switching on and off look different.
        const QImage image = legend.grab().toImage();
        const auto swatch = [&](int index) {
            const QRect place = legend.Entries()[static_cast<std::size_t>(index)].Swatch;
            const qreal ratio = image.devicePixelRatio();
            return image.copy(QRect(place.topLeft() * ratio, place.size() * ratio));
        };
        QVERIFY(swatch(5) != swatch(6));
        QVERIFY(swatch(7) != swatch(8));

        // The axes' titles drawn whole, inside the chart.
        QChart* chart = window->Chart();
        QStringList drawn;
        for (const DrawnText& text : Texts(chart)) {
            QVERIFY2(!text.Text.contains(QStringLiteral("...")) && !text.Text.contains(QChar(0x2026)),
                qPrintable(text.Text));
            QVERIFY2(chart->sceneBoundingRect().contains(text.Rect), qPrintable(text.Text));
            drawn << text.Text;
        }
        QVERIFY(drawn.contains(QStringLiteral("Температура, °С")));
        QVERIFY(drawn.contains(QStringLiteral("Влажность, %")));
        Shot(*window, open ? QStringLiteral("history-legend-open") : QStringLiteral("history-legend"));
    }
}

int main(int argc, char** argv)
{
    // The screen comes from the offscreen platform's configuration, written
    // before the application reads it.
    // The offscreen screen has no panel: it is made as high as a desktop's
    // screen leaves above its panel, which grows with the scale.
    // Beside the test, as a relative path: a Windows path's drive colon
    // would end the platform's argument.
    QTemporaryDir platform(QStringLiteral("window_layout_test-XXXXXX"));
    const QByteArray screen =
        qEnvironmentVariableIsSet("SOTRA_TEST_SCREEN") ? qgetenv("SOTRA_TEST_SCREEN") : QByteArray("1366x768");
    const QList<QByteArray> sides = screen.split('x');
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
    if (!platform.isValid() || sides.size() != 2 || scale < 1)
        return 2;
    QFile config(platform.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly))
        return 2;
    const int height = sides[1].toInt() - qRound(kPanelHeight * scale);
    config.write(QByteArray(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": )") + sides[0] +
        R"(, "height": )" + QByteArray::number(height) + R"(, "logicalDpi": 96}]})");
    qputenv("SOTRA_TEST_SCREEN", screen);
    config.close();
    qputenv(
        "QT_QPA_PLATFORM", "offscreen:configfile=" + QDir::current().relativeFilePath(config.fileName()).toLocal8Bit());
    const PrivateUserFolders folders;
    RecordingApplication app(argc, argv);
    WindowLayoutTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "window_layout_test.moc"
