/*
 * Checks how encoder replies reach the window: positions, checks, versions, write
 * acknowledgements, exceptions and whole configurations. Most tests put PollState, LoadOnConnect
 * or connectPhase where they want it, feed a reply and compare labels, controls, timers, buttons
 * and sent frames. The configuration controls are compared as one ordered list, held against
 * kStartUp and kChanged. Decoding fills the controls in that same order, so a reply that fails
 * part-way leaves new values at the front and start-up values behind. A failure in one of the two
 * connect states also stops the timeout and turns the buttons on.
 */
#include "form1_rig.h"

#include <QtTest>

using rig::EncoderConfig;
using rig::Window;

using Frames = QList<QByteArray>;
Q_DECLARE_METATYPE(Frames)
Q_DECLARE_METATYPE(ConnectPhase)

namespace {
// Kept as UTF-8 bytes, so it has to be decoded before it is compared with a label. The window
// shows this text for a value out of range and also when the check read cannot be sent.
const char *const kOverflow = "数据超范围溢出";

// A configuration whose every value differs from the window's start-up values.
EncoderConfig changedConfig()
{
    EncoderConfig c;
    c.address = 7;
    c.baud = 2;
    c.parity = 1;
    // Protocol codes are not list positions: code 4 selects entry 1 of Combo3, whereas baud code 2
    // selects entry 2 of Combo2.
    c.protocol = 4;
    // Zero still counts as a change, because Combo4 starts with no entry selected, which reads as
    // -1.
    c.turns = 0;
    c.mode = 2;
    c.direction = 1;
    c.resolution = 1024;
    c.gear = 1;
    c.currentHigh = 500;
    c.currentLow = 20;
    c.cycle = 100000;
    c.reciprocation = 200000;
    c.upper = 300000;
    c.lower = 5;
    c.preset = 77;
    return c;
}

// What each configuration control shows, in display order.
QStringList shown(Form1 &w)
{
    // Index and text are both taken because an editable selector can show text with no entry
    // selected, such as "-1:115200" at start-up. The selectors take places 0 to 6 and Text1 to
    // Text9 places 7 to 15. A change of order here has to be made in kStartUp, kChanged and the
    // indexes of configFailure_data as well.
    QStringList out;
    for (Selector *s : {w.Combo2, w.Combo3, w.Combo4, w.Combo5, w.Combo6, w.Combo7, w.Combo8})
        out << QStringLiteral("%1:%2").arg(s->selectedIndex()).arg(s->currentText());
    for (QLineEdit *t :
         {w.Text1, w.Text2, w.Text3, w.Text4, w.Text5, w.Text6, w.Text7, w.Text8, w.Text9})
        out << t->text();
    return out;
}

const QStringList kStartUp = {"-1:115200", "-1:主动", "-1:多圈", "-1:往复", "-1:顺时针", "-1:6组",
                              "-1:无校验", "1",       "4096",    "4096",    "3600",      "3276",
                              "0",         "4096",    "0",       "0"};
const QStringList kChanged = {"2:19200", "1:被动", "0:单圈", "2:测速", "1:逆时针", "1:7组",
                              "1:ODD",   "7",      "100000", "200000", "1024",     "500",
                              "20",      "300000", "5",      "77"};
} // namespace

class TestForm1Replies : public QObject {
    Q_OBJECT
private slots:
    void handle_data();
    void handle();
    void shortReplyClaimingMoreIgnored();
    void configReply_data();
    void configReply();
    void configFailure_data();
    void configFailure();
    void checkSendFailureIsDecodingFailure();
    void configReplacesTypedText();
    void stalePositionIsGreyedAndDescribed();
};

// The transition's own table covers every state; these rows show that each
// part of its result reaches the window.
void TestForm1Replies::handle_data()
{
    // The columns up to reply set the window up, and those from stateAfter on say how it must look
    // afterwards. The row helper below has to insert its values in exactly this order and with
    // these types.
    QTest::addColumn<bool>("open");
    QTest::addColumn<ConnectPhase>("phase");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("load");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<int>("loadAfter");
    QTest::addColumn<QString>("label18");
    QTest::addColumn<QString>("label19");
    QTest::addColumn<QString>("label20");
    QTest::addColumn<QString>("text10");
    QTest::addColumn<bool>("buttonsAfter");

    using namespace replies;
    // In the rows, "s18", "s19", "s20" and "s10" mean that the field is left alone: handle()
    // writes these markers into the labels and Text10 before it feeds the reply.
    const auto row = [](const char *name, bool open, ConnectPhase phase, int state, int load,
                        const QByteArray &reply, int stateAfter, int loadAfter, const char *l18,
                        const char *l19, const char *l20, const char *t10, bool buttonsAfter) {
        QTest::newRow(name) << open << phase << state << load << reply << stateAfter << loadAfter
                            << QString::fromUtf8(l18) << QString::fromUtf8(l19)
                            << QString::fromUtf8(l20) << QString::fromUtf8(t10) << buttonsAfter;
    };
    const ConnectPhase connected = ConnectPhase::Connected;
    const ConnectPhase connecting = ConnectPhase::Connecting;
    // 0x80000001 is 2147483649, above the signed 32-bit maximum of 2147483647, so it cannot be
    // shown and Text10 keeps its old text.
    const QByteArray posTop = read(bytes({0x80, 0x00, 0x00, 0x01}));

    // open phase state load reply -> state load L18 L19 L20 T10 buttons
    row("position 256", true, connected, StatePoll, 0, read(bytes({0x00, 0x00, 0x01, 0x00})),
        StatePoll, 0, "s18", "s19", "s20", "256", true);
    // The read the operator asked for still goes out; the version is asked later.
    row("position, load 1, read pending", true, connected, StateReadRequest, 1, position(7),
        StateReadRequest, 1, "s18", "s19", "s20", "7", true);
    // A position that fails to decode does not lead on to the version request: the state stays at
    // StatePoll and LoadOnConnect at 1.
    row("position top bit", true, connected, StatePoll, 1, posTop, StatePoll, 1, kOverflow, "s19",
        "s20", "s10", true);
    // The same failure in a connect state ends the connect sequence, although the reply awaited
    // there was a configuration and not a position.
    row("position top bit, connect load", true, connecting, StateConnectLoad, 1, posTop, StatePoll,
        1, kOverflow, "s19", "s20", "s10", true);
    row("check, connect check", true, connecting, StateConnectCheck, 1, check({0, 0, 0, 0, 0, 1}),
        StatePoll, 1, "s18", "Pass", "s20", "s10", true);
    // The phase and not the state turns the buttons on, so a check reply that comes after the
    // state has moved on still does it, and with Fail just as with Pass.
    row("check after a tick moved on", true, connecting, StatePoll, 1, check({0, 0, 0, 0, 0, 0}),
        StatePoll, 1, "s18", "Fail", "s20", "s10", true);
    row("check, read check", true, connected, StateReadCheck, 0, check({1, 0, 0, 0, 0, 0}),
        StatePoll, 0, "s18", "Pass", "s20", "s10", true);
    // The result is still shown after the close, but with the phase at Closed the buttons stay
    // off.
    row("check after the close", false, ConnectPhase::Closed, StatePoll, 1,
        check({0, 0, 0, 0, 0, 1}), StatePoll, 1, "s18", "Pass", "s20", "s10", false);
    row("version 22", true, connected, StateVersionRequest, 1, version(22), StatePoll, 0, "s18",
        "s19", "Ver0022", "s10", true);
    row("write ack", true, connected, StateSaveRequest, 0, writeAck(0, 19), StateSaveRequest, 0,
        "保存配置参数成功", "s19", "s20", "s10", true);
    // 0x83 is the read function 0x03 with the Modbus exception bit 0x80 set. It does not say which
    // read was refused, so the state decides: the check here, the version in the next row, and no
    // visible effect in StatePoll.
    row("0x83, connect check", true, connecting, StateConnectCheck, 1, exception(), StatePoll, 1,
        "s18", "Unknow", "s20", "s10", true);
    row("0x83, version request", true, connected, StateVersionRequest, 1, exception(), StatePoll, 0,
        "s18", "s19", " ", "s10", true);
    row("0x83, poll", true, connected, StatePoll, 1, exception(), StatePoll, 1, "s18", "s19", "s20",
        "s10", true);
    // 0x90 refuses a write, function 0x10, so it does not answer the awaited check, and both the
    // state and the buttons stay as they are.
    row("0x90, connect check", true, connecting, StateConnectCheck, 1, exception(0x90),
        StateConnectCheck, 1, "s18", "s19", "s20", "s10", false);
    // The position is taken although the frame carries slave address 5 and Text1 shows 1 at
    // start-up.
    row("slave address 5", true, connected, StatePoll, 0, read(bytes({0, 0, 0, 9}), 5), StatePoll,
        0, "s18", "s19", "s20", "9", true);
}

void TestForm1Replies::handle()
{
    QFETCH(bool, open);
    QFETCH(ConnectPhase, phase);
    QFETCH(int, state);
    QFETCH(int, load);
    QFETCH(QByteArray, reply);
    QFETCH(int, stateAfter);
    QFETCH(int, loadAfter);
    QFETCH(QString, label18);
    QFETCH(QString, label19);
    QFETCH(QString, label20);
    QFETCH(QString, text10);
    QFETCH(bool, buttonsAfter);

    Window r;
    if (open)
        r.open();
    // As the window stands in that phase.
    for (QPushButton *b : r.commands())
        b->setEnabled(phase == ConnectPhase::Connected);
    // Set after open(), which gives these variables values of its own; the other way round the
    // row's values would be overwritten.
    r.m().connectPhase = phase;
    r.m().PollState = uint8_t(state);
    r.m().LoadOnConnect = uint8_t(load);
    r.w.Label18->setText("s18");
    r.w.Label19->setText("s19");
    r.w.Label20->setText("s20");
    r.w.Text10->setText("s10");
    // Remembered rather than assumed, because the row with the closed port skips open(), which
    // starts this timer.
    const bool timer3 = r.w.Timer3->isActive();
    const QStringList config = shown(r.w);

    r.feed(reply);
    QCOMPARE(int(r.m().PollState), stateAfter);
    QCOMPARE(int(r.m().LoadOnConnect), loadAfter);
    QCOMPARE(r.w.Label18->text(), label18);
    QCOMPARE(r.w.Label19->text(), label19);
    QCOMPARE(r.w.Label20->text(), label20);
    QCOMPARE(r.w.Text10->text(), text10);
    QCOMPARE(r.commandsEnabled(), buttonsAfter);
    QCOMPARE(r.commandsDisabled(), !buttonsAfter);
    // The buttons come on exactly when the connect sequence ends.
    const bool connects = phase == ConnectPhase::Connecting && buttonsAfter;
    QCOMPARE(r.m().connectPhase, connects ? ConnectPhase::Connected : phase);
    // Only a decoding failure in the connect states stops the timeout.
    const bool stopsTimeout =
        label18 == kOverflow && (state == StateConnectLoad || state == StateConnectCheck);
    QCOMPARE(r.w.Timer3->isActive(), timer3 && !stopsTimeout);
    QCOMPARE(shown(r.w), config);
    // None of the replies in the table makes the window send at once. A configuration reply does,
    // and has its own test below.
    QVERIFY(r.comm->sent().isEmpty());
    QVERIFY(r.texts.isEmpty());
    QCOMPARE(r.comm->portOpen(), open);
}

void TestForm1Replies::shortReplyClaimingMoreIgnored()
{
    Window r;
    r.open();
    r.feed(changedConfig().reply()); // leaves a whole configuration in RxBuffer
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    r.w.Label18->setText("s18");
    r.w.Text1->setText("typed");
    r.comm->clearSent();

    // Claims 42 data bytes, carries two.
    r.feed(replies::seal(replies::bytes({0x00, 0x03, 42, 0x00, 0x09})));
    // 42 is the byte count of a full configuration, 21 registers of two bytes. Were the claimed
    // count believed over the bytes received, the configuration left in RxBuffer would be decoded
    // again and replace the typed text.
    QCOMPARE(r.w.Text1->text(), QStringLiteral("typed"));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("s18"));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QVERIFY(r.comm->sent().isEmpty());

    // Claims a position, carries one byte of it.
    r.w.Text10->setText("s10");
    r.feed(replies::seal(replies::bytes({0x00, 0x03, 4, 0x01})));
    QCOMPARE(r.w.Text10->text(), QStringLiteral("s10"));
}

void TestForm1Replies::configReply_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("stateAfter");
    // This is the one state that leads to StateConnectCheck. From the others the same reply leads
    // to StateReadCheck, even when a connect check was already out.
    QTest::newRow("connect load") << int(StateConnectLoad) << int(StateConnectCheck);
    QTest::newRow("poll") << int(StatePoll) << int(StateReadCheck);
    QTest::newRow("read request pending") << int(StateReadRequest) << int(StateReadCheck);
    QTest::newRow("connect check") << int(StateConnectCheck) << int(StateReadCheck);
    QTest::newRow("read check") << int(StateReadCheck) << int(StateReadCheck);
    QTest::newRow("version request") << int(StateVersionRequest) << int(StateReadCheck);
}

void TestForm1Replies::configReply()
{
    QFETCH(int, state);
    QFETCH(int, stateAfter);
    Window r;
    r.open();
    r.m().PollState = uint8_t(state);
    r.m().LoadOnConnect = 1;
    r.w.Label19->setText("s19");
    // Makes sure the timeout is running, so that finding it stopped below is the work of the
    // reply.
    QVERIFY(r.w.Timer3->isActive());

    r.feed(changedConfig().reply());
    QCOMPARE(shown(r.w), kChanged);
    QCOMPARE(r.w.Label18->text(), QStringLiteral("配置参数读取成功"));
    QVERIFY(!r.w.Timer3->isActive());
    QVERIFY(r.w.Timer2->isActive());
    QCOMPARE(int(r.m().PollState), stateAfter);
    QCOMPARE(r.m().LoadOnConnect, uint8_t(1));
    // The check read goes out while the reply is handled, with no tick in between. The buttons
    // stay off because only the configuration, not the check, has been answered.
    QCOMPARE(r.comm->sent(), Frames({rig::readCheck()}));
    QVERIFY(r.commandsDisabled());
    QCOMPARE(r.w.Label19->text(), QStringLiteral("s19"));
}

void TestForm1Replies::configFailure_data()
{
    QTest::addColumn<int>("failing"); // index in display order
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("state");

    struct Step {
        const char *name;
        int index, position, value;
    };
    // Positions count bytes of the reply from 0, while indexes follow shown(), and the two orders
    // differ: parity is at byte 8, ahead of the protocol at byte 10, yet its Combo8 is filled
    // after Combo7. Selectors get a code that is out of range. The 32-bit fields get the top bit
    // set in their first byte, so a cycle of 100000 becomes 2147583648, over the signed limit.
    const Step steps[] = {
        {"Combo2 6", 0, 6, 6},           {"Combo3 code 6", 1, 10, 6},
        {"Combo4 2", 2, 12, 2},          {"Combo5 3", 3, 14, 3},
        {"Combo6 2", 4, 16, 2},          {"Combo7 2", 5, 20, 2},
        {"Combo8 3", 6, 8, 3},           {"Text2 top bit", 8, 25, 0x80},
        {"Text3 top bit", 9, 29, 0x80},  {"Text7 top bit", 13, 33, 0x80},
        {"Text8 top bit", 14, 37, 0xFF}, {"Text9 top bit", 15, 41, 0x80},
    };
    for (const Step &s : steps) {
        for (int state : {int(StateConnectLoad), int(StatePoll)})
            QTest::addRow("%s, state %d", s.name, state)
                << s.index << s.position << s.value << state;
    }
    QTest::newRow("Combo3 code 6, connect check") << 1 << 10 << 6 << int(StateConnectCheck);
    QTest::newRow("Text9 top bit, read check") << 15 << 41 << 0x80 << int(StateReadCheck);
}

void TestForm1Replies::configFailure()
{
    QFETCH(int, failing);
    QFETCH(int, position);
    QFETCH(int, value);
    QFETCH(int, state);
    Window r;
    r.open();
    r.m().PollState = uint8_t(state);
    QCOMPARE(shown(r.w), kStartUp);

    r.feed(rig::withByte(changedConfig().reply(), position, value));
    // Nothing is rolled back: controls ahead of the failing one keep their new values. When Combo8
    // fails at index 6, entries 0 to 5 come from kChanged and 6 to 15 from kStartUp.
    const QStringList expected = kChanged.mid(0, failing) + kStartUp.mid(failing);
    QCOMPARE(shown(r.w), expected);
    QCOMPARE(r.w.Label18->text(), QString::fromUtf8(kOverflow));
    QVERIFY(r.comm->sent().isEmpty());
    QVERIFY(r.texts.isEmpty());
    QCOMPARE(r.m().LoadOnConnect, uint8_t(1));
    // It is the state that counts here, not the phase: in StatePoll or StateReadCheck the timeout
    // runs on and the buttons stay off, although the window is still connecting.
    if (state == StateConnectLoad || state == StateConnectCheck) {
        QVERIFY(!r.w.Timer3->isActive());
        QVERIFY(r.commandsEnabled());
        QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    } else {
        QVERIFY(r.w.Timer3->isActive());
        QVERIFY(r.commandsDisabled());
        QCOMPARE(int(r.m().PollState), state);
    }
}

void TestForm1Replies::checkSendFailureIsDecodingFailure()
{
    Window r;
    r.open();
    // Hits the check read, which is sent after the controls have been filled. That is why all the
    // new values are shown although the status reports an overflow.
    r.comm->failNextOutput();
    r.feed(changedConfig().reply());
    QCOMPARE(shown(r.w), kChanged);
    QCOMPARE(r.w.Label18->text(), QString::fromUtf8(kOverflow));
    QVERIFY(!r.w.Timer3->isActive());
    QVERIFY(r.commandsEnabled());
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QVERIFY(r.comm->sent().isEmpty());
    QVERIFY(r.texts.isEmpty());
    // The connect sequence goes on: the first position reply asks for the version.
    QCOMPARE(r.tick(), Frames({rig::readPosition()}));
    r.feed(replies::position(5));
    QCOMPARE(r.m().PollState, uint8_t(StateVersionRequest));
}

void TestForm1Replies::configReplacesTypedText()
{
    Window r;
    r.open();
    r.w.Combo3->setSelectedIndex(1);
    QTest::keyClicks(r.w.Combo3->lineEdit(), "x");
    QTest::keyClicks(r.w.Combo2->lineEdit(), "00");
    // Typing drops the selection. The reply then selects the entry chosen before, and has to
    // rewrite the text all the same; skipping it as unchanged would leave the typed "x" in place.
    QCOMPARE(r.w.Combo3->selectedIndex(), -1);
    r.feed(changedConfig().reply()); // protocol entry 1, the one selected before typing
    QCOMPARE(r.w.Combo3->currentText(), QStringLiteral("被动"));
    QCOMPARE(r.w.Combo3->selectedIndex(), 1);
    QCOMPARE(r.w.Combo2->currentText(), QStringLiteral("19200"));
    QCOMPARE(r.w.Combo2->selectedIndex(), 2);
    // The typed text must not have become an entry of its own.
    QCOMPARE(r.w.Combo3->count(), 3);
}

// A second of polls gone unanswered greys Text10 and says so to assistive
// technology; nothing else changes, and the first answer restores it.
void TestForm1Replies::stalePositionIsGreyedAndDescribed()
{
    Window r;
    r.connectWith();
    r.feed(replies::position(1234));
    const QColor current = r.w.Text10->palette().color(QPalette::Active, QPalette::Text);
    const QColor greyed = r.w.palette().color(QPalette::Disabled, QPalette::Text);
    // With equal colours the comparisons below would prove nothing about the greying.
    QVERIFY(current != greyed);
    QCOMPARE(r.w.Text10->accessibleDescription(), QString());
    const QString status = r.w.Label18->text();
    // Five ticks without an answer leave the field as it is; the sixth, after the loop, greys it.
    for (int i = 0; i < 5; ++i) {
        r.tick();
        QCOMPARE(r.w.Text10->palette().color(QPalette::Active, QPalette::Text), current);
    }
    r.tick();
    QCOMPARE(r.w.Text10->palette().color(QPalette::Active, QPalette::Text), greyed);
    // Qt paints from the Inactive group while another window is active, so that group has to
    // change too.
    QCOMPARE(r.w.Text10->palette().color(QPalette::Inactive, QPalette::Text), greyed);
    QCOMPARE(r.w.Text10->accessibleDescription(), QStringLiteral("位置未更新"));
    QCOMPARE(r.w.Text10->text(), QStringLiteral("1234"));
    QCOMPARE(r.w.Label18->text(), status);
    QVERIFY(r.commandsEnabled());
    // Only the colour is borrowed from the Disabled group; the field itself stays enabled and
    // keeps the last position.
    QVERIFY(r.w.Text10->isEnabled());

    r.feed(replies::position(1235));
    QCOMPARE(r.w.Text10->text(), QStringLiteral("1235"));
    QCOMPARE(r.w.Text10->palette().color(QPalette::Active, QPalette::Text), current);
    QCOMPARE(r.w.Text10->accessibleDescription(), QString());
}

QTEST_MAIN(TestForm1Replies)
#include "tst_form1_replies.moc"
