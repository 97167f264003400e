// The line trace's formatter: the text of one line, and the logging category
// it is written to, off unless switched on.

#include "captured_messages.h"
#include "line_trace.h"

#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {
// fromHex skips characters that are not hex digits, so a blank inside the text, as in "0003001500
// 02d41e", does no harm.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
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
    void offByDefault();
    void writtenWhenSwitchedOn();

private:
    // Optional so that each row can start with a new, empty capture and end it in cleanup().
    std::optional<CapturedMessages> m_captured;
};

void TestLineTrace::init()
{
    m_captured.emplace();
}

void TestLineTrace::cleanup()
{
    m_captured.reset();
    // Drops the rule set by writtenWhenSwitchedOn(), which is global to the process and would
    // otherwise still hold for later tests.
    QLoggingCategory::setFilterRules(QString());
}

void TestLineTrace::text_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("note"); // empty: none
    QTest::addColumn<QString>("expected");

    // The time is right-aligned in eight columns: 12 gets six blanks in front, 1500 gets four.
    QTest::newRow("frame sent") << qint64(12) << QByteArray("tx") << hex("0003001500 02d41e")
                                << QByteArray() << "      12 ms  tx  00 03 00 15 00 02 D4 1E";
    QTest::newRow("run with a note")
        << qint64(1500) << QByteArray("rx") << hex("008302c0f1") << QByteArray("accepted")
        << "    1500 ms  rx  00 83 02 C0 F1  (accepted)";
    // Nine digits do not fit the eight columns; the line grows and the number is not cut.
    QTest::newRow("time wider than its column")
        << qint64(123456789) << QByteArray("tx") << hex("ff") << QByteArray()
        << "123456789 ms  tx  FF";
    // Covers 00 and 0A, where a leading zero could get lost, and 80 and FF, which are negative
    // where char is signed and could print with extra digits.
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
    // An empty note in the table stands for none and is passed as a null pointer, so no
    // parentheses are expected on the line.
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

// A note has the same time column as a frame line but neither direction nor bytes.
void TestLineTrace::note()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(lineTraceNote(ms, text), expected);
}

void TestLineTrace::offByDefault()
{
    // The category is checked first; then a frame and a note are both sent through it, and neither
    // may produce a message.
    QVERIFY(!lcEncoderLine().isDebugEnabled());
    traceFrameSent(hex("0003001b0001f5dc"));
    traceLineNote(QStringLiteral("open /dev/ttyUSB0 at 115200,n,8,1"));
    QCOMPARE(m_captured->messages().size(), 0);
    // Its warnings are not switched off with it.
    QVERIFY(lcEncoderLine().isWarningEnabled());
}

void TestLineTrace::writtenWhenSwitchedOn()
{
    QLoggingCategory::setFilterRules(QStringLiteral("encoder.line.debug=true"));
    QVERIFY(lcEncoderLine().isDebugEnabled());
    const QByteArray request = hex("0003001b0001f5dc");
    traceFrameSent(request);
    traceLineNote(QStringLiteral("timeout: no configuration reply in 5000 ms"));
    const QList<CapturedMessage> &got = m_captured->messages();
    QCOMPARE(got.size(), 2);
    for (const CapturedMessage &c : got)
        QCOMPARE(c.category, QStringLiteral("encoder.line"));
    // The time depends on the run, so any number is accepted after the padding; the rest of the
    // line is fixed from end to end.
    const QRegularExpression sent(QStringLiteral("^ *\\d+ ms  tx  00 03 00 1B 00 01 F5 DC$"));
    QVERIFY2(sent.match(got[0].text).hasMatch(), qPrintable(got[0].text));
    const QRegularExpression received(
        QStringLiteral("^ *\\d+ ms  timeout: no configuration reply in 5000 ms$"));
    QVERIFY2(received.match(got[1].text).hasMatch(), qPrintable(got[1].text));
}

// A main function of its own is needed because Qt takes logging rules from the environment. The
// variables are removed before the application object exists, otherwise offByDefault() could fail
// on a machine that sets them.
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
