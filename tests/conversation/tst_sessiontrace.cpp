// The window's words in the line trace: what the receive path says about a
// run, the port it opened and the connect timeout, written to the line
// trace's category only when it is switched on.

#include "captured_messages.h"
#include "line_trace.h"
#include "replies.h"
#include "session_trace.h"

#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {
// Lets frames be written as pairs of hex digits: "0003001b0001f5dc" gives 8 bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
} // namespace

// Qt Test calls init() and cleanup() around every test function and, where there is a table,
// around every row.
class TestSessionTrace : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void portOpened_data();
    void portOpened();
    void verdict_data();
    void verdict();
    void offByDefault();
    void writtenWhenSwitchedOn();

private:
    // Optional so that it can be built in init() and destroyed in cleanup(): messages of one test
    // are then not counted in the next.
    std::optional<CapturedMessages> m_captured;
};

void TestSessionTrace::init()
{
    m_captured.emplace();
}

void TestSessionTrace::cleanup()
{
    m_captured.reset();
    // Takes back the rule that writtenWhenSwitchedOn() sets, so the category has its default again
    // whatever the order of the tests.
    QLoggingCategory::setFilterRules(QString());
}

void TestSessionTrace::portOpened_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a device path") << "/dev/ttyUSB0"
                                   << "/dev/ttyUSB0"
                                   << "open /dev/ttyUSB0 at 115200,n,8,1";
    // The typed name and the device differ, so both are written, the device in brackets. When they
    // are equal, or nothing was typed, the device stands alone.
    QTest::newRow("a COM number") << "COM3"
                                  << "/dev/ttyS2"
                                  << "open COM3 (/dev/ttyS2) at 115200,n,8,1";
    QTest::newRow("nothing typed") << ""
                                   << "/dev/ttyS0"
                                   << "open /dev/ttyS0 at 115200,n,8,1";
}

void TestSessionTrace::portOpened()
{
    QFETCH(QString, typed);
    QFETCH(QString, device);
    QFETCH(QString, expected);
    QCOMPARE(portOpenedText(typed, device, QStringLiteral("115200,n,8,1")), expected);
    // Does not depend on the row; it is simply checked along with each of them.
    QCOMPARE(connectTimeoutText(5000),
             QStringLiteral("timeout: no configuration reply in 5000 ms"));
}

void TestSessionTrace::verdict_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<QByteArray>("lastSent");
    // Passed separately from the run, because the bytes kept in a full buffer do not show that
    // more had arrived.
    QTest::addColumn<bool>("overflowed");
    QTest::addColumn<QString>("expected");

    const QByteArray readVersion = hex("0003001b0001f5dc");
    const QByteArray version = replies::version(22);
    QByteArray corrupt = version;
    // Changes one bit of the last byte, which belongs to the CRC, so the verdict has to name the
    // CRC and not the length.
    corrupt[corrupt.size() - 1] = char(corrupt.at(corrupt.size() - 1) ^ 0x01);

    QTest::newRow("a reply") << version << readVersion << false << "accepted";
    QTest::newRow("an exception reply")
        << replies::exception() << readVersion << false << "accepted";
    QTest::newRow("echo, then the reply") << readVersion + version << readVersion << false
                                          << "accepted after the echo of the request";
    QTest::newRow("the echo alone")
        << readVersion << readVersion << false << "dropped: only the echo of the request";
    QTest::newRow("wrong CRC") << corrupt << readVersion << false << "dropped: bad CRC";
    // The text is quoted without its line end: the \r\n of the run does not appear in the verdict.
    QTest::newRow("a device server's words")
        << QByteArray("Port already in use\r\n") << readVersion << false
        << "dropped: text, not a frame: \"Port already in use\"";
    const QByteArray check = replies::check({0, 1, 0, 0, 0, 0});
    QTest::newRow("two replies back to back")
        << check + version << readVersion << false << "accepted: 2 answers back to back";
    // The echo is named first and not counted: three answers, although four frames are in the run.
    QTest::newRow("three replies back to back, behind the echo")
        << readVersion + check + version + replies::position(7) << readVersion << false
        << "accepted after the echo of the request: 3 answers back to back";
    QTest::newRow("a reply, then bytes that form none")
        << version + hex("00030401") << readVersion << false
        << "accepted: the first answer; dropped: 4 bytes behind that form no answer";
    // The damaged version is 7 bytes long, and the verdict counts all of them as left over.
    QTest::newRow("two replies, then a damaged third")
        << check + version + corrupt << readVersion << false
        << "accepted: the first 2 answers; dropped: 7 bytes behind that form no answer";
    // The run is judged from its front. With no good answer there, the whole run is dropped and
    // the one behind is not mentioned.
    QTest::newRow("a damaged reply, then a good one")
        << corrupt + version << readVersion << false << "dropped: bad CRC";
    // The CRC over a reply and its CRC stays 0 for each zero byte behind:
    // "accepted" says only what was taken.
    QTest::newRow("a reply, then three zero bytes")
        << version + hex("000000") << readVersion << false
        << "accepted: the first answer; dropped: 3 bytes behind that form no answer";
    QTest::newRow("echo, a reply, then a zero byte")
        << readVersion + version + hex("00") << readVersion << false
        << "accepted after the echo of the request: the first answer; dropped: 1 bytes behind "
           "that form no answer";
    // One byte more and the run is no longer just the echo, so the verdict changes from "only the
    // echo" to a bad CRC.
    QTest::newRow("the echo, then a zero byte")
        << readVersion + hex("00") << readVersion << false << "dropped: bad CRC";
    QTest::newRow("four bytes") << version.left(4) << readVersion << false
                                << "dropped: shorter than 5 bytes";
    // 81 bytes would still fit; it is the overflow flag that makes the run too long.
    QTest::newRow("more than the buffer holds")
        << QByteArray(81, '\x11') << readVersion << true << "dropped: longer than 81 bytes";
}

void TestSessionTrace::verdict()
{
    QFETCH(QByteArray, run);
    QFETCH(QByteArray, lastSent);
    QFETCH(bool, overflowed);
    QFETCH(QString, expected);
    // The function takes a pointer and a length, as the receive buffer offers them, so the bytes
    // of the row are passed that way.
    QCOMPARE(runVerdictText(reinterpret_cast<const uint8_t *>(run.constData()), int(run.size()),
                            overflowed, lastSent),
             expected);
}

// Sets no filter rule, so it sees the category as the program defines it; main() has removed what
// the environment could add. Both trace functions are called and must leave no message.
void TestSessionTrace::offByDefault()
{
    QVERIFY(!lcEncoderLine().isDebugEnabled());
    const QByteArray reply = replies::version(22);
    traceFrameSent(hex("0003001b0001f5dc"));
    traceRunReceived(reinterpret_cast<const uint8_t *>(reply.constData()), int(reply.size()), false,
                     QByteArray());
    QCOMPARE(m_captured->messages().size(), 0);
    // Its warnings are not switched off with it.
    QVERIFY(lcEncoderLine().isWarningEnabled());
}

void TestSessionTrace::writtenWhenSwitchedOn()
{
    // Switches on debug output for this one category, by its name. cleanup() undoes it.
    QLoggingCategory::setFilterRules(QStringLiteral("encoder.line.debug=true"));
    QVERIFY(lcEncoderLine().isDebugEnabled());
    const QByteArray request = hex("0003001b0001f5dc");
    const QByteArray reply = replies::version(22);
    const auto *run = reinterpret_cast<const uint8_t *>(reply.constData());
    traceFrameSent(request);
    // A length of 0 must write nothing, so the three calls here leave two messages.
    traceRunReceived(run, 0, false, request); // a tick that found nothing
    traceRunReceived(run, int(reply.size()), false, request);
    const QList<CapturedMessage> &got = m_captured->messages();
    QCOMPARE(got.size(), 2);
    for (const CapturedMessage &c : got)
        QCOMPARE(c.category, QStringLiteral("encoder.line"));
    // The time may be padded with blanks and have any number of digits, since it differs from run
    // to run. The frame itself must match exactly, in upper-case hex pairs.
    const QRegularExpression sent(QStringLiteral("^ *\\d+ ms  tx  00 03 00 1B 00 01 F5 DC$"));
    QVERIFY2(sent.match(got[0].text).hasMatch(), qPrintable(got[0].text));
    // 00 16 is the version number 22, as 1 * 16 + 6. The dots stand for the two CRC bytes, which
    // are not fixed here.
    const QRegularExpression received(
        QStringLiteral("^ *\\d+ ms  rx  00 03 02 00 16 .. ..  \\(accepted\\)$"));
    QVERIFY2(received.match(got[1].text).hasMatch(), qPrintable(got[1].text));
}

int main(int argc, char *argv[])
{
    // What is tested is the default, whatever the environment asks for.
    qunsetenv("QT_LOGGING_RULES");
    // Both variables have to go before the application object exists, because Qt reads them when
    // it sets up its logging rules. That is why main() is written out instead of using one of the
    // QTEST macros.
    qunsetenv("QT_LOGGING_CONF");
    QCoreApplication app(argc, argv);
    TestSessionTrace test;
    // The result is 0 only if no test failed, and it becomes the exit code of the program.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessiontrace.moc"
