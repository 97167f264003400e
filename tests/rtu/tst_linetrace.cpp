// The line trace: the text of one line, what it says about a received run,
// and the logging category it is written to, off unless switched on.

#include "line_trace.h"
#include "replies.h"

#include <QRegularExpression>
#include <QTest>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

struct Captured {
    QString category;
    QString text;
};
QList<Captured> g_captured;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    g_captured.append({QString::fromLatin1(context.category), text});
}
} // namespace

class TestLineTrace : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void text_data();
    void text();
    void note_data();
    void note();
    void portOpened_data();
    void portOpened();
    void verdict_data();
    void verdict();
    void offByDefault();
    void writtenWhenSwitchedOn();
};

void TestLineTrace::init()
{
    g_captured.clear();
    g_previous = qInstallMessageHandler(capture);
}

void TestLineTrace::cleanup()
{
    qInstallMessageHandler(g_previous);
    QLoggingCategory::setFilterRules(QString());
}

void TestLineTrace::text_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("note"); // empty: none
    QTest::addColumn<QString>("expected");

    QTest::newRow("frame sent") << qint64(12) << QByteArray("tx") << hex("0003001500 02d41e")
                                << QByteArray() << "      12 ms  tx  00 03 00 15 00 02 D4 1E";
    QTest::newRow("run with a note")
        << qint64(1500) << QByteArray("rx") << hex("008302c0f1") << QByteArray("accepted")
        << "    1500 ms  rx  00 83 02 C0 F1  (accepted)";
    QTest::newRow("time wider than its column")
        << qint64(123456789) << QByteArray("tx") << hex("ff") << QByteArray()
        << "123456789 ms  tx  FF";
    QTest::newRow("every byte in two digits")
        << qint64(0) << QByteArray("rx") << hex("000a7f80ff") << QByteArray("dropped: bad CRC")
        << "       0 ms  rx  00 0A 7F 80 FF  (dropped: bad CRC)";
}

void TestLineTrace::text()
{
    QFETCH(qint64, ms);
    QFETCH(QByteArray, direction);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, note);
    QFETCH(QString, expected);
    QCOMPARE(lineTraceText(ms, direction.constData(), bytes,
                           note.isEmpty() ? nullptr : note.constData()),
             expected);
}

void TestLineTrace::note_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("port opened") << qint64(7) << "open /dev/ttyUSB0 at 115200,n,8,1"
                                 << "       7 ms  open /dev/ttyUSB0 at 115200,n,8,1";
    QTest::newRow("timeout") << qint64(5012) << "timeout: no configuration reply in 5000 ms"
                             << "    5012 ms  timeout: no configuration reply in 5000 ms";
}

void TestLineTrace::note()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(lineTraceNote(ms, text), expected);
}

void TestLineTrace::portOpened_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a device path") << "/dev/ttyUSB0"
                                   << "/dev/ttyUSB0"
                                   << "open /dev/ttyUSB0 at 115200,n,8,1";
    QTest::newRow("a COM number") << "COM3"
                                  << "/dev/ttyS2"
                                  << "open COM3 (/dev/ttyS2) at 115200,n,8,1";
    QTest::newRow("nothing typed") << ""
                                   << "/dev/ttyS0"
                                   << "open /dev/ttyS0 at 115200,n,8,1";
}

void TestLineTrace::portOpened()
{
    QFETCH(QString, typed);
    QFETCH(QString, device);
    QFETCH(QString, expected);
    QCOMPARE(portOpenedText(typed, device, QStringLiteral("115200,n,8,1")), expected);
    QCOMPARE(connectTimeoutText(5000),
             QStringLiteral("timeout: no configuration reply in 5000 ms"));
}

void TestLineTrace::verdict_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<QByteArray>("lastSent");
    QTest::addColumn<bool>("overflowed");
    QTest::addColumn<QString>("expected");

    const QByteArray readVersion = hex("0003001b0001f5dc");
    const QByteArray version = replies::version(22);
    QByteArray corrupt = version;
    corrupt[corrupt.size() - 1] = char(corrupt.at(corrupt.size() - 1) ^ 0x01);

    QTest::newRow("a reply") << version << readVersion << false << "accepted";
    QTest::newRow("an exception reply")
        << replies::exception() << readVersion << false << "accepted";
    QTest::newRow("echo, then the reply") << readVersion + version << readVersion << false
                                          << "accepted after the echo of the request";
    QTest::newRow("the echo alone")
        << readVersion << readVersion << false << "dropped: only the echo of the request";
    QTest::newRow("wrong CRC") << corrupt << readVersion << false << "dropped: bad CRC";
    QTest::newRow("two replies run together") << replies::check({0, 1, 0, 0, 0, 0}) + version
                                              << readVersion << false << "dropped: bad CRC";
    QTest::newRow("four bytes") << version.left(4) << readVersion << false
                                << "dropped: shorter than 5 bytes";
    QTest::newRow("more than the buffer holds")
        << QByteArray(81, '\x11') << readVersion << true << "dropped: longer than 81 bytes";
}

void TestLineTrace::verdict()
{
    QFETCH(QByteArray, run);
    QFETCH(QByteArray, lastSent);
    QFETCH(bool, overflowed);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromLatin1(runVerdictText(reinterpret_cast<const uint8_t *>(run.constData()),
                                                int(run.size()), overflowed, lastSent)),
             expected);
}

void TestLineTrace::offByDefault()
{
    QVERIFY(!lcEncoderLine().isDebugEnabled());
    const QByteArray reply = replies::version(22);
    traceFrameSent(hex("0003001b0001f5dc"));
    traceRunReceived(reinterpret_cast<const uint8_t *>(reply.constData()), int(reply.size()), false,
                     QByteArray());
    QCOMPARE(g_captured.size(), 0);
    // Its warnings are not switched off with it.
    QVERIFY(lcEncoderLine().isWarningEnabled());
}

void TestLineTrace::writtenWhenSwitchedOn()
{
    QLoggingCategory::setFilterRules(QStringLiteral("encoder.line.debug=true"));
    QVERIFY(lcEncoderLine().isDebugEnabled());
    const QByteArray request = hex("0003001b0001f5dc");
    const QByteArray reply = replies::version(22);
    const auto *run = reinterpret_cast<const uint8_t *>(reply.constData());
    traceFrameSent(request);
    traceRunReceived(run, 0, false, request); // a tick that found nothing
    traceRunReceived(run, int(reply.size()), false, request);
    QCOMPARE(g_captured.size(), 2);
    for (const Captured &c : g_captured)
        QCOMPARE(c.category, QStringLiteral("encoder.line"));
    const QRegularExpression sent(QStringLiteral("^ *\\d+ ms  tx  00 03 00 1B 00 01 F5 DC$"));
    QVERIFY2(sent.match(g_captured[0].text).hasMatch(), qPrintable(g_captured[0].text));
    const QRegularExpression received(
        QStringLiteral("^ *\\d+ ms  rx  00 03 02 00 16 .. ..  \\(accepted\\)$"));
    QVERIFY2(received.match(g_captured[1].text).hasMatch(), qPrintable(g_captured[1].text));
}

int main(int argc, char *argv[])
{
    // What is tested is the default, whatever the environment asks for.
    qunsetenv("QT_LOGGING_RULES");
    qunsetenv("QT_LOGGING_CONF");
    QCoreApplication app(argc, argv);
    TestLineTrace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linetrace.moc"
