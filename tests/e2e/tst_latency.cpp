// End to end over a line with latency: every answer leaves the virtual
// encoder a fixed time after its request, or within a range of times, in
// the order asked (as through a device server on a slow network). The 200 ms
// tick and the 50 ms framing stay as they are; the window must connect on
// every open, show the check and the version, enable its buttons, poll a
// moving position, and show when that position goes stale.

#include "window_on_pty.h"

#include <QPalette>
#include <QSignalSpy>

namespace {
// Far more than an open takes at these latencies; a loaded machine stalls.
constexpr int kWait = 20000;

} // namespace

struct Latency {
    int delayMs;
    int jitterMs;
};
Q_DECLARE_METATYPE(Latency)

class TestLatency : public QObject {
    Q_OBJECT
private slots:
    void opensInARow_data();
    void opensInARow();
    void stalePositionShowsAndClears();

private:
    // Opens the encoder's port, waits for the whole connect sequence and a
    // moving position, then closes it again. Empty when all went well.
    QString openOnce(WindowOnPty &t, int round);
};

void TestLatency::opensInARow_data()
{
    QTest::addColumn<Latency>("latency");
    QTest::addColumn<int>("opens");
    QTest::newRow("230 ms, 20 opens") << Latency{230, 0} << 20;
    QTest::newRow("50-300 ms, 8 opens") << Latency{50, 250} << 8;
}

QString TestLatency::openOnce(WindowOnPty &t, int round)
{
    const QString at = QStringLiteral("open %1: ").arg(round);
    // What the last open showed stays on the window: clear the indicators so
    // that this open has to show them again.
    t.w.Label19->setText(QString());
    t.w.Label20->setText(QString());
    if (!t.openPort(t.sim.slavePath()))
        return at + QStringLiteral("the port did not open");
    if (!QTest::qWaitFor(
            [&] {
                return !t.messages.isEmpty() ||
                       (t.connected() && t.w.Label19->text() == QStringLiteral("Pass"));
            },
            kWait))
        return at + QStringLiteral("not connected: status %1, check %2, version %3, buttons %4")
                        .arg(t.w.Label18->text(), t.w.Label19->text(), t.w.Label20->text(),
                             t.w.Command2->isEnabled() ? "on" : "off");
    if (!t.messages.isEmpty())
        return at + QStringLiteral("a box: ") + t.messages.join(QLatin1Char(' '));
    if (t.w.Label20->text() != QStringLiteral("Ver0022"))
        return at + QStringLiteral("version ") + t.w.Label20->text();
    QSignalSpy moved(t.w.Text10, &QLineEdit::textChanged);
    if (!QTest::qWaitFor([&] { return moved.size() >= 3; }, kWait))
        return at + QStringLiteral("the position stood still at ") + t.w.Text10->text();
    if (!t.w.Text10->accessibleDescription().isEmpty())
        return at + QStringLiteral("the position is shown as stale while it is answered");
    if (t.w.Label18->text() != QStringLiteral("配置参数读取成功"))
        return at + QStringLiteral("status ") + t.w.Label18->text();
    t.w.Command1->click();
    if (t.w.MSComm1->portOpen() || t.w.Label18->text() != QStringLiteral("串口关闭"))
        return at + QStringLiteral("did not close");
    return {};
}

void TestLatency::opensInARow()
{
    QFETCH(Latency, latency);
    QFETCH(int, opens);
    WindowOnPty t;
    SimFaults f;
    f.delayMs = latency.delayMs;
    f.jitterMs = latency.jitterMs;
    t.sim.setFaults(f);
    t.sim.setStepPerSecond(1000);
    QVERIFY(t.start());
    for (int round = 1; round <= opens; ++round) {
        const QString problem = openOnce(t, round);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // Every request went out on its own tick: never more than one a tick
    // behind another, so nothing piled up.
    QVERIFY(t.messages.isEmpty());
}

void TestLatency::stalePositionShowsAndClears()
{
    WindowOnPty t;
    SimFaults f;
    f.delayMs = 230;
    QVERIFY(t.openConnected(f));
    const QColor current = t.w.Text10->palette().color(QPalette::Active, QPalette::Text);
    QSignalSpy moved(t.w.Text10, &QLineEdit::textChanged);
    QTRY_VERIFY_WITH_TIMEOUT(moved.size() >= 3, kWait);
    QCOMPARE(t.w.Text10->accessibleDescription(), QString());

    // The encoder stops answering: a second later the number is stale.
    f.silent = true;
    t.sim.setFaults(f);
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Text10->accessibleDescription(), QStringLiteral("位置未更新"),
                              kWait);
    QVERIFY(t.w.Text10->palette().color(QPalette::Active, QPalette::Text) != current);
    QCOMPARE(t.w.Label18->text(), QStringLiteral("配置参数读取成功"));
    QVERIFY(t.connected());

    // It answers again: the first answer restores the field.
    f.silent = false;
    t.sim.setFaults(f);
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Text10->accessibleDescription(), QString(), kWait);
    QCOMPARE(t.w.Text10->palette().color(QPalette::Active, QPalette::Text), current);
    QVERIFY(t.messages.isEmpty());
}

QTEST_MAIN(TestLatency)
#include "tst_latency.moc"
