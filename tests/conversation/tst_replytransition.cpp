/*
 * Drives replyTransition() with decoded replies and link states and checks the outcome it returns.
 * A table row starts from an outcome whose next state equals the state before, and the chained
 * setters of Expect add the effects the reply should have, so an effect that is not listed is
 * checked to have kept its default. Two further tests run failed decodings through the reply kinds
 * and the poll states 0 to 10, and play one connect sequence in which the next state of an outcome
 * is the input for the following reply. No port, timer or window takes part.
 */
#include "poll_state.h"
#include "reply_transition.h"

#include <QTest>

// Makes the types usable as columns in transition_data() and with QFETCH in transition(). The
// macro has to stand at global scope, so these lines cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(DecodedReply)
Q_DECLARE_METATYPE(LinkState)
Q_DECLARE_METATYPE(ReplyOutcome)

namespace {
constexpr ConnectPhase kClosed = ConnectPhase::Closed;
constexpr ConnectPhase kConnecting = ConnectPhase::Connecting;
constexpr ConnectPhase kConnected = ConnectPhase::Connected;

// The status text expected of a failed decoding, whatever the kind of reply. It is UTF-8, so it
// has to go through QString::fromUtf8 before it is compared.
const char *const kOverflow = "数据超范围溢出";

// Builds the state a reply finds. The phase defaults to connected, so the rows name it only inside
// the connect sequence or after a close. The poll state is a plain number, which lets rows pass
// values such as 6, 10 or 255.
LinkState at(uint8_t pollState, uint8_t loadOnConnect, ConnectPhase phase = kConnected)
{
    return {pollState, loadOnConnect, phase};
}

// A reply that was decoded: the false in the middle is the failure flag that failed() sets. Kinds
// that show no text of their own, such as a configuration or a write acknowledgement, leave the
// text empty.
DecodedReply reply(ReplyKind kind, const char *text = "")
{
    return {kind, false, QString::fromUtf8(text)};
}
// A reply whose decoding failed. It carries no text; failureInEveryKind() puts one in to prove
// that it is not used.
DecodedReply failed(ReplyKind kind)
{
    return {kind, true, QString()};
}
// The value goes in as text, already decoded, and the rows expect the same text back as the
// caption.
DecodedReply position(const char *digits)
{
    return reply(ReplyKind::Position, digits);
}
// Rows pass "Pass" or "Fail". The third caption, "Unknow", is never passed in: the transition has
// to produce it itself when the check has no result.
DecodedReply check(const char *passOrFail)
{
    return reply(ReplyKind::Check, passOrFail);
}
DecodedReply version(const char *text)
{
    return reply(ReplyKind::Version, text);
}

// What a reply is expected to do, starting from "nothing changes".
struct Expect {
    // Only next is filled from the state before. Captions, flags and the frame to send keep the
    // values of a new ReplyOutcome, which is how a row says that nothing else happens.
    ReplyOutcome o;
    explicit Expect(const LinkState &before) { o.next = before; }
    // The setters return the object itself, so a row can chain them. Their order does not matter
    // as long as no field is set twice; then the last call would win.
    Expect &state(uint8_t s) { return with(o.next.pollState, s); }
    Expect &load(uint8_t l) { return with(o.next.loadOnConnect, l); }
    // Command2 to Command5 enabled, and the connect sequence over.
    Expect &connects() { return enables().with(o.next.phase, kConnected); }
    // Enabled with no connect sequence to end.
    Expect &enables() { return with(o.enableCommands, true); }
    // Expected of a decoded configuration in the states listed, and of a failure in
    // StateConnectLoad or StateConnectCheck, even after the close.
    Expect &stopsTimer3() { return with(o.stopLoadTimeout, true); }
    Expect &sends(RequestFrame f) { return with(o.send, f); }
    // A caption that is set, even to a single blank, differs from one left alone: the optional
    // then holds a value, and shown() keeps the two apart.
    Expect &status(const char *t) { return with(o.status, QString::fromUtf8(t)); }
    Expect &check(const char *t) { return with(o.check, QString::fromUtf8(t)); }
    Expect &version(const char *t) { return with(o.version, QString::fromUtf8(t)); }
    Expect &position(const char *t) { return with(o.position, QString::fromUtf8(t)); }

private:
    // Field and value have separate types so that a QString can be assigned to an
    // optional<QString>.
    template <typename T, typename V> Expect &with(T &field, const V &value)
    {
        field = value;
        return *this;
    }
};

// Turns a caption into text that QCOMPARE can print on a mismatch. The quotes make a blank
// visible: a caption of one space gives " " in quotes, while an empty optional gives (untouched).
QString shown(const std::optional<QString> &caption)
{
    return caption ? QLatin1Char('"') + *caption + QLatin1Char('"') : QStringLiteral("(untouched)");
}

// QCOMPARE compares C strings by their contents, so two phases can be compared by name and a
// mismatch prints the names. A value outside the three phases leaves the switch and gives "?".
const char *phaseName(ConnectPhase p)
{
    switch (p) {
    case kClosed:
        return "closed";
    case kConnecting:
        return "connecting";
    case kConnected:
        return "connected";
    }
    return "?";
}
} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once per row.
// connectSequence() has no table and runs once.
class TestReplyTransition : public QObject {
    Q_OBJECT
private slots:
    void transition_data();
    void transition();
    void failureInEveryKind_data();
    void failureInEveryKind();
    void connectSequence();
};

// The column names and types must match the QFETCH lines in transition(), and a row must stream
// its values in the order the columns are added.
void TestReplyTransition::transition_data()
{
    QTest::addColumn<DecodedReply>("reply");
    QTest::addColumn<LinkState>("before");
    QTest::addColumn<ReplyOutcome>("expected");

    // Takes the Expect by const reference, so a whole chain can be written in the call; only the
    // outcome inside it is stored in the table.
    const auto row = [](const char *name, const DecodedReply &r, const LinkState &before,
                        const Expect &e) { QTest::newRow(name) << r << before << e.o; };

    // Position replies: shown, then the version is asked for while the connect
    // sequence has not read it.
    row("position 256", position("256"), at(StatePoll, 0), Expect(at(StatePoll, 0)).position("256"));
    // 2147483647 is 2^31 - 1, the largest signed 32-bit value. A position with the top bit set
    // comes further down, as a failed decoding.
    row("position max", position("2147483647"), at(StatePoll, 0),
        Expect(at(StatePoll, 0)).position("2147483647"));
    row("position, load 1", position("256"), at(StatePoll, 1),
        Expect(at(StatePoll, 1)).position("256").state(StateVersionRequest));
    // While loadOnConnect is 1 the version request takes the place of the state found, here a
    // pending read. With 0, as in the next row, a pending save stays as it is.
    row("position, load 1, read pending", position("256"), at(StateReadRequest, 1),
        Expect(at(StateReadRequest, 1)).position("256").state(StateVersionRequest));
    row("position, load 0, save pending", position("256"), at(StateSaveRequest, 0),
        Expect(at(StateSaveRequest, 0)).position("256"));
    // A position does not end the connect sequence: the phase stays connecting although the
    // version is asked for.
    row("position, load 1, connecting", position("9"), at(StatePoll, 1, kConnecting),
        Expect(at(StatePoll, 1, kConnecting)).position("9").state(StateVersionRequest));
    // Before this open's configuration has come, other answers are late ones
    // of an earlier open: they change nothing.
    row("position, connect load", position("9"), at(StateConnectLoad, 1, kConnecting),
        Expect(at(StateConnectLoad, 1, kConnecting)));
    row("check, connect load", check("Pass"), at(StateConnectLoad, 1, kConnecting),
        Expect(at(StateConnectLoad, 1, kConnecting)));
    row("version, connect load", version("Ver0022"), at(StateConnectLoad, 1, kConnecting),
        Expect(at(StateConnectLoad, 1, kConnecting)));

    // Configuration replies: the check request follows at once.
    const struct {
        const char *name;
        uint8_t state;
        // Only StateConnectLoad leads to StateConnectCheck. A configuration that arrives in one of
        // the other states listed leads to StateReadCheck, even from StateConnectCheck itself.
        uint8_t next;
    } configs[] = {
        {"configuration, connect load", StateConnectLoad, StateConnectCheck},
        {"configuration, poll", StatePoll, StateReadCheck},
        {"configuration, read request pending", StateReadRequest, StateReadCheck},
        {"configuration, connect check", StateConnectCheck, StateReadCheck},
        {"configuration, read check", StateReadCheck, StateReadCheck},
        {"configuration, version request", StateVersionRequest, StateReadCheck},
    };
    for (const auto &c : configs) {
        // The phase is connecting in each row and no connects() is expected: a configuration alone
        // does not enable the commands, the check that follows does.
        const LinkState before = at(c.state, 1, kConnecting);
        row(c.name, reply(ReplyKind::Config), before,
            Expect(before)
                .status("配置参数读取成功")
                .stopsTimer3()
                .state(c.next)
                .sends(RequestFrame::ReadCheck));
    }

    // Check replies: the indicator, back to polling, and the end of the
    // connect sequence when it answers the connect-time check.
    row("check Fail, connect check", check("Fail"), at(StateConnectCheck, 1, kConnecting),
        Expect(at(StateConnectCheck, 1, kConnecting)).connects().state(StatePoll).check("Fail"));
    row("check Pass, connect check", check("Pass"), at(StateConnectCheck, 1, kConnecting),
        Expect(at(StateConnectCheck, 1, kConnecting)).connects().state(StatePoll).check("Pass"));
    // Same effect as above without connects(): the phase is already connected, so there is no
    // sequence to end.
    row("check, read check", check("Pass"), at(StateReadCheck, 0),
        Expect(at(StateReadCheck, 0)).state(StatePoll).check("Pass"));
    row("check, read pending", check("Fail"), at(StateReadRequest, 0),
        Expect(at(StateReadRequest, 0)).state(StatePoll).check("Fail"));
    // The poll state has already gone back to polling, yet the check still ends the sequence. What
    // decides is the connecting phase, not the state.
    row("check after a tick moved on", check("Pass"), at(StatePoll, 1, kConnecting),
        Expect(at(StatePoll, 1, kConnecting)).connects().check("Pass"));
    row("check of the repeated read, connecting", check("Pass"), at(StateReadCheck, 1, kConnecting),
        Expect(at(StateReadCheck, 1, kConnecting)).connects().state(StatePoll).check("Pass"));
    // After the close the result is still shown, but it must not enable the commands or turn the
    // phase back to connected.
    row("check after the close", check("Pass"), at(StatePoll, 1, kClosed),
        Expect(at(StatePoll, 1, kClosed)).check("Pass"));
    // A check returns to polling even from a number outside the named states used here. An
    // exception in state 6, further down, changes nothing.
    row("check, state 6", check("Pass"), at(6, 0),
        Expect(at(6, 0)).state(StatePoll).check("Pass"));

    // Version replies: the connect sequence has read it.
    row("version 0", version("Ver0000"), at(StateVersionRequest, 1),
        Expect(at(StateVersionRequest, 1)).state(StatePoll).load(0).version("Ver0000"));
    // Five digits show that the caption is passed on whole and not cut to the width of the other
    // rows.
    row("version 12345", version("Ver12345"), at(StateVersionRequest, 1),
        Expect(at(StateVersionRequest, 1)).state(StatePoll).load(0).version("Ver12345"));
    row("version, preset pending", version("Ver65535"), at(StatePresetRequest, 1),
        Expect(at(StatePresetRequest, 1)).state(StatePoll).load(0).version("Ver65535"));
    // With loadOnConnect already 0 only the caption changes.
    row("version, load 0", version("Ver0022"), at(StatePoll, 0),
        Expect(at(StatePoll, 0)).version("Ver0022"));
    // The connect-time check was never answered (its reply lost): the version
    // ends the connect sequence, with the check result unknown.
    row("version, check never answered", version("Ver0022"),
        at(StateVersionRequest, 1, kConnecting),
        Expect(at(StateVersionRequest, 1, kConnecting))
            .state(StatePoll)
            .load(0)
            .version("Ver0022")
            .connects()
            .check("Unknow"));
    row("version, read check, check never answered", version("Ver0007"),
        at(StateReadCheck, 1, kConnecting),
        Expect(at(StateReadCheck, 1, kConnecting))
            .state(StatePoll)
            .load(0)
            .version("Ver0007")
            .connects()
            .check("Unknow"));
    // State and load flag are reset as usual, but with the phase closed there is neither
    // connects() nor an "Unknow" check.
    row("version after the close", version("Ver0022"), at(StateVersionRequest, 1, kClosed),
        Expect(at(StateVersionRequest, 1, kClosed)).state(StatePoll).load(0).version("Ver0022"));

    // Write acknowledgements, of a save or a preset, change no state.
    row("write ack", reply(ReplyKind::WriteAck), at(StatePoll, 0),
        Expect(at(StatePoll, 0)).status("保存配置参数成功"));
    // The pending check survives the acknowledgement, so its answer is still handled in
    // StateReadCheck.
    row("write ack, read check", reply(ReplyKind::WriteAck), at(StateReadCheck, 1),
        Expect(at(StateReadCheck, 1)).status("保存配置参数成功"));

    // Exception replies, by the state they find.
    const DecodedReply refused = reply(ReplyKind::Exception);
    // In a check state a refusal counts as the answer to the check: the result is unknown, polling
    // goes on, and a running connect sequence ends just as it does after "Pass".
    row("exception, connect check", refused, at(StateConnectCheck, 1, kConnecting),
        Expect(at(StateConnectCheck, 1, kConnecting))
            .connects()
            .check("Unknow")
            .state(StatePoll));
    row("exception, read check", refused, at(StateReadCheck, 0),
        Expect(at(StateReadCheck, 0)).check("Unknow").state(StatePoll));
    row("exception, read check of the repeated read", refused, at(StateReadCheck, 1, kConnecting),
        Expect(at(StateReadCheck, 1, kConnecting)).connects().check("Unknow").state(StatePoll));
    // The caption becomes a single blank, which is neither empty nor untouched, and the load flag
    // goes to 0, so the next position does not ask for the version again.
    row("exception, version request", refused, at(StateVersionRequest, 1),
        Expect(at(StateVersionRequest, 1)).version(" ").state(StatePoll).load(0));
    row("exception, version request, check never answered", refused,
        at(StateVersionRequest, 1, kConnecting),
        Expect(at(StateVersionRequest, 1, kConnecting))
            .version(" ")
            .state(StatePoll)
            .load(0)
            .connects()
            .check("Unknow"));
    // States in which an exception has no effect at all. The load flag is 1 throughout, so a
    // change to it would show, and in "poll while connecting" the sequence must go on.
    const struct {
        const char *name;
        uint8_t state;
        ConnectPhase phase;
    } others[] = {
        {"exception, idle", StateIdle, kClosed},
        {"exception, connect load", StateConnectLoad, kConnecting},
        {"exception, poll", StatePoll, kConnected},
        {"exception, poll while connecting", StatePoll, kConnecting},
        {"exception, read request", StateReadRequest, kConnected},
        {"exception, save request", StateSaveRequest, kConnected},
        {"exception, preset request", StatePresetRequest, kConnected},
        {"exception, state 6", 6, kConnected},
        {"exception, state 10", 10, kConnected},
        {"exception, state 255", 255, kConnected},
    };
    for (const auto &o : others)
        row(o.name, refused, at(o.state, 1, o.phase), Expect(at(o.state, 1, o.phase)));

    // Replies of no known kind (another function code, 0x90, a byte count of 8).
    row("ignored, save request", reply(ReplyKind::Ignored), at(StateSaveRequest, 0),
        Expect(at(StateSaveRequest, 0)));
    // Unlike an exception in the same state, an ignored reply leaves the check unanswered and the
    // sequence running.
    row("ignored, connect check", reply(ReplyKind::Ignored), at(StateConnectCheck, 1, kConnecting),
        Expect(at(StateConnectCheck, 1, kConnecting)));

    // Decoding failures: the status line says so; in the connect states the
    // wait for the configuration ends and the buttons come on.
    row("position top bit", failed(ReplyKind::Position), at(StatePoll, 1),
        Expect(at(StatePoll, 1)).status(kOverflow));
    // Either kind of failed reply ends the wait, unlike the decoded position above that changes
    // nothing in StateConnectLoad.
    const struct {
        const char *name;
        ReplyKind kind;
        uint8_t state;
    } connectFailures[] = {
        {"position top bit, connect load", ReplyKind::Position, StateConnectLoad},
        {"configuration failed, connect load", ReplyKind::Config, StateConnectLoad},
        {"configuration failed, connect check", ReplyKind::Config, StateConnectCheck},
    };
    for (const auto &f : connectFailures) {
        const LinkState before = at(f.state, 1, kConnecting);
        row(f.name, failed(f.kind), before,
            Expect(before).stopsTimer3().connects().state(StatePoll).status(kOverflow));
    }
    // enables() instead of connects(): the state alone brings the commands on, while the phase has
    // to stay closed.
    row("configuration failed, connect check after the close", failed(ReplyKind::Config),
        at(StateConnectCheck, 1, kClosed),
        Expect(at(StateConnectCheck, 1, kClosed))
            .stopsTimer3()
            .enables()
            .state(StatePoll)
            .status(kOverflow));
    // The phase is connecting, but StatePoll is not one of the two connect states, so only the
    // status line changes and the timer is left alone.
    row("configuration failed, poll", failed(ReplyKind::Config), at(StatePoll, 1, kConnecting),
        Expect(at(StatePoll, 1, kConnecting)).status(kOverflow));
    row("configuration failed, read check", failed(ReplyKind::Config), at(StateReadCheck, 0),
        Expect(at(StateReadCheck, 0)).status(kOverflow));
}

// Compares one field at a time, so a failure points to the field that differs instead of to the
// outcome as a whole.
void TestReplyTransition::transition()
{
    QFETCH(DecodedReply, reply);
    QFETCH(LinkState, before);
    QFETCH(ReplyOutcome, expected);

    const ReplyOutcome got = replyTransition(reply, before);
    QCOMPARE(int(got.next.pollState), int(expected.next.pollState));
    QCOMPARE(int(got.next.loadOnConnect), int(expected.next.loadOnConnect));
    QCOMPARE(phaseName(got.next.phase), phaseName(expected.next.phase));
    QCOMPARE(shown(got.status), shown(expected.status));
    QCOMPARE(shown(got.check), shown(expected.check));
    QCOMPARE(shown(got.version), shown(expected.version));
    QCOMPARE(shown(got.position), shown(expected.position));
    QCOMPARE(got.stopLoadTimeout, expected.stopLoadTimeout);
    QCOMPARE(got.enableCommands, expected.enableCommands);
    QCOMPARE(int(got.send), int(expected.send));
}

// A failure is a failure whatever the reply was, and nothing decoded from it
// is shown.
void TestReplyTransition::failureInEveryKind_data()
{
    // The kind travels as an int and is cast back in the test, so ReplyKind needs no meta-type
    // declaration of its own.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");
    const ReplyKind kinds[] = {ReplyKind::Position, ReplyKind::Config,   ReplyKind::Check,
                               ReplyKind::Version,  ReplyKind::WriteAck, ReplyKind::Exception,
                               ReplyKind::Ignored};
    // 7 kinds times the states 0 to 10 gives 77 rows. The range also covers numbers the table
    // above uses without a name, such as 6.
    for (ReplyKind k : kinds)
        for (int s = 0; s <= 10; ++s)
            QTest::addRow("kind %d, state %d", int(k), s) << int(k) << s;
}

void TestReplyTransition::failureInEveryKind()
{
    QFETCH(int, kind);
    QFETCH(int, state);
    DecodedReply r = failed(ReplyKind(kind));
    // Planted so that a transition that shows the text of a failed reply is caught by the caption
    // checks below.
    r.text = QStringLiteral("never shown");
    const LinkState before = at(uint8_t(state), 1, kConnecting);
    const ReplyOutcome got = replyTransition(r, before);
    // The only thing the outcome may depend on: the checks below use this flag and never the kind.
    const bool connectState = state == StateConnectLoad || state == StateConnectCheck;
    QCOMPARE(got.status, std::optional<QString>(QString::fromUtf8(kOverflow)));
    // Even the check stays untouched, although the phase is connecting; "Unknow" belongs to
    // exceptions and late versions, not to failed decodings.
    QVERIFY(!got.check && !got.version && !got.position);
    QCOMPARE(got.stopLoadTimeout, connectState);
    QCOMPARE(got.enableCommands, connectState);
    QCOMPARE(int(got.next.pollState), connectState ? int(StatePoll) : state);
    // The flag survives the failure, so a later position can still lead to the version request.
    QCOMPARE(int(got.next.loadOnConnect), 1);
    QCOMPARE(phaseName(got.next.phase), phaseName(connectState ? kConnected : kConnecting));
    // No request goes out, not even for a configuration, which would be followed by the check
    // request had it been decoded.
    QCOMPARE(int(got.send), int(RequestFrame::None));
}

// The connect sequence as the two tables run it, each reply in the state the
// one before it left.
void TestReplyTransition::connectSequence()
{
    // The start of the sequence: waiting for the configuration, with the version still to be read.
    LinkState s = at(StateConnectLoad, 1, kConnecting);
    ReplyOutcome o = replyTransition(reply(ReplyKind::Config), s);
    QCOMPARE(int(o.send), int(RequestFrame::ReadCheck));
    QVERIFY(!o.enableCommands);
    s = o.next;
    QCOMPARE(int(s.pollState), int(StateConnectCheck));
    // The answer to the check enables the commands and makes the phase connected, but leaves
    // loadOnConnect at 1.
    o = replyTransition(check("Pass"), s);
    QVERIFY(o.enableCommands);
    s = o.next;
    QCOMPARE(phaseName(s.phase), phaseName(kConnected));
    // Because the flag is still 1, the first position moves the state on to the version request.
    o = replyTransition(position("5"), s);
    s = o.next;
    QCOMPARE(int(s.pollState), int(StateVersionRequest));
    o = replyTransition(version("Ver0022"), s);
    s = o.next;
    // Compares the whole state: polling, load flag cleared, connected.
    QVERIFY(s == at(StatePoll, 0, kConnected));
    // The same kind of reply as before, now with the flag at 0: the position is shown and the
    // state stays put, so the version is asked for once per connect.
    o = replyTransition(position("6"), s);
    QVERIFY(o.next == s);
    QCOMPARE(shown(o.position), shown(QStringLiteral("6")));
}

// The tests call a plain function, so no application object is created. The .moc include below is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestReplyTransition)
#include "tst_replytransition.moc"
