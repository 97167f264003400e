/*
 * Checks schedulerTick() for all 256 byte values of the poll state: which frame it asks for,
 * whether it moves to another state, and which status text it sets. The rows are independent,
 * since the state is the only input the test passes. stateNumbers() fixes the numeric values of
 * the state names, which the table's plain numbers rely on.
 */
#include "poll_state.h"
#include "scheduler.h"

#include <QString>
#include <QTest>

// Lets the enum travel in a QVariant, which addColumn() and QFETCH need.
Q_DECLARE_METATYPE(RequestFrame)

class TestScheduler : public QObject {
    Q_OBJECT
private slots:
    void tick_data();
    void tick();
    void stateNumbers();
};

void TestScheduler::tick_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<RequestFrame>("frame");
    QTest::addColumn<bool>("changesState");
    QTest::addColumn<int>("nextState");
    QTest::addColumn<QString>("status"); // null: the status line is left alone

    // Null, not merely empty: tick() tells the two apart with isNull().
    const QString none;
    const auto row = [](int state, RequestFrame frame, bool changes, int next,
                        const QString &status) {
        QTest::addRow("%d", state) << state << frame << changes << next << status;
    };
    row(0, RequestFrame::None, false, 0, none);
    row(1, RequestFrame::ReadConfig, false, 0, none);
    row(2, RequestFrame::ReadPosition, false, 0, none);
    // Moving to StatePoll makes a request one-shot: state 3 sends ReadConfig once, and the next
    // tick, in state 2, sends ReadPosition. States 1, 2 and 9 stay put and so send again on every
    // tick until something else changes the state.
    row(3, RequestFrame::ReadConfig, true, StatePoll, QStringLiteral("读取参数中"));
    row(4, RequestFrame::WriteConfig, true, StatePoll, QStringLiteral("保存配置中"));
    row(5, RequestFrame::Preset, true, StatePoll, QStringLiteral("置位中"));
    row(6, RequestFrame::None, false, 0, none);
    row(7, RequestFrame::ReadConfig, true, StatePoll, QStringLiteral("读取参数中"));
    row(8, RequestFrame::None, false, 0, none);
    row(9, RequestFrame::ReadVersion, false, 0, none);
    // Unknown values send nothing and are left as they are, not reset to 0.
    for (int v = 10; v <= 255; ++v)
        row(v, RequestFrame::None, false, 0, none);
}

void TestScheduler::tick()
{
    QFETCH(int, state);
    QFETCH(RequestFrame, frame);
    QFETCH(bool, changesState);
    QFETCH(int, nextState);
    QFETCH(QString, status);

    const TickAction a = schedulerTick(static_cast<uint8_t>(state));
    QCOMPARE(a.send, frame);
    QCOMPARE(a.changesState, changesState);
    // nextState carries meaning only together with changesState, so it is not compared otherwise.
    if (changesState)
        QCOMPARE(int(a.nextState), nextState);
    // No text is a null pointer, not an empty string.
    if (status.isNull())
        QVERIFY2(a.status == nullptr, a.status);
    else
        QCOMPARE(QString::fromUtf8(a.status), status);
}

void TestScheduler::stateNumbers()
{
    // Other parts store and compare these as bytes; 6 stays unused.
    QCOMPARE(int(StateIdle), 0);
    QCOMPARE(int(StateConnectLoad), 1);
    QCOMPARE(int(StatePoll), 2);
    QCOMPARE(int(StateReadRequest), 3);
    QCOMPARE(int(StateSaveRequest), 4);
    QCOMPARE(int(StatePresetRequest), 5);
    QCOMPARE(int(StateConnectCheck), 7);
    QCOMPARE(int(StateReadCheck), 8);
    QCOMPARE(int(StateVersionRequest), 9);
    // The gap at 6 means that a plain upper bound of 9 would not pass here.
    for (int v = 0; v <= 255; ++v)
        QCOMPARE(isKnownPollState(uint8_t(v)), v <= 9 && v != 6);
}

QTEST_APPLESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
