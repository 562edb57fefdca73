// The log goes to Qt logging categories: one per source, errors as warnings,
// information as info, which is hidden unless asked for.

#include <QLoggingCategory>
#include <QTest>

#include <mutex>

#include "log_routing.h"
#include "test_application.h"

namespace {
struct Logged {
    QtMsgType Type;
    QString Category;
    QString Text;
};

std::mutex g_lock;
QList<Logged> g_logged; // guarded by g_lock

void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_logged.append({type, QString::fromLatin1(context.category), text});
}
} // namespace

Q_DECLARE_METATYPE(LogSource)

class LogRoutingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void messageGoesToItsCategory_data();
    void messageGoesToItsCategory();
    void informationIsHiddenByDefault();

private:
    QtMessageHandler previous_ = nullptr;
};

void LogRoutingTest::init()
{
    g_logged.clear();
    previous_ = qInstallMessageHandler(&Capture);
    InstallLogRouting();
}

void LogRoutingTest::cleanup()
{
    SetLogSink(nullptr);
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
}

void LogRoutingTest::messageGoesToItsCategory_data()
{
    QTest::addColumn<LogSource>("source");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QtMsgType>("type");
    QTest::newRow("link error") << LogSource::Link << 1 << "sotra.link" << QtWarningMsg;
    QTest::newRow("link information") << LogSource::Link << 0 << "sotra.link" << QtInfoMsg;
    QTest::newRow("hid error") << LogSource::Hid << 1 << "sotra.hid" << QtWarningMsg;
    QTest::newRow("window information") << LogSource::Window << 0 << "sotra.window" << QtInfoMsg;
    QTest::newRow("app error") << LogSource::App << 1 << "sotra.app" << QtWarningMsg;
}

void LogRoutingTest::messageGoesToItsCategory()
{
    QFETCH(LogSource, source);
    QFETCH(int, level);
    QFETCH(QString, category);
    QFETCH(QtMsgType, type);

    QLoggingCategory::setFilterRules(QStringLiteral("sotra.*.info=true"));
    LogMessage(u"Enumerate have found " + MString(u"Сенсор"), static_cast<std::uint8_t>(level), source);

    QCOMPARE(g_logged.size(), 1);
    QCOMPARE(g_logged[0].Category, category);
    QCOMPARE(g_logged[0].Type, type);
    QCOMPARE(g_logged[0].Text, QStringLiteral("Enumerate have found Сенсор"));
}

void LogRoutingTest::informationIsHiddenByDefault()
{
    LogMessage(MString(u"Processing In ComID = 2"), kLogInfo, LogSource::Window);
    LogMessage(
        MString(u"RXRXRXRXRXRXRXR\r\nError occured while READING data from the device!"), kLogError, LogSource::Link);
    QCOMPARE(g_logged.size(), 1);
    QCOMPARE(g_logged[0].Category, QStringLiteral("sotra.link"));
    QCOMPARE(g_logged[0].Text, QStringLiteral("RXRXRXRXRXRXRXR\r\nError occured while READING data from the device!"));
}

SOTRA_WINDOW_TEST_MAIN(LogRoutingTest)
#include "log_routing_test.moc"
