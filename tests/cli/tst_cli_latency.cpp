// End to end: encoder-cli over raw TCP through ser2net and a relay that holds
// every piece 50 to 300 ms in each direction, as a slow network line does:
// answers come late and run together, and every command still gets its own.

#include "cli_process.h"
#include "delaying_proxy.h"
#include "encodersim.h"
#include "ser2net_server.h"

#include <QTest>

// Each row of each test gets a fresh chain, built by init from the encoder outward: the simulator,
// the server on its pseudo-terminal, and the relay in front of the server's port. The program runs
// as a separate process and is given the relay's url, so its traffic crosses the whole chain.
// Tests then judge the exit code, the printed text and, for writes, the register the simulator
// holds.
class TestCliLatency : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyCommandGetsItsAnswer_data();
    void everyCommandGetsItsAnswer();
    void aNetworkLineSuggestsALongerTimeout_data();
    void aNetworkLineSuggestsALongerTimeout();

private:
    std::unique_ptr<EncoderSim> m_sim;
    std::unique_ptr<Ser2NetServer> m_server;
    std::unique_ptr<DelayingProxy> m_proxy;
};

// A step that fails returns at once, because the QVERIFY macros leave the function. The later
// pointers then stay empty.
void TestCliLatency::init()
{
    REQUIRE_SER2NET();
    m_sim = std::make_unique<EncoderSim>();
    QVERIFY(m_sim->open());
    m_sim->setStepPerSecond(0);
    m_server = std::make_unique<Ser2NetServer>();
    QString why;
    QVERIFY2(m_server->start(m_sim->slavePath(), Ser2NetServer::Kind::Raw, &why), qPrintable(why));
    // A round trip takes roughly 100 to 600 ms, so a 250 ms timeout can run out while the answer
    // is still on its way.
    m_proxy = std::make_unique<DelayingProxy>(m_server->port(), 50, 300);
    QVERIFY(m_proxy->listen());
}

// Taken down in the reverse order of init, so that no part outlives the one it connects to.
// Resetting an empty pointer does nothing, which covers an init that stopped halfway.
void TestCliLatency::cleanup()
{
    m_proxy.reset();
    m_server.reset();
    m_sim.reset();
}

// The options go between the port and the command. An empty list also switches off the last check
// of the test, that late answers show up in the trace.
void TestCliLatency::everyCommandGetsItsAnswer_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("runs");
    // The default timeout makes room for the network.
    QTest::newRow("the default timeout") << QStringList{} << 8;
    // Tries overlap: the answers to earlier ones come late, together with later ones.
    QTest::newRow("tries shorter than the round trip")
        << QStringList{"--timeout", "250", "--retries", "4"} << 8;
}

void TestCliLatency::everyCommandGetsItsAnswer()
{
    QFETCH(QStringList, options);
    QFETCH(int, runs);
    QStringList failures;
    QString traces;
    for (int i = 0; i < runs; ++i) {
        // With 8 runs, i = 3 and i = 7 write 1003 and 1007 and the others read. The values differ,
        // so a write that changed nothing cannot pass on what an earlier one left.
        const bool write = i % 4 == 3;
        const QStringList command =
            write ? QStringList{"set", QStringLiteral("resolution=%1").arg(1000 + i)}
                  : QStringList{"read", "--json"};
        const CliOutcome r =
            runCliProgram(QStringList{"--port", m_proxy->url(), "--trace"} + options + command);
        // Gathered over the runs, since a single run need not meet a late answer.
        traces += r.err;
        if (!r.finished || r.exitCode != 0)
            failures << QStringLiteral("%1: %2").arg(command.join(' '), r.err);
        else if (write && m_sim->reg(0x07) != 1000 + i)
            failures << QStringLiteral("%1: the encoder holds %2")
                            .arg(command.join(' '))
                            .arg(m_sim->reg(0x07));
        else if (!write && !r.out.contains(QStringLiteral("\"version\": 22")))
            failures << QStringLiteral("read printed %1").arg(r.out);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n---\n"))));
    if (!options.isEmpty()) // the line ran answers together, and they were told apart
        QVERIFY2(traces.contains(QStringLiteral("dropped: came after the answer")) ||
                     traces.contains(QStringLiteral("the late answer to a request given up")),
                 qPrintable(traces));
}

void TestCliLatency::aNetworkLineSuggestsALongerTimeout_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("said");
    QTest::newRow("no answer") << true << QStringLiteral("no answer to the configuration read");
    QTest::newRow("bad CRC") << false << QStringLiteral("bad CRC, or not an answer");
}

void TestCliLatency::aNetworkLineSuggestsALongerTimeout()
{
    QFETCH(bool, silent);
    QFETCH(QString, said);
    SimFaults f;
    f.silent = silent;
    // With 1 the answers come back spoiled, so the same hint is checked for silence and for a
    // damaged answer.
    f.badCrcEvery = silent ? 0 : 1;
    m_sim->setFaults(f);
    const CliOutcome r = runCliProgram({"--port", m_proxy->url(), "--retries", "1", "read"});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("on a network line the answer may take longer than")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("try a longer --timeout")), qPrintable(r.err));
}

QTEST_MAIN(TestCliLatency)
#include "tst_cli_latency.moc"
