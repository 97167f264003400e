/*
 * Checks the scheduler behind Timer2: from PollState, a tick picks the frame to send, the status
 * to show and the state that follows. One test forces each listed state in turn, two watch how the
 * read button treats a stopped and a running timer, and the last clicks two buttons between ticks.
 * Clicks only register a request, so what was sent is read from the result of tick().
 */
#include "form1_rig.h"

#include <QtTest>

using rig::Window;

namespace {
template <std::size_t N> QByteArray bytesOf(const std::array<uint8_t, N> &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), int(N));
}

// A text the program does not show by itself: if it is still in Label18 afterwards, the step left
// the status alone.
const QString kSentinel = QStringLiteral("sentinel");
} // namespace

class TestForm1Scheduler : public QObject {
    Q_OBJECT
private slots:
    void tick_data();
    void tick();
    void readClickStartsOnlyAStoppedTimer();
    void readClickKeepsRunningTimer();
    void bothOfTwoRequestsAreSent_data();
    void bothOfTwoRequestsAreSent();
};

// Requests 3, 4, 5 and 7 send one frame and fall back to polling (2), while 1, 2 and 9 send and
// stay where they are. The remaining values, up to 255, must send nothing and keep both state and
// status.
void TestForm1Scheduler::tick_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("frame"); // which frame goes out, "" for none
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("status");

    QTest::newRow("0 idle") << 0 << "" << 0 << kSentinel;
    QTest::newRow("1 connect load") << 1 << "config" << 1 << kSentinel;
    QTest::newRow("2 poll") << 2 << "position" << 2 << kSentinel;
    QTest::newRow("3 read request") << 3 << "config" << 2 << "读取参数中";
    QTest::newRow("4 save request") << 4 << "write" << 2 << "保存配置中";
    QTest::newRow("5 preset request") << 5 << "preset" << 2 << "置位中";
    QTest::newRow("6 unused") << 6 << "" << 6 << kSentinel;
    QTest::newRow("7 connect check") << 7 << "config" << 2 << "读取参数中";
    QTest::newRow("8 read check") << 8 << "" << 8 << kSentinel;
    QTest::newRow("9 version request") << 9 << "version" << 9 << kSentinel;
    QTest::newRow("10") << 10 << "" << 10 << kSentinel;
    QTest::newRow("255") << 255 << "" << 255 << kSentinel;
}

// The clicks at the start are there to fill the preset and save frames with real contents, since
// states 4 and 5 send whatever those arrays hold. The state under test is then written straight
// into PollState.
void TestForm1Scheduler::tick()
{
    QFETCH(int, state);
    QFETCH(QString, frame);
    QFETCH(int, after);
    QFETCH(QString, status);

    Window r;
    r.open();
    r.feed(rig::EncoderConfig().reply());
    r.w.Text9->setText("1000");
    r.w.Command4_Click();
    r.w.Command3_Click();
    QVERIFY(r.texts.isEmpty());
    // The two clicks go out, each on its tick, and the check read that the
    // configuration reply sent is no longer awaited.
    r.tick();
    r.feed(replies::writeAck(0x13, 2));
    r.tick();
    r.feed(replies::writeAck(0, 19));
    // Two ticks have already run above, hence the start at 2. Without this wait, an answer still
    // awaited could influence what the tested tick does.
    for (int i = 2; i < Session::kAnswerWaitTicks; ++i)
        r.tick();
    r.m().PollState = uint8_t(state);
    r.w.Label18->setText(kSentinel);
    const QByteArray preset = bytesOf(r.m().FramePreset);
    const QByteArray write = bytesOf(r.m().FrameWriteConfig);

    const QList<QByteArray> sent = r.tick();
    // A name missing from this table would give an empty array and fail the comparison, so a new
    // frame name in tick_data needs an entry here.
    const QHash<QString, QByteArray> frames = {{"config", rig::readConfig()},
                                               {"position", rig::readPosition()},
                                               {"version", rig::readVersion()},
                                               {"preset", rig::hex("00100013000204000003e8b6f4")},
                                               {"write", write}};
    if (frame.isEmpty())
        QVERIFY(sent.isEmpty());
    else
        QCOMPARE(sent, QList<QByteArray>({frames.value(frame)}));
    QCOMPARE(int(r.m().PollState), after);
    QCOMPARE(r.w.Label18->text(), status);
    // The scheduler never changes a frame.
    QCOMPARE(bytesOf(r.m().FramePreset), preset);
    QCOMPARE(bytesOf(r.m().FrameWriteConfig), write);
    QCOMPARE(bytesOf(r.m().FrameReadConfig), rig::readConfig());
}

void TestForm1Scheduler::readClickStartsOnlyAStoppedTimer()
{
    Window r;
    r.connectWith();
    r.w.Timer2->stop();
    r.w.Label18->setText(kSentinel);
    r.w.Command2_Click();
    QVERIFY(r.w.Timer2->isActive());
    QCOMPARE(r.m().PollState, uint8_t(StateReadRequest));
    // The click itself sends nothing and shows nothing.
    QVERIFY(r.comm->sent().isEmpty());
    QCOMPARE(r.w.Label18->text(), kSentinel);
    QCOMPARE(r.tick(), QList<QByteArray>({rig::readConfig()}));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("读取参数中"));
}

// Restarting Timer2 on a click would push the next tick back, and repeated clicks could hold it
// off. A restart would show as remainingTime() jumping back up to the full interval, so the timer
// must first have run down below 170 ms.
void TestForm1Scheduler::readClickKeepsRunningTimer()
{
    Window r;
    r.connectWith();
    QVERIFY(r.w.Timer2->isActive());
    const int before = rig::letRun(r.w.Timer2, 170);
    QVERIFY(before < 170);
    r.w.Command2_Click();
    QVERIFY(r.w.Timer2->isActive());
    QVERIFY2(r.w.Timer2->remainingTime() <= before, "the running tick was restarted");
}

void TestForm1Scheduler::bothOfTwoRequestsAreSent_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QByteArray>("firstSent");
    QTest::addColumn<QByteArray>("secondSent");
    QTest::addColumn<QString>("secondStatus");
    const QByteArray preset = rig::hex("00100013000204000003e8b6f4");
    // "write" stands in for the save frame, which does not exist until the click has built it; the
    // test replaces it with the real bytes.
    QTest::newRow("save then preset") << "save"
                                      << "preset" << QByteArray("write") << preset << "置位中";
    QTest::newRow("preset then read") << "preset"
                                      << "read" << preset << rig::readConfig() << "读取参数中";
    QTest::newRow("read then preset") << "read"
                                      << "preset" << rig::readConfig() << preset << "置位中";
    QTest::newRow("preset then save") << "preset"
                                      << "save" << preset << QByteArray("write") << "保存配置中";
}

// Two clicks between two ticks: each goes out once, on successive ticks, in
// the order clicked, and each tick says what it sent.
void TestForm1Scheduler::bothOfTwoRequestsAreSent()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QByteArray, firstSent);
    QFETCH(QByteArray, secondSent);
    QFETCH(QString, secondStatus);
    Window r;
    r.connectWith();
    r.w.Text9->setText("1000");
    // Any name other than "save" and "preset" clicks the read button, so a misspelt row would test
    // a read.
    const auto click = [&r](const QString &which) {
        if (which == "save")
            r.w.Command3_Click();
        else if (which == "preset")
            r.w.Command4_Click();
        else
            r.w.Command2_Click();
    };
    click(first);
    click(second);
    QVERIFY(r.texts.isEmpty());
    // Taken after both clicks and before the first tick, when the save frame, if one was
    // requested, is complete.
    const QByteArray write = bytesOf(r.m().FrameWriteConfig);
    for (QByteArray *sent : {&firstSent, &secondSent})
        if (*sent == "write")
            *sent = write;
    QCOMPARE(r.tick(), QList<QByteArray>({firstSent}));
    QCOMPARE(r.tick(), QList<QByteArray>({secondSent}));
    QCOMPARE(r.w.Label18->text(), secondStatus);
    // A third tick that polls shows that both requests were used up and neither is sent twice.
    QCOMPARE(r.tick(), QList<QByteArray>({rig::readPosition()}));
}

QTEST_MAIN(TestForm1Scheduler)
#include "tst_form1_scheduler.moc"
