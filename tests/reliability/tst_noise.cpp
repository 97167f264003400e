// A noisy line: random bytes at the full rate of 115200 baud arrive on a real
// pseudo-terminal while the tool polls an encoder that answers in between.
// How much of the line rate gets through and the memory it costs are measured
// by the benchmark (bench/bench-line.cpp); here only what would be a fault.

#include "line_noise.h"
#include "window_on_pty.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

namespace {
// 115200 baud 8N1 carries 11520 bytes a second: 115 bytes every 10 ms.
constexpr int kTickMs = 10;
constexpr int kBytesPerTick = 115;
} // namespace

class TestNoise : public QObject {
    Q_OBJECT

private slots:
    void pollsThroughNoiseAndRecovers();
};

void TestNoise::pollsThroughNoiseAndRecovers()
{
    WindowOnPty t;
    QSet<QString> sentPositions;
    uint32_t position = 1000;
    const auto nextPosition = [&] {
        ++position;
        t.sim.setPosition(position);
        sentPositions.insert(QString::number(position));
    };
    nextPosition();
    t.sim.setReg(0x1B, 21);

    QVERIFY(t.start());
    Form1 &form = t.w;
    QStringList shown;
    connect(form.Text10, &QLineEdit::textChanged, this,
            [&shown](const QString &text) { shown << text; });
    QVERIFY(t.openPort(t.sim.slavePath()));
    QVERIFY(t.waitConnected());
    QCOMPARE(form.Label20->text(), QStringLiteral("Ver0021"));
    QCOMPARE(form.module().PollState, uint8_t(StatePoll));
    QCOMPARE(form.Text10->text(), QStringLiteral("1001"));

    // Three 10 s phases: continuous noise (no 50 ms silence at all); 300 ms
    // bursts with 200 ms of silence; short bursts of 1 to 40 bytes at random
    // gaps, so small garbage runs and runs mixed with replies both occur.
    const auto requestCount = [&t] { return int(t.sim.received().size()); };
    LineNoise lineNoise(20240611);
    QElapsedTimer clock;
    qint64 noiseBytes = 0;
    int phaseRequests[3] = {0, 0, 0};
    int phaseShown[3] = {0, 0, 0};
    int phase = 0;
    qint64 phaseStart = 0;
    int requestsAtPhaseStart = requestCount();
    qsizetype shownAtPhaseStart = shown.size();
    const int droppedBefore = t.windowRunsDropped;
    QTimer noise;
    noise.setInterval(kTickMs);
    noise.setTimerType(Qt::PreciseTimer);
    connect(&noise, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        if (now - phaseStart >= 10000) {
            phaseRequests[phase] = requestCount() - requestsAtPhaseStart;
            requestsAtPhaseStart = requestCount();
            phaseShown[phase] = int(shown.size() - shownAtPhaseStart);
            shownAtPhaseStart = shown.size();
            phaseStart = now;
            if (++phase == 3) {
                noise.stop();
                return;
            }
        }
        nextPosition();
        const QByteArray bytes = lineNoise.next(phase, now, now - phaseStart, kBytesPerTick);
        // Whatever does not fit into the line now is lost, as on a real line.
        if (!bytes.isEmpty())
            noiseBytes += t.sim.putNoise(bytes);
    });
    clock.start();
    noise.start();
    QTRY_VERIFY_WITH_TIMEOUT(!noise.isActive(), 60000);
    const qint64 noiseMs = clock.elapsed();

    const int droppedRuns = t.windowRunsDropped - droppedBefore;
    qInfo("noise: %lld bytes in %lld ms; requests per phase %d/%d/%d; "
          "position updates shown per phase %d/%d/%d; %d runs dropped",
          noiseBytes, noiseMs, phaseRequests[0], phaseRequests[1], phaseRequests[2],
          phaseShown[0], phaseShown[1], phaseShown[2], droppedRuns);

    QVERIFY(noiseBytes > 0);
    // The noise reached the window, which judged it and dropped it.
    QVERIFY2(droppedRuns > 0, "the window's trace dropped no run during the noise");
    // Between the short bursts at random gaps, answers still got through and
    // showed; in the continuous noise of the first phase none can. (Between
    // the 300 ms bursts they may not: once the position is stale a local port
    // is polled once a second, in step with the bursts' 500 ms.)
    QVERIFY2(phaseShown[2] > 0, "no position shown between the short bursts");
    // The scheduler went on through every phase: requests kept going out. How
    // many a phase sends is a figure of bench-line, not of this test.
    for (int requests : phaseRequests)
        QVERIFY2(requests > 0, "polling stopped during the noise");
    // Nothing but a position the encoder held was ever shown.
    for (const QString &text : shown)
        QVERIFY2(sentPositions.contains(text), qPrintable(QStringLiteral("shown: ") + text));
    QVERIFY(t.messages.isEmpty());
    QVERIFY(form.MSComm1->portOpen());
    QVERIFY(form.Command2->isEnabled());
    QCOMPARE(form.module().PollState, uint8_t(StatePoll));

    // The line is clean again: the next answer shows at once.
    t.sim.setPosition(424242);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("424242"), 5000);
    form.Command1->click();
    QVERIFY(!form.MSComm1->portOpen());
}

QTEST_MAIN(TestNoise)
#include "tst_noise.moc"
