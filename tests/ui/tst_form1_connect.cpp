/*
 * Takes the window through its connect sequence against encoder replies fed in by the tests:
 * configuration, check, position, then the version, whose answer clears LoadOnConnect. Ticks send
 * the reads, except that the check read goes out while the configuration reply is being handled.
 * PollState says which answer is awaited, while connectPhase separately decides whether a reply
 * turns on the four command buttons. The tests put late, damaged, refused and missing answers
 * between the steps and look at the frames sent, the labels and both variables. Every test builds
 * its own Window, so nothing carries over from one to the next.
 */
#include "form1_rig.h"

#include <QtTest>

using rig::EncoderConfig;
using rig::Window;

using Frames = QList<QByteArray>;

// Qt Test runs the private slots as tests, but a slot ending in _data only fills the table of rows
// for the slot it is named after. QFETCH finds its columns by name and type at run time, so a
// mismatch between the two shows up when the test runs, not when it is built.
class TestForm1Connect : public QObject {
    Q_OBJECT
private slots:
    void fullSequence();
    void checkAndTickOrder_data();
    void checkAndTickOrder();
    void lostCheckReply();
    void readDuringVersionRequest();
    void checkNeverAnswered_data();
    void checkNeverAnswered();
    void phaseFollowsTheLink();
    void phaseIsNotReadFromTheButtons();
};

// Frames sent by ticks and by reply handlers are gathered into wire in the order they went out, so
// one comparison at the end catches a missing, repeated or swapped read.
void TestForm1Connect::fullSequence()
{
    EncoderConfig c;
    c.address = 12;
    c.baud = 1;
    c.parity = 2;
    c.protocol = 2;
    c.turns = 0;
    c.mode = 1;
    c.direction = 1;
    c.resolution = 4000;
    c.gear = 1;
    c.currentHigh = 1000;
    c.currentLow = 100;
    c.cycle = 65536;
    // The largest value a signed 32-bit number holds, so the top of the range has to be read and
    // shown; one more would set the top bit, which is treated as overflow.
    c.reciprocation = 2147483647;
    c.upper = 123456;
    c.lower = 42;
    c.preset = 9;

    Window r;
    QList<QByteArray> wire;
    const auto tick = [&] { wire += r.tick(); };
    const auto reply = [&](const QByteArray &bytes) {
        // Cleared first so that only what the handler sends in answer to these bytes is added, not
        // a frame that an earlier tick has already put into wire.
        r.comm->clearSent();
        r.feed(bytes);
        wire += r.comm->sent();
    };

    r.open();
    tick();
    tick(); // an encoder slow to answer is not asked again before the wait is out
    QCOMPARE(r.m().PollState, uint8_t(StateConnectLoad));
    reply(c.reply());
    QCOMPARE(r.m().PollState, uint8_t(StateConnectCheck));
    // The configuration reply is enough to stop the timeout, but the buttons wait for the answer
    // to the check.
    QVERIFY(!r.w.Timer3->isActive());
    QVERIFY(r.commandsDisabled());
    reply(replies::check({0, 0, 0, 0, 0, 3}));
    QVERIFY(r.commandsEnabled());
    tick();
    // With LoadOnConnect still 1, a position reply moves the poll on to the version request. The
    // version reply clears it, so the later positions leave the state at StatePoll.
    reply(replies::position(1000));
    QCOMPARE(r.m().PollState, uint8_t(StateVersionRequest));
    tick();
    tick(); // awaited, not repeated
    reply(replies::version(22));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
    tick();
    reply(replies::position(1001));
    tick();
    reply(replies::position(999));

    // Seven ticks account for five of these frames, since two of the ticks fall while an answer is
    // awaited. The sixth frame is the check read, sent by the configuration reply itself.
    const Frames expected = {rig::readConfig(),  rig::readCheck(),    rig::readPosition(),
                             rig::readVersion(), rig::readPosition(), rig::readPosition()};
    QCOMPARE(wire, expected);
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QVERIFY(r.commandsEnabled());
    QVERIFY(r.w.Timer2->isActive());
    QVERIFY(!r.w.Timer3->isActive());
    QVERIFY(!r.w.Combo1->isEnabled());
    QCOMPARE(r.w.Command1->text(), QStringLiteral("关闭串口"));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("配置参数读取成功"));
    QCOMPARE(r.w.Label19->text(), QStringLiteral("Pass"));
    QCOMPARE(r.w.Label20->text(), QStringLiteral("Ver0022"));
    QCOMPARE(r.w.Text10->text(), QStringLiteral("999"));

    QCOMPARE(r.w.Combo2->currentText(), QStringLiteral("9600"));
    QCOMPARE(r.w.Combo8->currentText(), QStringLiteral("EVEN"));
    QCOMPARE(r.w.Combo3->currentText(), QStringLiteral("MODBUS"));
    QCOMPARE(r.w.Combo4->currentText(), QStringLiteral("单圈"));
    QCOMPARE(r.w.Combo5->currentText(), QStringLiteral("循环"));
    QCOMPARE(r.w.Combo6->currentText(), QStringLiteral("逆时针"));
    QCOMPARE(r.w.Combo7->currentText(), QStringLiteral("7组"));
    QCOMPARE(r.w.Combo7->selectedIndex(), 1);
    const QStringList texts = {"12",  "65536",  "2147483647", "4000", "1000",
                               "100", "123456", "42",         "9"};
    const QList<QLineEdit *> boxes = {r.w.Text1, r.w.Text2, r.w.Text3, r.w.Text4, r.w.Text5,
                                      r.w.Text6, r.w.Text7, r.w.Text8, r.w.Text9};
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(boxes[i]->text(), texts[i]);
    QVERIFY(r.texts.isEmpty());

    // What was read saves back unchanged, apart from the protocol code mapping.
    r.w.Command3_Click();
    // The write has seven header bytes and then 38 data bytes, 19 registers of two, so mid(7, 38)
    // leaves out the CRC. A configuration reply holds 42 data bytes; the last four are the preset,
    // which a save does not write. value(0) yields an empty array if no frame was sent, so that
    // case fails the comparison instead of reading past the end.
    QCOMPARE(r.tick().value(0).mid(7, 38), c.registers().left(38));
}

void TestForm1Connect::checkAndTickOrder_data()
{
    QTest::addColumn<bool>("tickFirst");
    QTest::addColumn<bool>("exception");
    QTest::newRow("check reply, then tick") << false << false;
    QTest::newRow("exception reply, then tick") << false << true;
    QTest::newRow("tick, then check reply") << true << false;
    QTest::newRow("tick, then exception reply") << true << true;
}

void TestForm1Connect::checkAndTickOrder()
{
    QFETCH(bool, tickFirst);
    QFETCH(bool, exception);
    // All-zero check registers show as Fail, while one non-zero register is enough for Pass. An
    // exception carries no result at all, hence the third text.
    const QByteArray answer = exception ? replies::exception() : replies::check({0, 0, 0, 0, 0, 0});
    const QString indicator = exception ? QStringLiteral("Unknow") : QStringLiteral("Fail");

    Window r;
    r.open();
    r.tick();
    r.feed(EncoderConfig().reply());
    QCOMPARE(r.m().PollState, uint8_t(StateConnectCheck));
    if (tickFirst) {
        // The tick finds the check still out: once the wait for it is over, it
        // reads the configuration again.
        QVERIFY(r.waitForAnswer());
        QCOMPARE(r.tick(), Frames({rig::readConfig()}));
        QCOMPARE(r.m().PollState, uint8_t(StatePoll));
        QCOMPARE(r.w.Label18->text(), QStringLiteral("读取参数中"));
        // A late answer to the first check, arriving while the repeated configuration read is
        // still out. It must not stop the reply to that read from starting a second check.
        r.feed(answer);
        // The repeated read is answered and its check follows.
        r.comm->clearSent();
        r.feed(EncoderConfig().reply());
        QCOMPARE(r.m().PollState, uint8_t(StateReadCheck));
        QCOMPARE(r.comm->sent(), Frames({rig::readCheck()}));
        QVERIFY(r.tick().isEmpty());
        r.feed(answer);
    } else {
        r.feed(answer);
        QVERIFY(r.commandsEnabled());
        QCOMPARE(r.tick(), Frames({rig::readPosition()}));
    }
    QVERIFY(r.commandsEnabled());
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QCOMPARE(r.w.Label19->text(), indicator);

    // The connect sequence goes on to the version.
    r.tick();
    // LoadOnConnect is still set in both orders, so this position reply is what turns the poll to
    // the version.
    r.feed(replies::position(3));
    QCOMPARE(r.tick(), Frames({rig::readVersion()}));
    r.feed(replies::version(22));
    QCOMPARE(r.w.Label20->text(), QStringLiteral("Ver0022"));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
    QVERIFY(r.commandsEnabled());
    QVERIFY(r.texts.isEmpty());
}

void TestForm1Connect::lostCheckReply()
{
    Window r;
    r.open();
    r.tick();
    r.feed(EncoderConfig().reply());
    // No check reply comes; after the wait the tick reads the configuration again.
    QVERIFY(r.waitForAnswer());
    QCOMPARE(r.tick(), Frames({rig::readConfig()}));
    // The repeated read left the state at StatePoll, so the next tick polls the position without
    // waiting for the configuration. When that reply does come, it still starts a check.
    QCOMPARE(r.tick(), Frames({rig::readPosition()}));
    r.comm->clearSent();
    r.feed(EncoderConfig().reply());
    QCOMPARE(r.comm->sent(), Frames({rig::readCheck()}));
    QVERIFY(r.commandsDisabled());
    r.feed(replies::check({0, 0, 1, 0, 0, 0}));
    QVERIFY(r.commandsEnabled());
    QCOMPARE(r.w.Label19->text(), QStringLiteral("Pass"));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QCOMPARE(r.tick(), Frames({rig::readPosition()}));
}

// A read asked for by the operator takes the place of the awaited version, but the version is not
// forgotten: LoadOnConnect stays 1 through the read and its check, and the next position reply
// leads to a second version request.
void TestForm1Connect::readDuringVersionRequest()
{
    Window r;
    r.open();
    r.tick();
    r.feed(EncoderConfig().reply());
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    r.tick();
    r.feed(replies::position(10));
    QCOMPARE(r.m().PollState, uint8_t(StateVersionRequest));
    QCOMPARE(r.tick(), Frames({rig::readVersion()}));

    r.w.Command2_Click();
    QCOMPARE(r.tick(), Frames({rig::readConfig()}));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("读取参数中"));
    r.comm->clearSent();
    r.feed(EncoderConfig().reply());
    QCOMPARE(r.m().PollState, uint8_t(StateReadCheck));
    QCOMPARE(r.comm->sent(), Frames({rig::readCheck()}));
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(1));

    QCOMPARE(r.tick(), Frames({rig::readPosition()}));
    r.feed(replies::position(11));
    QCOMPARE(r.tick(), Frames({rig::readVersion()}));
    r.feed(replies::version(7));
    QCOMPARE(r.w.Label20->text(), QStringLiteral("Ver0007"));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
    QCOMPARE(r.tick(), Frames({rig::readPosition()}));
}

void TestForm1Connect::checkNeverAnswered_data()
{
    QTest::addColumn<bool>("versionRefused");
    QTest::newRow("version reply") << false;
    QTest::newRow("version refused") << true;
}

// The check reply and the reply to the repeated read are both lost (glued into
// one run behind a damaged check reply): the version still ends the connect
// sequence.
void TestForm1Connect::checkNeverAnswered()
{
    QFETCH(bool, versionRefused);
    Window r;
    r.open();
    r.tick();
    r.feed(EncoderConfig().reply());
    QVERIFY(r.waitForAnswer());
    QCOMPARE(r.tick(), Frames({rig::readConfig()}));
    QByteArray damaged = replies::check({0, 0, 0, 0, 0, 1});
    // The last byte belongs to the CRC, so one flipped bit spoils the check reply. The intact
    // configuration reply glued behind it is lost too: the next tick polls the position instead of
    // awaiting a check.
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 0x01);
    r.feed(damaged + EncoderConfig().reply());
    QCOMPARE(r.tick(), Frames({rig::readPosition()}));
    r.feed(replies::position(3));
    QCOMPARE(r.tick(), Frames({rig::readVersion()}));
    // No check has been answered, so the buttons are still off this late in the sequence. Either
    // answer to the version request turns them on.
    QVERIFY(r.commandsDisabled());

    r.feed(versionRefused ? replies::exception() : replies::version(22));
    QVERIFY(r.commandsEnabled());
    QCOMPARE(r.m().connectPhase, ConnectPhase::Connected);
    QCOMPARE(r.w.Label19->text(), QStringLiteral("Unknow"));
    QCOMPARE(r.w.Label20->text(), versionRefused ? QStringLiteral(" ") : QStringLiteral("Ver0022"));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
    QCOMPARE(r.tick(), Frames({rig::readPosition()}));
    QVERIFY(r.texts.isEmpty());
}

void TestForm1Connect::phaseFollowsTheLink()
{
    Window r;
    QCOMPARE(r.m().connectPhase, ConnectPhase::Closed);
    r.open();
    QCOMPARE(r.m().connectPhase, ConnectPhase::Connecting);
    r.tick();
    r.feed(EncoderConfig().reply());
    QCOMPARE(r.m().connectPhase, ConnectPhase::Connecting);
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QCOMPARE(r.m().connectPhase, ConnectPhase::Connected);
    r.w.Command1_Click();
    QCOMPARE(r.m().connectPhase, ConnectPhase::Closed);

    // A decoding failure while the configuration is awaited ends the connect sequence too.
    r.open();
    QCOMPARE(r.m().connectPhase, ConnectPhase::Connecting);
    // Bytes 0 to 2 are address, function and byte count, and each register takes two more, so byte
    // 6 is the low half of the second register, the baud code. Code 6 is out of range and decoding
    // stops there.
    r.feed(rig::withByte(EncoderConfig().reply(), 6, 6));
    QCOMPARE(r.m().connectPhase, ConnectPhase::Connected);
    QVERIFY(r.commandsEnabled());

    // So does the timeout, by closing the port.
    r.w.Command1_Click();
    r.open();
    r.w.Timer3_Timer();
    QCOMPARE(r.texts.size(), 1);
    QCOMPARE(r.m().connectPhase, ConnectPhase::Closed);
    QVERIFY(!r.comm->portOpen());
}

// A button enabled by other means does not end the connect sequence: the
// check reply that answers it still enables all four.
void TestForm1Connect::phaseIsNotReadFromTheButtons()
{
    Window r;
    r.open();
    // Makes the buttons disagree with connectPhase. Were the phase judged by this button, the
    // check reply arriving in StatePoll would count as one after connecting, and the other buttons
    // would stay off.
    r.w.Command2->setEnabled(true);
    r.tick();
    r.feed(EncoderConfig().reply());
    QVERIFY(r.waitForAnswer());
    QCOMPARE(r.tick(), Frames({rig::readConfig()})); // the tick moved on to StatePoll
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QVERIFY(r.commandsEnabled());
    QCOMPARE(r.m().connectPhase, ConnectPhase::Connected);

    // Once connected, a check reply to a later read leaves the buttons alone.
    r.w.Command3->setEnabled(false);
    // Command3 was switched off above as a marker: if the check reply of this read enabled the
    // buttons again, it would come back on.
    r.w.Command2_Click();
    r.tick();
    r.feed(EncoderConfig().reply());
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QVERIFY(!r.w.Command3->isEnabled());
}

QTEST_MAIN(TestForm1Connect)
#include "tst_form1_connect.moc"
