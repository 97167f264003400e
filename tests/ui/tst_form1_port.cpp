/*
 * Tests the port's life as the operator sees it: which ports are offered, which typed texts open
 * one, and what opening, closing and the configuration timeout do to the window. Command1_Click
 * opens a closed port and closes an open one, so several tests count openings to catch a close
 * that turned into a second open. Message boxes do not block here: the rig records their text and
 * runs duringMessage while the box counts as shown, which lets a test make timers tick or replies
 * arrive at that moment. The two verify helpers state the connecting and closed conditions in full
 * and are shared by most tests.
 */
#include "form1_rig.h"
#include "platform_ports.h"

#include <QtTest>

using rig::Window;

namespace {
// The window's line trace, taken from its logging category while a test runs.
struct TraceCapture {
    // Static because a Qt message handler is a plain function without a context pointer. For the
    // same reason only one TraceCapture may exist at a time.
    static inline QStringList *lines = nullptr;
    static inline QtMessageHandler previous = nullptr;
    QStringList captured;

    TraceCapture()
    {
        // Set before the handler is installed, so that the handler has a target from its first
        // call.
        lines = &captured;
        previous = qInstallMessageHandler(&TraceCapture::onMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("encoder.line.debug=true"));
    }
    ~TraceCapture()
    {
        // Undone in reverse: the category is silenced and the former handler restored before the
        // pointer to the list is cleared.
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        lines = nullptr;
    }
    static void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Messages of other categories pass on to the former handler, so Qt Test's own handling of
        // warnings keeps working during a capture.
        if (lines && qstrcmp(context.category, "encoder.line") == 0)
            *lines << text;
        else if (previous)
            previous(type, context, text);
    }
    // The lines without their time stamps.
    QStringList texts() const
    {
        // Matches leading blanks, digits, "ms" and two blanks: "  12 ms  open COM3" becomes "open
        // COM3". Times differ from run to run and cannot be compared.
        static const QRegularExpression stamp(QStringLiteral("^ *\\d+ ms  "));
        QStringList out;
        for (QString line : captured) {
            // A line without a stamp replaces the whole result, so that the comparison in the test
            // fails and prints the offending line.
            if (!stamp.match(line).hasMatch())
                return {QStringLiteral("not a trace line: ") + line};
            out << line.remove(stamp);
        }
        return out;
    }
};

// What a failed open must leave as it was.
struct ClosedSnapshot {
    QString caption, status, combo;
    bool comboEnabled;
    bool timer2, timer3;
    uint8_t pollState, loadOnConnect;
    int openCount;

    // The values must stand in the order of the member declarations, since this is aggregate
    // initialisation. Neighbours of the same type, such as timer2 and timer3, would swap without a
    // compiler error.
    static ClosedSnapshot of(Window &r)
    {
        return {r.w.Command1->text(),    r.w.Label18->text(),    r.w.Combo1->currentText(),
                r.w.Combo1->isEnabled(), r.w.Timer2->isActive(), r.w.Timer3->isActive(),
                r.m().PollState,         r.m().LoadOnConnect,    r.comm->openCount()};
    }
    bool operator==(const ClosedSnapshot &o) const
    {
        return caption == o.caption && status == o.status && combo == o.combo &&
               comboEnabled == o.comboEnabled && timer2 == o.timer2 && timer3 == o.timer3 &&
               pollState == o.pollState && loadOnConnect == o.loadOnConnect &&
               openCount == o.openCount;
    }
};

// Asserts everything a fresh opening sets. A failing QVERIFY here returns only from this helper;
// the failure is recorded, but the calling test goes on.
void verifyConnecting(Window &r)
{
    QVERIFY(r.comm->portOpen());
    QCOMPARE(r.w.Command1->text(), QStringLiteral("关闭串口"));
    QVERIFY(!r.w.Combo1->isEnabled());
    QVERIFY(r.w.Timer2->isActive());
    QVERIFY(r.w.Timer3->isActive());
    QVERIFY(!r.w.Timer1->isActive());
    QCOMPARE(r.m().LoadOnConnect, uint8_t(1));
    QCOMPARE(r.m().PollState, uint8_t(StateConnectLoad));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("正在加载配置参数"));
    // The port opens at these fixed settings, whatever baud rate and parity the encoder's
    // configuration lists show.
    QCOMPARE(r.comm->settings(), QStringLiteral("115200,n,8,1"));
    QVERIFY(r.commandsDisabled());
}

// Asserts the complete closed condition, whether the operator, the timeout or a lost device closed
// the port.
void verifyClosed(Window &r)
{
    QVERIFY(!r.comm->portOpen());
    QCOMPARE(r.w.Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(r.w.Combo1->isEnabled());
    QVERIFY(!r.w.Timer2->isActive());
    QVERIFY(!r.w.Timer3->isActive());
    QVERIFY(r.commandsDisabled());
    QCOMPARE(r.w.Label18->text(), QStringLiteral("串口关闭"));
    QCOMPARE(r.m().PollState, uint8_t(StateIdle));
}
// Something that happens while a box is up.
using Step = std::function<void(Window &)>;
} // namespace

// Lets a Step be stored in a test data column, which needs a type known to QVariant. The macro
// specialises a Qt template and therefore has to stand outside the namespace.
Q_DECLARE_METATYPE(Step)

class TestForm1Port : public QObject {
    Q_OBJECT
private slots:
    void probeListsFreePorts();
    void probeWithoutPorts();
    void openGoesConnecting();
    void portText_data();
    void portText();
    void typedPortAboveProbe();
    void closeKeepsValues();
    void openCloseOpen();
    void timeoutClosesPort();
    void timeoutTickDuringBox();
    void duringTimeoutBox_data();
    void duringTimeoutBox();
    void closeBeforeTimeoutStopsTimer3();
    void traceNamesThePortAndTheTimeout_data();
    void traceNamesThePortAndTheTimeout();
};

// COM4 exists but is in use, so the probe leaves it out and selects the first port that remains.
void TestForm1Port::probeListsFreePorts()
{
    Window r({"COM3", "COM4", "COM5"}, {"COM4"});
    QStringList items;
    for (int i = 0; i < r.w.Combo1->count(); ++i)
        items << r.w.Combo1->itemText(i);
    QCOMPARE(items, QStringList({"COM3", "COM5"}));
    QCOMPARE(r.w.Combo1->selectedIndex(), 0);
    QCOMPARE(r.w.Combo1->currentText(), QStringLiteral("COM3"));
    QVERIFY(!r.comm->portOpen());
    QVERIFY(r.texts.isEmpty());
}

// With no port found the list and its text are empty, and a click on open reports an error instead
// of opening anything.
void TestForm1Port::probeWithoutPorts()
{
    Window r(QStringList{});
    QCOMPARE(r.w.Combo1->count(), 0);
    QCOMPARE(r.w.Combo1->currentText(), QString());
    QVERIFY(r.texts.isEmpty());

    r.w.Command1_Click();
    QCOMPARE(r.texts, QStringList({"串口错误"}));
    QVERIFY(!r.comm->portOpen());
}

void TestForm1Port::openGoesConnecting()
{
    Window r;
    r.w.Command1_Click();
    verifyConnecting(r);
    QVERIFY(r.texts.isEmpty());
    QCOMPARE(r.comm->device(), QStringLiteral("COM3"));
    QCOMPARE(r.comm->commPort(), 3);
    // The open itself sends nothing; the first tick does.
    QVERIFY(r.comm->sent().isEmpty());
}

void TestForm1Port::portText_data()
{
    QTest::addColumn<QString>("text");
    // A refusal needs a value of its own, and 0 is free for it because COM0 is itself refused.
    QTest::addColumn<int>("port"); // 0: refused
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("COM") << "COM" << 0;
    QTest::newRow("COMx") << "COMx" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("COM256") << "COM256" << 0;
    QTest::newRow("COM3 4") << "COM3 4" << 0;
    QTest::newRow("COM3.5") << "COM3.5" << 0;
    QTest::newRow("COM3,0") << "COM3,0" << 0;
    QTest::newRow("COM-3") << "COM-3" << 0;
    // This row and the next are well-formed texts that fail at the port itself, one missing and
    // one in use. They must end just like a text that names no port.
    QTest::newRow("missing COM9") << "COM9" << 0;
    QTest::newRow("busy COM4") << "COM4" << 0;
    // The number reads as every typed number of the window does.
    QTest::newRow("COM3 ") << "COM3 " << 3;
    QTest::newRow("COM 3") << "COM 3" << 3;
    QTest::newRow("COM  3  ") << "COM  3  " << 3;
    QTest::newRow("COM+3") << "COM+3" << 3;
    QTest::newRow("COM3.0") << "COM3.0" << 3;
    // Blanks around the text are no part of it.
    QTest::newRow(" COM3") << " COM3" << 3;
    QTest::newRow("  COM 3  ") << "  COM 3  " << 3;
    QTest::newRow(" missing COM9") << " COM9" << 0;
    // Unlike a blank, a leading tab is not trimmed. It takes one of the three leading places,
    // which leaves "M3", and that is no number.
    QTest::newRow("tab COM3") << "\tCOM3" << 0;
    // How Windows writes COM10 and above; no port text elsewhere.
    QTest::newRow("\\\\.\\COM3") << "\\\\.\\COM3" << windowsNamespacePort(3);
    QTest::newRow(" \\\\.\\COM3 ") << " \\\\.\\COM3 " << windowsNamespacePort(3);
}

// Opens with each text. A refusal must show one box and leave the window as it was, with the next
// attempt working normally.
void TestForm1Port::portText()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    Window r({"COM2", "COM3", "COM4"}, {"COM4"}); // COM2 is the entry selected
    r.w.Label18->setText("sentinel");
    r.w.Combo1->setEditText(text);
    // Taken after the text is typed, so the comparison also proves that a refusal does not replace
    // what the operator entered.
    const ClosedSnapshot before = ClosedSnapshot::of(r);

    r.w.Command1_Click();
    if (port != 0) {
        QVERIFY(r.texts.isEmpty());
        QCOMPARE(r.comm->device(), QStringLiteral("COM%1").arg(port));
        verifyConnecting(r);
        // The operator's text stays as typed.
        QCOMPARE(r.w.Combo1->currentText(), text);
        return;
    }
    QCOMPARE(r.texts, QStringList({"串口错误"}));
    QVERIFY(!r.informative.first().isEmpty());
    QVERIFY(!r.comm->portOpen());
    QVERIFY(ClosedSnapshot::of(r) == before);
    QVERIFY(r.comm->sent().isEmpty());

    // The operator picks the listed port and tries again.
    r.w.Combo1->setSelectedIndex(0);
    r.w.Command1_Click();
    // Still the one box from the refused attempt: the second opening reported nothing.
    QCOMPARE(r.texts.size(), 1);
    QCOMPARE(r.comm->device(), QStringLiteral("COM2"));
    verifyConnecting(r);
}

void TestForm1Port::typedPortAboveProbe()
{
    Window r({"COM25"});
    QCOMPARE(r.w.Combo1->count(), 0); // above 20: never probed
    // Typed key by key into the line edit, as an operator would, because a port above the probed
    // range cannot be picked from the list.
    QTest::keyClicks(r.w.Combo1->lineEdit(), "COM25");
    r.w.Command1_Click();
    QCOMPARE(r.comm->commPort(), 25);
    verifyConnecting(r);

    // Any three leading characters do.
    r.w.Command1_Click();
    // The click before this closed the port, so the next one opens again. Only what follows the
    // first three characters is read: "XYZ25" gives 25.
    r.w.Combo1->setEditText("XYZ25");
    r.w.Command1_Click();
    QVERIFY(r.comm->portOpen());
    QCOMPARE(r.comm->commPort(), 25);
}

// Closing resets the controls of the connection but not the data: position, check result, version,
// configuration and LoadOnConnect stay as last read.
void TestForm1Port::closeKeepsValues()
{
    Window r;
    r.connectWith();
    r.w.Text10->setText("1234");
    const QString pass = r.w.Label19->text();
    const QString version = r.w.Label20->text();
    const uint8_t load = r.m().LoadOnConnect;
    QVERIFY(r.commandsEnabled());

    r.w.Command1_Click();
    verifyClosed(r);
    QCOMPARE(r.w.Text10->text(), QStringLiteral("1234"));
    QCOMPARE(r.w.Label19->text(), pass);
    QCOMPARE(r.w.Label20->text(), version);
    QCOMPARE(r.w.Text1->text(), QStringLiteral("1"));
    QCOMPARE(r.w.Combo2->selectedIndex(), 5);
    QCOMPARE(r.m().LoadOnConnect, load);
    QVERIFY(r.texts.isEmpty());

    // Closed while connecting: LoadOnConnect stays 1.
    r.w.Command1_Click();
    // The first click opens and this one closes, before any reply could clear LoadOnConnect.
    r.w.Command1_Click();
    verifyClosed(r);
    QCOMPARE(r.m().LoadOnConnect, uint8_t(1));
}

// Runs a complete connection twice in the same window. The second round must send the same frames
// as the first, so no state, timer or flag of the first may survive the close.
void TestForm1Port::openCloseOpen()
{
    Window r;
    for (int round = 0; round < 2; ++round) {
        r.open();
        verifyConnecting(r);
        QCOMPARE(r.tick(), QList<QByteArray>({rig::readConfig()}));
        r.feed(rig::EncoderConfig().reply());
        // sent() still holds the tick's configuration read; the check read was added to it while
        // the reply was handled.
        QCOMPARE(r.comm->sent(), QList<QByteArray>({rig::readConfig(), rig::readCheck()}));
        r.feed(replies::check({1, 0, 0, 0, 0, 0}));
        QVERIFY(r.commandsEnabled());
        QCOMPARE(r.tick(), QList<QByteArray>({rig::readPosition()}));
        r.feed(replies::position(7));
        QCOMPARE(r.tick(), QList<QByteArray>({rig::readVersion()}));
        r.feed(replies::version(22));
        QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
        r.w.Command1_Click();
        verifyClosed(r);
    }
    QCOMPARE(r.comm->openCount(), 2 + 1); // one more for the probe of COM3
}

// The port stays open and Timer3 keeps running while the box is up; both end once it is dismissed.
void TestForm1Port::timeoutClosesPort()
{
    Window r;
    r.open();
    bool openDuringBox = false;
    bool timer3DuringBox = false;
    r.duringMessage = [&] {
        openDuringBox = r.comm->portOpen();
        timer3DuringBox = r.w.Timer3->isActive();
    };
    r.w.Timer3_Timer();
    QCOMPARE(r.texts, QStringList({"配置参数加载失败，请检查设备后重试"}));
    QVERIFY(openDuringBox);
    QVERIFY(timer3DuringBox);
    verifyClosed(r);
}

// Timer3 goes on ticking behind the box, so its handler can be entered again before the first call
// has returned. The inner call must neither show a box nor close the port.
void TestForm1Port::timeoutTickDuringBox()
{
    Window r;
    r.open();
    const int opens = r.comm->openCount();
    int depth = 0;
    r.duringMessage = [&] {
        // Only the first box triggers the inner tick; without the counter, a second box would
        // start another one and recurse without end.
        if (depth++ == 0)
            r.w.Timer3_Timer();
    };
    r.w.Timer3_Timer();
    QCOMPARE(r.texts.size(), 1);
    // A second close would have been a toggle: the port would be open again.
    verifyClosed(r);
    QCOMPARE(r.comm->openCount(), opens);
}

void TestForm1Port::duringTimeoutBox_data()
{
    // Each row gives what happens while the box is up, whether the port stays open, the final
    // status text and the boxes expected in order.
    QTest::addColumn<Step>("meanwhile");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");

    const QString timeout = QStringLiteral("配置参数加载失败，请检查设备后重试");
    // Ticks alone do not help: the request is repeated, but the timeout stays due and the port
    // closes.
    QTest::newRow("nothing") << Step([](Window &r) { r.w.Timer2_Timer(); }) << false << "串口关闭"
                             << QStringList{timeout};
    // The timeout is no longer due once a configuration reply was handled.
    QTest::newRow("configuration reply") << Step([](Window &r) {
        r.w.Timer2_Timer();
        r.feed(rig::EncoderConfig().reply());
        r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    }) << true << "配置参数读取成功" << QStringList{timeout};
    // Even a configuration that cannot be decoded counts as a reply. The port stays open, and the
    // status keeps the decoding error.
    QTest::newRow("configuration that fails to decode") << Step([](Window &r) {
        r.w.Timer2_Timer();
        r.feed(rig::withByte(rig::EncoderConfig().reply(), 6, 6)); // baud-rate entry 6
    }) << true << "数据超范围溢出" << QStringList{timeout};
    // A valid position reply shows that a device is there, but it is not the configuration the
    // timeout waits for.
    QTest::newRow("only a position reply") << Step([](Window &r) {
        r.w.Timer2_Timer();
        r.feed(replies::position(5));
    }) << false << "串口关闭" << QStringList{timeout};
    // Closed at once; the toggle must not open the port again afterwards.
    QTest::newRow("device lost") << Step([](Window &r) { r.comm->loseDevice(); }) << false
                                 << "串口关闭" << QStringList{timeout, QStringLiteral("串口错误")};
}

// The box is shown as always; once it is dismissed the port closes only if
// the timeout is still due.
void TestForm1Port::duringTimeoutBox()
{
    QFETCH(Step, meanwhile);
    QFETCH(bool, staysOpen);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    Window r;
    r.open();
    const int opens = r.comm->openCount();
    int open = 0;
    int most = 0;
    r.duringMessage = [&] {
        // Counts boxes up at the same time, with the highest count kept in most. A value of 1 in
        // the lost-device row means that its error box waited until the timeout box was gone.
        most = std::max(most, ++open);
        // The event runs in the first box only; the error box of a lost device must not set it off
        // again.
        if (r.texts.size() == 1)
            meanwhile(r);
        --open;
    };
    r.w.Timer3_Timer();
    QCOMPARE(r.texts, boxes);
    QCOMPARE(most, 1);
    // No further opening, so the close after the box did not act as a toggle on a port already
    // closed.
    QCOMPARE(r.comm->openCount(), opens);
    QCOMPARE(r.w.Label18->text(), status);
    if (staysOpen) {
        QVERIFY(r.comm->portOpen());
        QCOMPARE(r.w.Command1->text(), QStringLiteral("关闭串口"));
        QVERIFY(r.w.Timer2->isActive());
        QVERIFY(!r.w.Timer3->isActive());
        QVERIFY(r.commandsEnabled());
        QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    } else {
        verifyClosed(r);
    }
}

// A close by the operator while connecting has to stop Timer3 as well, or the timeout box would
// appear later for a port that is no longer open.
void TestForm1Port::closeBeforeTimeoutStopsTimer3()
{
    Window r;
    r.open();
    QVERIFY(r.w.Timer3->isActive());
    r.w.Command1_Click();
    QVERIFY(!r.w.Timer3->isActive());
    verifyClosed(r);
    QVERIFY(r.texts.isEmpty());
}

void TestForm1Port::traceNamesThePortAndTheTimeout_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("the device itself") << "COM3"
                                       << "open COM3 at 115200,n,8,1";
    // The device is added in brackets when the typed text is not its exact name.
    QTest::newRow("a number read by the typed-number rule") << "COM 3"
                                                            << "open COM 3 (COM3) at 115200,n,8,1";
}

// Checks the lines a connection attempt leaves in the trace: the opening, the frames sent and one
// timeout mark, even if the timer ticks again behind the box.
void TestForm1Port::traceNamesThePortAndTheTimeout()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    Window r;
    r.w.Combo1->showUnselected(typed);
    // Begins after the window is built, so whatever the port probe may trace stays out of the
    // list.
    TraceCapture trace;
    const QString timeout = QStringLiteral("timeout: no configuration reply in 5000 ms");
    int depth = 0;
    r.duringMessage = [&] {
        if (depth++ == 0)
            r.w.Timer3_Timer(); // a tick while the box is up marks nothing more
    };
    r.open();
    r.tick();
    r.w.Timer3_Timer();
    QVERIFY(!r.comm->portOpen());
    // The tx line is the configuration read: address 00, function 03, start 0000, count 0015,
    // which is 21 registers, then the CRC with its low byte first.
    QCOMPARE(trace.texts(), QStringList({opened, "tx  00 03 00 00 00 15 85 D4", timeout}));

    // Each opening names its port again and may time out again.
    trace.captured.clear();
    // Back to 0 so that the second round also gets its extra tick. No send tick runs this time, so
    // the expected lines are the opening and the timeout only.
    depth = 0;
    r.open();
    r.w.Timer3_Timer();
    QCOMPARE(trace.texts(), QStringList({opened, timeout}));
}

QTEST_MAIN(TestForm1Port)
#include "tst_form1_port.moc"
