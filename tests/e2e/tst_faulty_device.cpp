// End to end against a misbehaving encoder: silence, a refused version read,
// replies cut by a long pause, replies with a wrong CRC.

#include "reference_crc.h"
#include "window_on_pty.h"

#include <QLabel>
#include <QSet>
#include <QSignalSpy>

namespace {
constexpr int kWait = 10000;
const QByteArray kReadCheck = QByteArray::fromHex("000300170003b41e");

// The position a position reply carries, or -1 for another reply.
qint64 positionIn(const QByteArray &reply)
{
    if (reply.size() != 9 || uint8_t(reply[1]) != 0x03 || uint8_t(reply[2]) != 4)
        return -1;
    qint64 v = 0;
    for (int i = 3; i < 7; ++i)
        v = v * 256 + uint8_t(reply[i]);
    return v;
}

QSet<QString> shownTexts(const QSignalSpy &spy)
{
    QSet<QString> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}
} // namespace

class TestFaultyDevice : public QObject {
    Q_OBJECT
private slots:
    void silentDeviceTimesOut();
    void refusedVersionKeepsPolling();
    void slowDeviceStillConnects();
    void gluedCheckReplyIsHandled();
    void repliesSplitByALongPauseAreDropped();
    void repliesWithAWrongCrcAreDropped();
    void zeroBytesBehindEachReplyHideNone_data();
    void zeroBytesBehindEachReplyHideNone();
};

void TestFaultyDevice::silentDeviceTimesOut()
{
    WindowOnPty t;
    SimFaults f;
    f.silent = true;
    t.sim.setFaults(f);
    QVERIFY(t.open());
    QTRY_COMPARE_WITH_TIMEOUT(
        t.messages, QStringList{QStringLiteral("配置参数加载失败，请检查设备后重试")}, 15000);
    QCOMPARE(t.w.Label18->text(), QStringLiteral("串口关闭"));
    QCOMPARE(t.w.Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(t.w.Combo1->isEnabled());
    QVERIFY(!t.w.Command2->isEnabled());
    // It asked for the configuration over and over, and for nothing else.
    const QStringList names = t.requestNames();
    QVERIFY(names.size() >= 2);
    QCOMPARE(names.count(QStringLiteral("config")), names.size());
}

void TestFaultyDevice::refusedVersionKeepsPolling()
{
    WindowOnPty t;
    SimFaults f;
    f.refuseVersion = true;
    QVERIFY(t.open(f));
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Label20->text(), QStringLiteral(" "), kWait);
    QVERIFY(t.w.Command2->isEnabled());
    QCOMPARE(t.w.Label19->text(), QStringLiteral("Pass"));

    // The version is asked for once, then the position only.
    const QString before = t.w.Text10->text();
    QTRY_VERIFY_WITH_TIMEOUT(t.w.Text10->text() != before, kWait);
    const QStringList names = t.requestNames();
    const qsizetype version = names.indexOf(QStringLiteral("version"));
    QVERIFY(version > 0);
    QCOMPARE(names.count(QStringLiteral("version")), 1);
    for (qsizetype i = version + 1; i < names.size(); ++i)
        QCOMPARE(names[i], QStringLiteral("position"));
    QCOMPARE(t.w.Label20->text(), QStringLiteral(" "));
    QVERIFY(t.messages.isEmpty());
}

void TestFaultyDevice::slowDeviceStillConnects()
{
    // Replies this late let a tick find the check unanswered and read the
    // configuration again; the window must still end up connected, with the
    // check shown. How far apart the check reply and the next reply arrive
    // depends on the load of the machine: closer than 50 ms they run
    // together, and are then taken back to back (gluedCheckReplyIsHandled
    // makes that happen every time); a check reply that came just before a
    // request is announced before the input is emptied, not lost with it.
    WindowOnPty t;
    SimFaults f;
    f.delayMs = 60;
    QVERIFY(t.openConnected(f));
    QVERIFY2(t.windowTookAnswer(t.replyTo(kReadCheck)), "the window dropped the check reply");
    QCOMPARE(t.w.Label19->text(), QStringLiteral("Pass"));
    QCOMPARE(t.w.Label20->text(), QStringLiteral("Ver0022"));
    const QString before = t.w.Text10->text();
    QTRY_VERIFY_WITH_TIMEOUT(t.w.Text10->text() != before, kWait);
    QVERIFY(t.messages.isEmpty());
}

void TestFaultyDevice::gluedCheckReplyIsHandled()
{
    // The check reply runs into the next reply: both are taken, one after
    // the other, and the connect sequence has its check result.
    WindowOnPty t;
    SimFaults f;
    f.glueCheckReply = true;
    QSignalSpy sent(&t.sim, &EncoderSim::replySent);
    QVERIFY(t.openConnected(f));
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Label19->text(), QStringLiteral("Pass"), kWait);
    QCOMPARE(t.w.Label20->text(), QStringLiteral("Ver0022"));
    QVERIFY(t.w.Command5->isEnabled());
    const QString before = t.w.Text10->text();
    QTRY_VERIFY_WITH_TIMEOUT(t.w.Text10->text() != before, kWait);
    QVERIFY(t.messages.isEmpty());

    // The check reply did go out glued in front of another reply, and the
    // window took that run as two answers.
    const QByteArray check = t.replyTo(kReadCheck);
    QList<QByteArray> glued;
    for (const QList<QVariant> &args : sent) {
        const QByteArray bytes = args.at(0).toByteArray();
        if (bytes.startsWith(check) && bytes.size() > check.size())
            glued << bytes;
    }
    QVERIFY(!glued.isEmpty());
    bool taken = false;
    for (const QString &line : t.windowTrace) {
        const TraceLine l = parseTraceLine(line);
        taken = taken || (l.direction == QLatin1String("rx") && glued.contains(l.bytes) &&
                          l.note == QLatin1String("accepted: 2 answers back to back"));
    }
    QVERIFY2(taken, qPrintable(t.windowTrace.join(QLatin1Char('\n'))));
}

void TestFaultyDevice::repliesSplitByALongPauseAreDropped()
{
    WindowOnPty t;
    t.sim.setStepPerSecond(1000);
    QVERIFY(t.openConnected());

    SimFaults f;
    f.splitPauseMs = 120;
    t.sim.setFaults(f);
    QSignalSpy split(&t.sim, &EncoderSim::replySent);
    // By the time two split replies are out, any whole one has been handled.
    QTRY_VERIFY_WITH_TIMEOUT(split.size() >= 2, kWait);
    QSignalSpy shown(t.w.Text10, &QLineEdit::textChanged);
    const int from = int(split.size());
    QTRY_VERIFY_WITH_TIMEOUT(split.size() >= from + 5, kWait);
    QVERIFY2(shown.isEmpty(), qPrintable(shownTexts(shown).values().join(QLatin1Char(' '))));

    // The tool goes on polling, and shows positions again once replies are whole.
    t.sim.setFaults(SimFaults());
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 2, kWait);
    QVERIFY(t.w.Label18->text() != QStringLiteral("数据超范围溢出"));
    QVERIFY(t.messages.isEmpty());
}

void TestFaultyDevice::repliesWithAWrongCrcAreDropped()
{
    WindowOnPty t;
    t.sim.setStepPerSecond(1000);
    QVERIFY(t.openConnected());

    QSignalSpy sent(&t.sim, &EncoderSim::replySent);
    QSignalSpy shown(t.w.Text10, &QLineEdit::textChanged);
    SimFaults f;
    f.badCrcEvery = 2;
    t.sim.setFaults(f);
    QSet<QString> corrupt;
    QSet<QString> whole;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QList<QVariant> &args : sent) {
                const QByteArray reply = args.at(0).toByteArray();
                const qint64 p = positionIn(reply);
                if (p >= 0)
                    (referenceCrcValid(reply) ? whole : corrupt) << QString::number(p);
            }
            return corrupt.size() >= 5 && shown.size() >= 5;
        }(),
        kWait);
    // Every position the tool showed came in a reply with a good CRC.
    const QSet<QString> texts = shownTexts(shown);
    QVERIFY2(!texts.intersects(corrupt),
             qPrintable(texts.values().join(QLatin1Char(' ')) + QStringLiteral(" / ") +
                        corrupt.values().join(QLatin1Char(' '))));
    QVERIFY(whole.contains(t.w.Text10->text()));
    QVERIFY(t.w.Label18->text() != QStringLiteral("数据超范围溢出"));
    QVERIFY(t.messages.isEmpty());
}

void TestFaultyDevice::zeroBytesBehindEachReplyHideNone_data()
{
    QTest::addColumn<int>("zeros");
    QTest::newRow("one zero byte") << 1;
    QTest::newRow("two zero bytes") << 2;
    QTest::newRow("three zero bytes") << 3;
}

// A line that idles low puts zero bytes behind each reply. The CRC over a
// frame and its own CRC is 0, and stays 0 for every further 0x00: only each
// answer's own length tells where it ends.
void TestFaultyDevice::zeroBytesBehindEachReplyHideNone()
{
    QFETCH(int, zeros);
    WindowOnPty t;
    SimFaults f;
    f.trailer = QByteArray(zeros, '\0');
    QVERIFY(t.openConnected(f));
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Label19->text(), QStringLiteral("Pass"), kWait);
    QCOMPARE(t.w.Label20->text(), QStringLiteral("Ver0022"));
    QCOMPARE(t.w.Label18->text(), QStringLiteral("配置参数读取成功"));
    const QString before = t.w.Text10->text();
    QTRY_VERIFY_WITH_TIMEOUT(t.w.Text10->text() != before, kWait);
    QVERIFY2(t.messages.isEmpty(), qPrintable(t.messages.join(QLatin1Char('\n'))));

    // The configuration reply was taken, and the trace says the zeros were not.
    const QByteArray config = t.replyTo(QByteArray::fromHex("00030000001585d4"));
    const QString note = QStringLiteral("accepted: the first answer; dropped: %1 bytes behind "
                                        "that form no answer")
                             .arg(zeros);
    bool traced = false;
    for (const QString &line : t.windowTrace) {
        const TraceLine l = parseTraceLine(line);
        traced = traced || (l.direction == QLatin1String("rx") && l.bytes.startsWith(config) &&
                            l.bytes.size() == config.size() + zeros && l.note == note);
    }
    QVERIFY2(traced, qPrintable(t.windowTrace.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestFaultyDevice)
#include "tst_faulty_device.moc"
