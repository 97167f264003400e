// encoder-cli on the in-memory serial control with a clock of its own,
// against the virtual encoder's request handling: which line settings each
// request goes out at, the order scan tries them in, and what a write does
// when the encoder moves to another speed, parity or address.

#include "cli_env.h"
#include "config_keys.h"
#include "encodersim.h"
#include "line_choice.h"
#include "memoryserialcomm.h"
#include "replies.h"
#include "scan.h"
#include "scripted_line.h"

#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTest>

namespace {
// Maps the settings a request went out with back to the tool's own speed and parity pair, by
// searching the scan order. Settings outside that list give {-1, -1}, which equals the place of an
// encoder put "nowhere"; that does no harm as long as the requests use settings from the list.
LineChoice lineOf(const LineSettings &s)
{
    for (const LineChoice &c : scanOrder())
        if (c.baud() == s.baudRate && c.parityLetter() == s.parity)
            return c;
    return {-1, -1};
}

// An encoder on COM1 that understands only its own speed and parity, as a
// real one does; after acknowledging a save it moves to what was saved.
struct LineEncoder {
    EncoderSim sim;
    // The line the encoder listens on, held apart from registers 0x01 and 0x02, which hold the
    // saved line. A test can therefore put an odd value in a register and still reach the encoder
    // where it was.
    LineChoice at;
    QString device = QStringLiteral("COM1");
    bool moves = true;
    // Stands in for the simulator's reply when set. An empty array means silence. The lambda may
    // still call sim.reply itself, and must do so if a write is to change the registers.
    std::function<QByteArray(const QByteArray &request)> override;
    // How long after each request, in the order sent, its answer comes (the
    // last serves every later one); -1: never.
    QList<int> delays{3};
    // Index of the next entry in delays. Requests on another port or line do not advance it, so
    // the delays count from the first request the encoder can hear.
    int served = 0;

    // With no steps per second the simulated position stands still, so the tests can compare exact
    // positions.
    LineEncoder() { sim.setStepPerSecond(0); }

    // Sets the listening line and the two registers together. Without the registers, a
    // configuration read would report another line, and the first acknowledged write of anything
    // would move the encoder there. An index of -1 is stored as 65535.
    void placeAt(LineChoice line)
    {
        at = line;
        sim.setReg(0x01, uint16_t(line.baudIndex));
        sim.setReg(0x02, uint16_t(line.parityIndex));
    }

    QList<LinePiece> answer(const QByteArray &request, const LineSettings &s, const QString &dev)
    {
        // A request on the wrong port, speed or parity gets silence, as if it had been noise on
        // the wire. It is dropped before the override and the delays see it.
        if (dev != device || !(lineOf(s) == at))
            return {};
        const QByteArray reply = override ? override(request) : sim.reply(request);
        // Function 0x10 is the MODBUS write of several registers. The reply is already made at
        // this point, so the acknowledgement still belongs to the old line and the next request
        // has to come on the new one. A refused write leaves the registers alone, so reading them
        // here moves nothing.
        if (moves && request.size() > 1 && uint8_t(request[1]) == 0x10)
            at = LineChoice{sim.reg(0x01), sim.reg(0x02)};
        // The index stops at the last entry: with delays {350, 280, 100} the third request and
        // those after it are answered after 100 ms. The counter also goes up for a request that
        // stays unanswered, so a -1 uses up its own place.
        const int delay = delays.at(std::min<qsizetype>(served++, delays.size() - 1));
        return reply.isEmpty() || delay < 0 ? QList<LinePiece>{} : QList<LinePiece>{{delay, reply}};
    }
};

// Gives each request's line as text such as "9600,e", in the order sent, so that a failed
// comparison prints both lists readably. The overload for a LineChoice builds the same text, which
// lets the expected list come from scanOrder().
QStringList settingsOf(const QList<ScriptedLine::Request> &requests)
{
    QStringList out;
    for (const auto &r : requests)
        out << QStringLiteral("%1,%2").arg(r.settings.baudRate).arg(QLatin1Char(r.settings.parity));
    return out;
}

// How many of the requests were writes.
int writesIn(const QList<ScriptedLine::Request> &requests)
{
    // The second byte of a request frame is its function code, so repeated tries of one write
    // count one by one.
    return int(std::count_if(requests.begin(), requests.end(),
                             [](const auto &r) { return uint8_t(r.frame[1]) == 0x10; }));
}

QString settingsOf(const LineChoice &c)
{
    return QStringLiteral("%1,%2").arg(c.baud()).arg(QLatin1Char(c.parityLetter()));
}
} // namespace

// Each slot runs the whole command line tool against one LineEncoder. Qt Test calls init and
// cleanup around each slot, and around each row where a slot has a _data function, so no row sees
// registers, requests or output of another.
class TestCliLine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scanOrderIsFastestFirst();
    void scanTriesEachSettingOnAFreshOpen_data();
    void scanTriesEachSettingOnAFreshOpen();
    void scanRetriesWhenAsked();
    void scanGoesOnToTheNextPort();
    void scanSaysWhatItTried_data();
    void scanSaysWhatItTried();
    void scanShowsProgressOnATerminal_data();
    void scanShowsProgressOnATerminal();
    void scanTakesAnExceptionForAnAnswer();
    void scanAsksAtTheGivenAddress();
    void commandsUseTheGivenLine();
    void portTextsAsTheWindowReadsThem_data();
    void portTextsAsTheWindowReadsThem();
    void setFollowsTheEncoderToItsNewLine();
    void setFollowsTheEncoderToItsNewAddress_data();
    void setFollowsTheEncoderToItsNewAddress();
    void writeFailures_data();
    void writeFailures();
    void presetReadBackMustMatch();
    void scanWithoutAPortTriesAdaptersFirst();
    void readShowsWhatItCouldRead_data();
    void readShowsWhatItCouldRead();
    void setRepairsAFieldTheToolCannotRead_data();
    void setRepairsAFieldTheToolCannotRead();
    void lateAnswersBelongToNoRequest_data();
    void lateAnswersBelongToNoRequest();
    void aNewUnitsErasedPresetFailsNothing_data();
    void aNewUnitsErasedPresetFailsNothing();
    void aRefusedCheckOrVersionReadIsAFailure_data();
    void aRefusedCheckOrVersionReadIsAFailure();
    void triesAreCountedInWords_data();
    void triesAreCountedInWords();
    void aPortThisUserMayNotOpenNamesTheGroup_data();
    void aPortThisUserMayNotOpenNamesTheGroup();

private:
    // Returns the exit code. The output and error texts stay in m_env and gather over several runs
    // in it, so a test that runs twice clears them or makes a new environment.
    int run(const QStringList &args);

    // The four objects refer to each other: the environment holds a plain pointer to the line, the
    // line is built on the serial control, and the line's responder reaches the encoder through
    // this class. The order in which cleanup drops them follows from that.
    std::unique_ptr<LineEncoder> m_encoder;
    std::unique_ptr<CliTestEnv> m_env;
    std::shared_ptr<MemorySerialComm> m_comm;
    std::unique_ptr<ScriptedLine> m_line;
};

// Builds the chain from the far end: encoder, serial control with three ports, scripted line on
// that control, then the environment that hands the control to the tool.
void TestCliLine::init()
{
    m_encoder = std::make_unique<LineEncoder>();
    m_comm = std::make_shared<MemorySerialComm>();
    for (const char *d : {"COM1", "COM2", "COM3"})
        m_comm->addDevice(QLatin1String(d));
    m_line = std::make_unique<ScriptedLine>(*m_comm);
    // The responder looks up m_encoder and the open device at the time of each request, so a test
    // can still move the encoder, change its port or set an override after init.
    m_line->setResponder([this](const QByteArray &request, const LineSettings &s) {
        return m_encoder->answer(request, s, m_comm->device());
    });
    m_env = std::make_unique<CliTestEnv>();
    // The scripted line is also what the tool waits on. Time passes on its clock, so timeouts of
    // hundreds of milliseconds cost no real waiting.
    m_env->waiter = m_line.get();
    // Hands out the same control on each call. A second run therefore finds the port as the first
    // left it, which is why tests that run twice close it in between.
    m_env->makeComm = [this] { return m_comm; };
}

void TestCliLine::cleanup()
{
    // Users go before what they use: the environment points at the line, and the line refers to
    // the control and calls into the encoder.
    m_env.reset();
    m_line.reset();
    m_comm.reset();
    m_encoder.reset();
}

int TestCliLine::run(const QStringList &args)
{
    return m_env->run(args);
}

void TestCliLine::scanOrderIsFastestFirst()
{
    // Pins the order itself, since other tests take their expected lists from scanOrder() and
    // would follow any change to it unnoticed. Six speeds with three parities each make the 18
    // settings.
    const auto order = scanOrder();
    QStringList shown;
    for (const LineChoice &c : order)
        shown << settingsOf(c);
    QCOMPARE(shown,
             (QStringList{"115200,n", "115200,o", "115200,e", "57600,n", "57600,o", "57600,e",
                          "38400,n", "38400,o", "38400,e", "19200,n", "19200,o", "19200,e",
                          "9600,n", "9600,o", "9600,e", "4800,n", "4800,o", "4800,e"}));
}

void TestCliLine::scanTriesEachSettingOnAFreshOpen_data()
{
    QTest::addColumn<int>("baudIndex"); // -1: the encoder answers nowhere
    QTest::addColumn<int>("parityIndex");
    // The number of requests up to and including the answered one. Speed indexes run from 0 for
    // 4800 to 5 for 115200 and parity goes none, odd, even, so it is (5 - baudIndex) * 3 +
    // parityIndex + 1: 19200 odd gives 3 * 3 + 1 + 1 = 11.
    QTest::addColumn<int>("tries");
    QTest::newRow("115200 none") << 5 << 0 << 1;
    QTest::newRow("115200 even") << 5 << 2 << 3;
    QTest::newRow("19200 odd") << 2 << 1 << 11;
    QTest::newRow("9600 even") << 1 << 2 << 15;
    QTest::newRow("4800 even") << 0 << 2 << 18;
    QTest::newRow("nowhere") << -1 << -1 << 18;
}

void TestCliLine::scanTriesEachSettingOnAFreshOpen()
{
    QFETCH(int, baudIndex);
    QFETCH(int, parityIndex);
    QFETCH(int, tries);
    // For the row "nowhere" this places the encoder at {-1, -1}, which matches none of the scanned
    // settings, so all 18 stay silent.
    m_encoder->placeAt({baudIndex, parityIndex});
    const int rc = run({"--port", "COM1", "--timeout", "250", "scan"});

    const auto requests = m_line->requests();
    QCOMPARE(requests.size(), tries);
    const auto order = scanOrder();
    QStringList expected;
    for (int i = 0; i < tries; ++i)
        expected << settingsOf(order[i]);
    QCOMPARE(settingsOf(requests), expected);
    for (int i = 0; i < tries; ++i) {
        // The open count goes up with each request: the port is closed and opened again for each
        // setting, not switched while open.
        QCOMPARE(requests[i].openCount, i + 1);
        QCOMPARE(requests[i].settings.dataBits, 8);
        QCOMPARE(requests[i].settings.stopBits, 1);
        QCOMPARE(requests[i].device, QStringLiteral("COM1"));
        // Address 0, function 3, start register 0, count 0x15, that is 21 registers, then the CRC.
        // The scan asks with the configuration read itself, so the answer that proves the line
        // also supplies what is shown.
        QCOMPARE(requests[i].frame, QByteArray::fromHex("0003000000 1585D4"));
    }
    // One try of 250 ms for each setting that stays silent.
    QCOMPARE(m_line->now() >= 250 * (baudIndex < 0 ? tries : tries - 1), true);
    // The scan must leave the port closed whether or not it found an encoder, or another program
    // could not open it.
    QVERIFY(!m_comm->portOpen());
    if (baudIndex < 0) {
        QCOMPARE(rc, int(kExitFailed));
        QVERIFY(m_env->out.isEmpty());
        QVERIFY(m_env->err.contains("no encoder answered on COM1 at any of its 18 line settings"));
    } else {
        QCOMPARE(rc, int(kExitOk));
        const LineChoice at{baudIndex, parityIndex};
        // The line the encoder was found at comes first. The "set to" text below comes from the
        // registers, which agree here because placeAt wrote both.
        QVERIFY2(m_env->out.startsWith("COM1  " + at.describe().english()), qPrintable(m_env->out));
        QVERIFY(m_env->out.contains(QStringLiteral("set to %1").arg(at.baud())));
    }
}

void TestCliLine::scanRetriesWhenAsked()
{
    m_encoder->placeAt({4, 1}); // 57600 odd
    QCOMPARE(run({"--port", "COM1", "--retries", "1", "scan", "--json"}), int(kExitOk));
    // One retry makes two tries for each silent setting. The four settings before 57600 odd take 8
    // requests, and the ninth is answered on its first try, so no second one follows.
    QCOMPARE(settingsOf(m_line->requests()),
             (QStringList{"115200,n", "115200,n", "115200,o", "115200,o", "115200,e", "115200,e",
                          "57600,n", "57600,n", "57600,o"}));
    QVERIFY2(m_env->out.startsWith("[\n  {\n    \"port\": \"COM1\",\n    \"baud\": \"57600\",\n"
                                   "    \"parity\": \"ODD\",\n    \"configuration\": {\n"
                                   "      \"address\": 1,\n"),
             qPrintable(m_env->out));
}

void TestCliLine::scanGoesOnToTheNextPort()
{
    m_encoder->device = QStringLiteral("COM3");
    m_encoder->placeAt({3, 0}); // 38400 none
    const int rc = run({"--port", "COM1", "--port", "COM9", "--port", "COM3", "scan"});
    QCOMPARE(rc, int(kExitOk));
    const auto requests = m_line->requests();
    // COM1 stays silent at all 18 settings, COM9 cannot be opened and sends nothing, and on COM3
    // 38400 without parity is the seventh setting: 25 requests in all.
    QCOMPARE(requests.size(), 18 + 7);
    QCOMPARE(requests.first().device, QStringLiteral("COM1"));
    QCOMPARE(requests.last().device, QStringLiteral("COM3"));
    QCOMPARE(settingsOf(requests).last(), QStringLiteral("38400,n"));
    // A port that cannot be opened is reported, but neither ends the scan nor spoils the exit code
    // once an encoder is found on a later port.
    QVERIFY2(m_env->err.contains("COM9: cannot open it: device not found"), qPrintable(m_env->err));
    // One line of output for one encoder found; the silent and the missing port add nothing to it.
    QCOMPARE(m_env->out.count('\n'), 1);
    QVERIFY(m_env->out.startsWith("COM3  38400 baud, no parity (无校验)"));
}

void TestCliLine::scanSaysWhatItTried_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("lostAt"); // the request during which COM1 goes; 0: never
    // True breaks the open connection too, so the request in progress fails. False takes the
    // device away but lets the current wait run out, so the loss shows at the next open.
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<QString>("said");
    QTest::newRow("every setting") << QStringList{"COM1"} << 0 << false
                                   << "no encoder answered on COM1 at any of its 18 line settings";
    // Lost during the sixth request: that one never ran its full wait and does not count, so 5
    // settings were tried.
    QTest::newRow("lost while waiting for an answer")
        << QStringList{"COM1"} << 6 << true
        << "no encoder answered on COM1: tried 5 of 18 settings before the device was lost";
    // The device goes during the fifth request, which still waits out its time and counts. The
    // sixth open fails, so the figure is again 5.
    QTest::newRow("gone before the next open")
        << QStringList{"COM1"} << 5 << false
        << "no encoder answered on COM1: tried 5 of 18 settings before the device was lost";
    QTest::newRow("not there") << QStringList{"COM9"} << 0 << false
                               << "no encoder answered on COM9: it could not be opened (device "
                                  "not found), so no setting was tried";
    // The message has one part for each port, in the order given. COM9 sends no request, so
    // request 2 is the second on COM1 and one setting was tried there.
    QTest::newRow("port by port")
        << QStringList{"COM9", "COM1"} << 2 << true
        << "no encoder answered on COM9: it could not be opened (device not found), so no setting "
           "was tried; on COM1: tried 1 of 18 settings before the device was lost";
}

void TestCliLine::scanSaysWhatItTried()
{
    QFETCH(QStringList, ports);
    QFETCH(int, lostAt);
    QFETCH(bool, whileOpen);
    QFETCH(QString, said);
    m_encoder->placeAt({-1, -1});
    int requests = 0;
    // Replaces the responder from init for this test, so the encoder is out of play and each
    // request meets silence. The count starts at 1, so a lostAt of 0 matches no request.
    m_line->setResponder([&](const QByteArray &, const LineSettings &) {
        if (++requests == lostAt) {
            // Unplugged: while a request waits for its answer, or just after one.
            m_comm->removeDevice(QStringLiteral("COM1"));
            if (whileOpen)
                m_comm->loseDevice();
        }
        return QList<LinePiece>{};
    });
    QStringList args;
    for (const QString &p : ports)
        args << "--port" << p;
    QCOMPARE(run(args + QStringList{"--timeout", "100", "scan"}), int(kExitFailed));
    QVERIFY2(m_env->err.contains(said + "\n"), qPrintable(m_env->err));
    // The claim that all settings were tried must not appear when the device was lost part way.
    QVERIFY(!m_env->err.contains("at any of its") || lostAt == 0);
}

void TestCliLine::scanShowsProgressOnATerminal_data()
{
    QTest::addColumn<bool>("trace");
    QTest::newRow("on a terminal") << false;
    // The trace names each setting itself.
    QTest::newRow("with the trace") << true;
}

void TestCliLine::scanShowsProgressOnATerminal()
{
    QFETCH(bool, trace);
    m_encoder->placeAt({2, 1}); // 19200 odd: the 11th setting
    QStringList shown;
    // Setting this callback is what makes the tool behave as on a terminal. Each call carries the
    // whole text of the progress line, and an empty text clears it.
    m_env->env.progress = [&](const QString &text) { shown << text; };
    QStringList args = {"--port", "COM1", "--timeout", "100", "scan"};
    if (trace)
        args.prepend("--trace");
    QCOMPARE(run(args), int(kExitOk));
    if (trace) {
        // With the trace on, no setting is announced here; the one call left is the empty text
        // that clears the line.
        QCOMPARE(shown, QStringList{QString()});
        return;
    }
    // Eleven settings announced, the last being the one that answered, and one empty text to clear
    // the line.
    QCOMPARE(shown.size(), 12);
    QCOMPARE(shown.first(), QStringLiteral("scanning COM1: 1 of 18, 115200 baud, no parity"));
    QCOMPARE(shown.at(10), QStringLiteral("scanning COM1: 11 of 18, 19200 baud, odd parity"));
    // Cleared before the result.
    QCOMPARE(shown.last(), QString());
}

void TestCliLine::scanTakesAnExceptionForAnAnswer()
{
    m_encoder->placeAt({5, 2});
    // Function 3 with the top bit set, 0x83, marks a refused read. A refusal in good form still
    // proves the speed and parity right, so the scan must count the encoder as found although it
    // has no configuration to show.
    m_encoder->override = [](const QByteArray &) { return replies::exception(0x83, 0x04); };
    QCOMPARE(run({"--port", "COM1", "--json", "scan"}), int(kExitOk));
    // 115200 even is the third setting. The refusal ends the search there; it is neither retried
    // nor taken for silence.
    QCOMPARE(m_line->requests().size(), 3);
    QCOMPARE(m_env->out,
             QStringLiteral("[\n  {\n    \"port\": \"COM1\",\n    \"baud\": \"115200\",\n"
                            "    \"parity\": \"EVEN\",\n    \"configuration\": null,\n"
                            "    \"configuration_error\": \"the encoder at address 0 refused "
                            "the configuration read: server device failure\"\n"
                            "  }\n]\n"));
    // The table says the same.
    m_comm->setPortOpen(false);
    // A new environment starts with empty output. The scripted line and its requests carry on, so
    // the request count is not checked again after this.
    m_env = std::make_unique<CliTestEnv>();
    m_env->waiter = m_line.get();
    m_env->makeComm = [this] { return m_comm; };
    QCOMPARE(run({"--port", "COM1", "scan"}), int(kExitOk));
    QCOMPARE(m_env->out, QStringLiteral("COM1  115200 baud, even parity (EVEN)  configuration not "
                                        "shown: the encoder at address 0 refused the "
                                        "configuration read: server device failure\n"));
}

void TestCliLine::scanAsksAtTheGivenAddress()
{
    // Register 0x00 holds the encoder's own address. The scan asks at address 0 unless told
    // otherwise, so this shows that --address reaches the request.
    m_encoder->sim.setReg(0x00, 17);
    m_encoder->placeAt({5, 0});
    QCOMPARE(run({"--port", "COM1", "--address", "17", "scan"}), int(kExitOk));
    const auto requests = m_line->requests();
    QCOMPARE(requests.size(), 1);
    // 17 is 0x11 in the first byte, followed by the same read of 21 registers. The two CRC bytes
    // are left out of the comparison since they change with the address.
    QCOMPARE(requests[0].frame.left(6), QByteArray::fromHex("110300000015"));
}

void TestCliLine::commandsUseTheGivenLine()
{
    m_encoder->placeAt({1, 2}); // 9600 even
    QCOMPARE(run({"--port", "COM1", "--baud", "9600", "--parity", "EVEN", "read", "--json"}),
             int(kExitOk));
    const QStringList settings = settingsOf(m_line->requests());
    // A read takes four requests, and each must go out at the given line. One sent at another
    // speed would meet silence here.
    QCOMPARE(settings, QStringList(4, QStringLiteral("9600,e")));
    QVERIFY(m_env->out.contains("\"baud\": \"9600\",\n  \"parity\": \"EVEN\","));
}

void TestCliLine::portTextsAsTheWindowReadsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("COM3") << "COM3";
    // Blanks in a port name are dropped, inside as well as at the end, so all three texts must
    // open COM3. The encoder sits on that port alone, so any other name would get no answer.
    QTest::newRow("blank inside") << "COM 3";
    QTest::newRow("blank after") << "COM3 ";
}

void TestCliLine::portTextsAsTheWindowReadsThem()
{
    QFETCH(QString, text);
    m_encoder->device = QStringLiteral("COM3");
    QCOMPARE(run({"--port", text, "preset", "0"}), int(kExitOk));
    const auto requests = m_line->requests();
    // A preset is a write, a read of the preset registers and a read of the position, all on the
    // same port.
    QCOMPARE(requests.size(), 3);
    for (const auto &r : requests)
        QCOMPARE(r.device, QStringLiteral("COM3"));
}

void TestCliLine::setFollowsTheEncoderToItsNewLine()
{
    // The rescue: the encoder was saved at 9600 even; set brings it back to 115200 none.
    m_encoder->placeAt({1, 2});
    const int rc = run({"--port", "COM1", "--baud", "9600", "--parity", "even", "set",
                        "baud=115200", "parity=none"});
    QCOMPARE(rc, int(kExitOk));
    const auto requests = m_line->requests();
    // The read and the write go out at the old line, since the encoder moves after it has
    // acknowledged. The read-back has to go out at the new one, or a write that worked would look
    // like a dead encoder.
    QCOMPARE(settingsOf(requests), (QStringList{"9600,e", "9600,e", "115200,n"}));
    // 7 bytes of address, function, start, count and byte count, 38 bytes for 19 registers, and 2
    // of CRC. The write covers two registers fewer than the 21 of the read: the preset at 0x13 and
    // 0x14 stays out of it.
    QCOMPARE(requests[1].frame.size(), 47);
    // The first open serves the read and the write. Changing the line takes a second one.
    QCOMPARE(requests[2].openCount, 2);
    // The encoder itself has moved, so the rescue took effect and is not just reported.
    QCOMPARE(m_encoder->at, (LineChoice{5, 0}));
    QVERIFY2(m_env->err.contains("the encoder now answers at 115200 baud, no parity"),
             qPrintable(m_env->err));
}

void TestCliLine::setFollowsTheEncoderToItsNewAddress_data()
{
    QTest::addColumn<int>("address");  // --address
    QTest::addColumn<int>("written");  // the new address
    QTest::addColumn<int>("readBack"); // the address the read-back goes to
    QTest::addColumn<QString>("said");
    QTest::newRow("at its own address")
        << 17 << 5 << 5 << "the encoder now answers at address 5; reading back there";
    // Asked at address 0, the encoder goes on answering there whatever its register holds, so
    // nothing has to be followed and nothing is said.
    QTest::newRow("at address 0") << 0 << 5 << 0 << "";
    // The upper edge: 247 can still be named in a request, so the read-back goes there and not to
    // address 0.
    QTest::newRow("the highest a request names") << 17 << 247 << 247 << "address 247";
    // The register holds up to 65535; a line names 1 to 247 and the encoder always answers 0.
    QTest::newRow("above 247") << 17 << 300 << 0
                               << "the encoder's address is now 300, which no request can name "
                                  "(a MODBUS line takes 1 to 247); it answers at address 0 only, "
                                  "so the read-back goes there";
    // A request has one byte for the address. Cut to a byte, 256 would be 0 and 300 would be 44,
    // so the tool has to choose address 0 knowingly and say why.
    QTest::newRow("above 255") << 17 << 256 << 0 << "address is now 256";
    QTest::newRow("0") << 17 << 0 << 0 << "address is now 0, which no request can name";
    // The line break at the end of the text matters: the clause about where the read-back goes
    // must not follow, because the session was at address 0 from the start.
    QTest::newRow("above 247, at address 0")
        << 0 << 300 << 0 << "address is now 300, which no request can name (a MODBUS line takes "
                            "1 to 247); it answers at address 0 only\n";
}

void TestCliLine::setFollowsTheEncoderToItsNewAddress()
{
    QFETCH(int, address);
    QFETCH(int, written);
    QFETCH(int, readBack);
    QFETCH(QString, said);
    m_encoder->sim.setReg(0x00, 17);
    m_encoder->placeAt({5, 0});
    QCOMPARE(run({"--port", "COM1", "--address", QString::number(address), "set",
                  QStringLiteral("address=%1").arg(written)}),
             int(kExitOk));
    const auto requests = m_line->requests();
    // The configuration read, the write and the read-back. The first two go to the address the
    // user gave, since the encoder takes the new one with the write.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(int(uint8_t(requests[0].frame[0])), address);
    QCOMPARE(int(uint8_t(requests[1].frame[0])), address);
    // The cast to an unsigned byte is needed because char may be signed: 247 would otherwise
    // compare as -9.
    QCOMPARE(int(uint8_t(requests[2].frame[0])), readBack);
    // The register holds the full 16-bit value, such as 300, even where no request can name it.
    QCOMPARE(m_encoder->sim.reg(0x00), uint16_t(written));
    if (said.isEmpty())
        QVERIFY2(!m_env->err.contains("address"), qPrintable(m_env->err));
    else
        QVERIFY2(m_env->err.contains(said), qPrintable(m_env->err));
    // Nothing hints at a line setting: the read-back was answered.
    QVERIFY2(!m_env->err.contains("baud"), qPrintable(m_env->err));
}

void TestCliLine::writeFailures_data()
{
    QTest::addColumn<QString>("answer"); // to the write: refuse:CODE, none, or forget register 7
    QTest::addColumn<QStringList>("said");
    QTest::newRow("refused: illegal data address")
        << "refuse:02"
        << QStringList{"refused the configuration write: illegal data address; nothing was "
                       "written"};
    // Codes 2 and 3 reject the request itself, before anything is stored, so the tool may say that
    // nothing was written. The codes after these give no such promise.
    QTest::newRow("refused: illegal data value")
        << "refuse:03"
        << QStringList{"refused the configuration write: illegal data value; nothing was written"};
    // Any other exception: the encoder failed on the way and may hold part of the write.
    QTest::newRow("server device failure")
        << "refuse:04"
        << QStringList{"reported a failure in the configuration write (server device failure), "
                       "so it may hold part of what was written: read it to see"};
    QTest::newRow("server device busy")
        << "refuse:06"
        << QStringList{"reported a failure in the configuration write (server "
                       "device busy)"};
    // The code is given in hexadecimal in the row, 0b, and shown in decimal as 11.
    QTest::newRow("an exception code without a name")
        << "refuse:0b" << QStringList{"(exception code 11), so it may hold part"};
    // Silence leaves the outcome open: the write may have been carried out and its acknowledgement
    // lost. The message has to allow for both the old and the new configuration.
    QTest::newRow("not acknowledged") << "none"
                                      << QStringList{"no answer to the configuration write",
                                                     "may hold the old or the new configuration"};
    // The encoder acknowledges the write but keeps its old resolution. Only a comparison of the
    // read-back with what was sent can show this.
    QTest::newRow("read-back differs")
        << "forget"
        << QStringList{"resolution: written 2048, the encoder holds 3600",
                       "the encoder does not hold what was written"};
}

void TestCliLine::writeFailures()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, said);
    m_encoder->placeAt({5, 0});
    EncoderSim &sim = m_encoder->sim;
    // The return type is spelled out because one branch returns {}, from which no type can be
    // deduced. Reads pass through to the simulator, so the failure hits the write alone.
    m_encoder->override = [&](const QByteArray &request) -> QByteArray {
        if (uint8_t(request[1]) != 0x10)
            return sim.reply(request);
        // 0x90 is function 0x10 with the top bit set, the form of a refused write. The text before
        // the code, "refuse:", is 7 characters long, hence mid(7).
        if (answer.startsWith(QLatin1String("refuse:")))
            return replies::exception(0x90, uint8_t(answer.mid(7).toInt(nullptr, 16)));
        if (answer == QLatin1String("none"))
            return {};
        // The resolution is saved before the simulator carries out the write and put back
        // afterwards, so the acknowledgement is genuine while one register stays as it was.
        const uint16_t kept = sim.reg(0x07);
        const QByteArray ack = sim.reply(request);
        sim.setReg(0x07, kept);
        return ack;
    };
    QCOMPARE(run({"--port", "COM1", "set", "resolution=2048"}), int(kExitFailed));
    for (const QString &s : said)
        QVERIFY2(m_env->err.contains(s), qPrintable(m_env->err));
    // A failed write must put nothing on standard output, where a script could take it for a
    // result.
    QVERIFY(m_env->out.isEmpty());
    // For a code above 3 part of the write may have been stored, so the claim that nothing was
    // written would mislead the user into not checking.
    if (answer.startsWith(QLatin1String("refuse:")) && answer.mid(7).toInt(nullptr, 16) > 3)
        QVERIFY2(!m_env->err.contains("nothing was written"), qPrintable(m_env->err));
    // The preset tells the two apart the same way.
    if (!answer.startsWith(QLatin1String("refuse:")))
        return;
    // The error text gathers over runs; without clearing it, the text of the first command would
    // still be in it. The override stays in force and refuses the preset's write as well.
    m_env->err.clear();
    m_comm->setPortOpen(false); // as the program's end leaves it
    QCOMPARE(run({"--port", "COM1", "preset", "5"}), int(kExitFailed));
    QVERIFY2(m_env->err.contains(answer.mid(7).toInt(nullptr, 16) > 3
                                     ? "the position may or may not be preset"
                                     : "the position was not preset"),
             qPrintable(m_env->err));
}

void TestCliLine::presetReadBackMustMatch()
{
    m_encoder->placeAt({5, 0});
    EncoderSim &sim = m_encoder->sim;
    m_encoder->override = [&](const QByteArray &request) {
        const QByteArray reply = sim.reply(request);
        // 1000 fits in the low register, 0x14, so 0x13 holds 0 after the write. Overwriting the
        // low one with 7 makes the pair read as 7. The acknowledgement was made before this and
        // knows nothing of it.
        if (uint8_t(request[1]) == 0x10)
            sim.setReg(0x14, 7); // the encoder takes another value than it acknowledged
        return reply;
    };
    QCOMPARE(run({"--port", "COM1", "preset", "1000"}), int(kExitFailed));
    QVERIFY2(m_env->err.contains("the preset was acknowledged, but the encoder's preset "
                                 "registers hold 7, not 1000"),
             qPrintable(m_env->err));
}

void TestCliLine::scanWithoutAPortTriesAdaptersFirst()
{
    for (const char *d : {"/dev/ttyUSB1", "/dev/ttyACM0"})
        m_comm->addDevice(QLatin1String(d));
    // The encoder is on a port in the middle of the list, so the visit to COM3 shows that the scan
    // does not stop at the first encoder it finds.
    m_encoder->device = QStringLiteral("COM2");
    m_encoder->placeAt({5, 0});
    QCOMPARE(run({"--timeout", "100", "scan"}), int(kExitOk));
    QStringList visited;
    // Adds a port when it differs from the one before, which turns up to 18 requests in a row into
    // one entry. A port visited a second time later would appear twice and upset the count of 5.
    for (const auto &r : m_line->requests())
        if (visited.isEmpty() || visited.last() != r.device)
            visited << r.device;
    QCOMPARE(visited.size(), 5);
    // The two adapters have to come before the COM ports, but their order between themselves is
    // left open, hence the sets. The size check above returns on failure, so the indexes exist
    // here.
    QCOMPARE((QSet<QString>{visited[0], visited[1]}),
             (QSet<QString>{"/dev/ttyUSB1", "/dev/ttyACM0"}));
    QCOMPARE(visited.mid(2), (QStringList{"COM1", "COM2", "COM3"}));
    QVERIFY2(m_env->out.startsWith("COM2  115200 baud"), qPrintable(m_env->out));
}

void TestCliLine::readShowsWhatItCouldRead_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("badBaud");        // register 0x01; -1: as placed
    QTest::addColumn<bool>("checkAnswered"); // the check registers
    QTest::addColumn<QStringList>("shown");  // in the output; for a table "KEY|how its line ends"
    QTest::addColumn<QStringList>("said");   // on standard error, the last line last
    const QString repair = "encoder-cli set baud=VALUE (4800, 9600, 19200, 38400, 57600, "
                           "115200) repairs it, as does a write of a whole configuration";
    // The speed list ends at index 5, so 6 names no speed. The other fields are still shown, but
    // the command fails because the picture is incomplete.
    QTest::newRow("a baud-rate index past the list")
        << QStringList{"read"} << 6 << true
        << QStringList{"baud|  ? (unreadable: register 0x01 holds 6)", "parity|  无校验 (none)",
                       "resolution|  3600", "check|  Pass", "version|  Ver0007"}
        << QStringList{"does not handle in baud (通讯波特率, baud rate): register 0x01 holds 6",
                       repair};
    // In JSON the unreadable field is null, not missing and not a guessed number, so a program can
    // tell it from a value.
    QTest::newRow("the same for programs")
        << QStringList{"read", "--json"} << 6 << true
        << QStringList{"\"baud\": null,", "\"parity\": \"无校验\",", "\"resolution\": 3600,",
                       "\"check\": \"Pass\""}
        << QStringList{repair};
    // Without --retries a request gets three tries. The check read meets silence, and the position
    // and version stay unknown as well although the encoder would answer them: after a silent
    // request the tool asks no further.
    QTest::newRow("no answer to the check read")
        << QStringList{"read"} << -1 << false
        << QStringList{"baud|  115200", "parity|  无校验 (none)", "check|  ?", "position|  ?",
                       "version|  ?"}
        << QStringList{"no answer to the check read at address 0 on COM1, 115200 baud, no "
                       "parity (3 tries, 102 ms each)",
                       "is the encoder set to another baud rate or parity? encoder-cli --port "
                       "COM1 scan tries all 18"};
}

void TestCliLine::readShowsWhatItCouldRead()
{
    QFETCH(QStringList, args);
    QFETCH(int, badBaud);
    QFETCH(bool, checkAnswered);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, said);
    m_encoder->placeAt({5, 0});
    EncoderSim &sim = m_encoder->sim;
    sim.setReg(0x1B, 7);
    // Changes the saved speed index alone. The encoder goes on listening at 115200, so the read
    // itself succeeds and just its content is odd.
    if (badBaud >= 0)
        sim.setReg(0x01, uint16_t(badBaud));
    m_encoder->override = [&](const QByteArray &request) {
        // Bytes 2 and 3 of a read request hold the start register, high byte first. All registers
        // here are below 0x100, so the low byte is enough to recognise the check read at 0x17.
        const bool check = uint8_t(request[3]) == 0x17;
        return check && !checkAnswered ? QByteArray() : sim.reply(request);
    };
    QCOMPARE(run(QStringList{"--port", "COM1"} + args), int(kExitFailed));
    const QStringList lines = m_env->out.split('\n');
    for (const QString &s : shown) {
        // Text without a bar is looked for anywhere in the output. With one, "baud|  115200" means
        // the line that starts with the key "baud" and ends with "  115200", so the label between
        // them is not tied down.
        const qsizetype bar = s.indexOf('|');
        if (bar < 0) {
            QVERIFY2(m_env->out.contains(s), qPrintable(m_env->out));
            continue;
        }
        // The blank after the key keeps one key from matching a longer one that begins with the
        // same letters.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return l.startsWith(s.left(bar) + ' ');
        });
        QVERIFY2(line != lines.end() && line->endsWith(s.mid(bar + 1)), qPrintable(s));
    }
    // Every field but the bad one.
    for (const CliField &f : cliFields())
        QVERIFY2(m_env->out.contains(QLatin1String(f.key)), f.key);
    for (const QString &s : said)
        QVERIFY2(m_env->err.contains(s), qPrintable(m_env->err));
    // The hint on what to do next has to be the last thing on standard error, where a user looks
    // first.
    QVERIFY2(m_env->err.trimmed().endsWith(said.last()), qPrintable(m_env->err));
}

void TestCliLine::setRepairsAFieldTheToolCannotRead_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("writes");
    QTest::newRow("set of that field") << QStringList{"baud=115200"} << int(kExitOk) << 1;
    QTest::newRow("set of it and another")
        << QStringList{"resolution=1000", "baud=115200"} << int(kExitOk) << 1;
    // A set sends the whole block of 19 registers, so changing the resolution alone would send the
    // unreadable speed along. The tool refuses before any write goes out.
    QTest::newRow("set of another field only")
        << QStringList{"resolution=1000"} << int(kExitFailed) << 0;
}

void TestCliLine::setRepairsAFieldTheToolCannotRead()
{
    QFETCH(QStringList, changes);
    QFETCH(int, exitCode);
    QFETCH(int, writes);
    m_encoder->placeAt({5, 0});
    EncoderSim &sim = m_encoder->sim;
    // Index 6 is past the last speed, 5, while the encoder still listens at 115200 without parity
    // and can be reached for the repair.
    sim.setReg(0x01, 6);
    const uint16_t resolution = sim.reg(0x07);
    QCOMPARE(run(QStringList{"--port", "COM1", "set"} + changes), exitCode);
    // Counts what went out on the line, which the exit code cannot show: the refused case must
    // have sent no write at all.
    QCOMPARE(writesIn(m_line->requests()), writes);
    if (exitCode == kExitOk) {
        QCOMPARE(sim.reg(0x01), uint16_t(5));
        // With one change the resolution must come back as it was, which shows that repairing the
        // speed does not disturb its neighbours.
        QCOMPARE(sim.reg(0x07), uint16_t(changes.size() > 1 ? 1000 : resolution));
        QVERIFY2(m_env->out.contains("115200"), qPrintable(m_env->out));
    } else {
        // The odd value is still there: a refused set must leave the encoder as it found it.
        QCOMPARE(sim.reg(0x01), uint16_t(6));
        QVERIFY2(m_env->err.contains("nothing was written; encoder-cli set baud=VALUE"),
                 qPrintable(m_env->err));
    }
}

void TestCliLine::lateAnswersBelongToNoRequest_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<QString>("shown");  // in the output
    QTest::addColumn<int>("writesSent"); // tries of the write

    // With a timeout of 300 ms, an answer that takes 350 ms arrives about 50 ms into the next try
    // of the same request.
    const QStringList preset = {"--port", "COM1", "--timeout", "300", "preset", "4242"};
    const QStringList set = {"--port", "COM1", "--timeout", "300", "set", "resolution=2048"};
    // Every answer 350 ms late: the write's first try is given up and its late
    // acknowledgement taken in the second; the acknowledgement of the second,
    // the second answer of the preset read (the shape of a position answer) and
    // so on belong to no request.
    QTest::newRow("preset, every answer 350 ms late")
        << preset << QList<int>{350} << "position  4292" << 2;
    // The first acknowledgement comes at about 350 ms and ends the write. The second try went out
    // at about 300 ms, so its own arrives near 580 ms, when the tool has moved on to its reads.
    QTest::newRow("preset, only the write's first answer late")
        << preset << QList<int>{350, 280, 100} << "position  4292" << 2;
    // The configuration read, then the write: its first try times out, its late
    // acknowledgement comes during the second try, the second's during the
    // read-back.
    QTest::newRow("write acknowledged late, the second try answered too")
        << set << QList<int>{3, 350, 280, 250} << "resolution     每圈分辨率" << 2;
    // The first delay is for the configuration read, the next two for the two tries of the write,
    // the last for the read-back. With -1 the second try stays silent, so the late first
    // acknowledgement is all the write gets.
    QTest::newRow("write acknowledged late, the second try never")
        << set << QList<int>{3, 350, -1, 3} << "resolution     每圈分辨率" << 2;
}

void TestCliLine::lateAnswersBelongToNoRequest()
{
    QFETCH(QStringList, args);
    QFETCH(QList<int>, delays);
    QFETCH(QString, shown);
    QFETCH(int, writesSent);
    m_encoder->placeAt({5, 0});
    m_encoder->delays = delays;
    EncoderSim &sim = m_encoder->sim;
    // The preset registers start at 1, so a 4242 read from them can only have come from the write.
    sim.setReg(0x13, 0), sim.setReg(0x14, 1);
    // The reply is made before the position moves. Each try of the preset sets the position anew
    // and then adds 50, so two tries end at 4242 + 50 = 4292 and not at 4342.
    m_encoder->override = [&](const QByteArray &request) {
        const QByteArray reply = sim.reply(request);
        // After a preset the encoder turns on by 50 counts.
        if (uint8_t(request[1]) == 0x10 && uint8_t(request[3]) == 0x13)
            sim.setReg(0x16, uint16_t(sim.reg(0x16) + 50));
        return reply;
    };
    QCOMPARE(run(args), int(kExitOk));
    QCOMPARE(writesIn(m_line->requests()), writesSent);
    // Reported once, and as it is.
    QCOMPARE(m_env->out.count(shown), 1);
    // 4242 is what the preset registers hold. Shown as the position, it would mean that a late
    // answer to the preset read was taken for the answer to the position read, which has the same
    // shape.
    QVERIFY2(!m_env->out.contains("position  4242"), qPrintable(m_env->out));
    // A retry that worked is no cause for a message, and a stray late answer must not raise one
    // either.
    QVERIFY2(m_env->err.isEmpty(), qPrintable(m_env->err));
    if (args.contains("set"))
        QCOMPARE(sim.reg(0x07), uint16_t(2048));
}

void TestCliLine::aNewUnitsErasedPresetFailsNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("shown"); // in the output
    QTest::addColumn<bool>("repaired");     // the preset registers hold a value in range after
    const QString note = "置位值 (registers 0x13-0x14) holds 0xffffffff, outside 0 to "
                         "2147483647, as the erased memory of a new unit does; no configuration "
                         "write covers it: encoder-cli preset 0 repairs it, as does the "
                         "station's --preset";
    // The values outside the range must not make a read fail: the command succeeds, shows the raw
    // value and adds the note.
    QTest::newRow("read")
        << QStringList{"read"}
        << QStringList{"\nresolution ", "\npreset_registers ", "置位值 (preset value)",
                       "0xffffffff (outside 0 to 2147483647; encoder-cli preset 0 repairs it)\n"}
        << false;
    QTest::newRow("read --json")
        << QStringList{"read", "--json"}
        << QStringList{"\"version\": 7,\n  \"preset_registers\": \"0xffffffff\",\n  "
                       "\"preset_note\": \"" + note + "\"\n}\n"}
        << false;
    QTest::newRow("write") << QStringList{"write", "enc.json"} << QStringList{"4096"} << false;
    QTest::newRow("set") << QStringList{"set", "resolution=4096"} << QStringList{"4096"} << false;
    QTest::newRow("preset 0 repairs it")
        << QStringList{"preset", "0"} << QStringList{"preset    0\nposition  0\n"} << true;
}

void TestCliLine::aNewUnitsErasedPresetFailsNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, shown);
    QFETCH(bool, repaired);
    m_encoder->placeAt({5, 0});
    EncoderSim &sim = m_encoder->sim;
    sim.setReg(0x1B, 7);
    EncoderSim::Registers regs = sim.registers();
    // Both halves at 0xFFFF read together as 0xffffffff, which is 4294967295 and so beyond the
    // upper limit of 2147483647.
    regs[0x13] = regs[0x14] = 0xFFFF; // erased memory; the position stays where it is
    sim.setRegisters(regs);
    sim.setPosition(0);
    // A whole configuration as read --json gives it, the preset's keys included.
    QVERIFY(run({"--port", "COM1", "read", "--json"}) == kExitOk);
    // Uses the tool's own output as the input file, with one value changed so that the write has
    // an effect to look for. Were the text not found, the file would stay as it is and the check
    // for 4096 at the end would fail.
    QByteArray file = m_env->out.toUtf8().replace("\"resolution\": 3600", "\"resolution\": 4096");
    // Makes sure the file carries the keys for the preset. A write has to accept them, although it
    // does not send those registers.
    QVERIFY(file.contains("preset_registers"));
    m_comm->setPortOpen(false);
    m_env = std::make_unique<CliTestEnv>();
    m_env->waiter = m_line.get();
    m_env->makeComm = [this] { return m_comm; };
    // The file exists in the environment's table and not on disk. It has to go into the new
    // environment, since the old one was dropped with all it held.
    m_env->files.insert(QStringLiteral("enc.json"), file);

    const int rc = run(QStringList{"--port", "COM1"} + args);
    QVERIFY2(rc == kExitOk, qPrintable(m_env->err));
    for (const QString &s : shown)
        QVERIFY2(m_env->out.contains(s), qPrintable(s + QLatin1String(" not in:\n") + m_env->out));
    if (repaired) {
        // Both halves must be 0: clearing just the low one would leave 0xffff0000, still out of
        // range.
        QCOMPARE(sim.reg(0x13), uint16_t(0));
        QCOMPARE(sim.reg(0x14), uint16_t(0));
        QVERIFY2(!m_env->err.contains(QLatin1String("preset 0 repairs it")), qPrintable(m_env->err));
        return;
    }
    // Neither a read nor a configuration write may touch the preset, which is why the note sends
    // the user to the preset command.
    QCOMPARE(sim.reg(0x13), uint16_t(0xFFFF));
    // Said on standard error, with the repair that works.
    QVERIFY2(m_env->err.contains(QLatin1String("0xffffffff, outside 0 to 2147483647")) &&
                 m_env->err.contains(QLatin1String("encoder-cli preset 0 repairs it")),
             qPrintable(m_env->err));
    // Two blanks after "set" would be a repair hint with no field in it, and set does not reach
    // the preset registers in any case.
    QVERIFY2(!m_env->err.contains(QLatin1String("encoder-cli set  ")), qPrintable(m_env->err));
    if (args.first() != QLatin1String("read"))
        QCOMPARE(sim.reg(0x07), uint16_t(4096));
}

void TestCliLine::aRefusedCheckOrVersionReadIsAFailure_data()
{
    QTest::addColumn<int>("refusedRegister");
    // A refusal is an answer, so unlike after silence the tool goes on with its other reads. It
    // still ends with a failure, because a shown "Unknow" or empty version did not come from the
    // encoder.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("said");
    QTest::newRow("check") << 0x17 << QStringList{"read"} << "\ncheck +pass/fail +Unknow\n"
                           << "the encoder refused the check read (illegal data address); "
                              "shown as the window shows it";
    QTest::newRow("check, json") << 0x17 << QStringList{"read", "--json"} << "\"check\": \"Unknow\","
                                 << "refused the check read (illegal data address)";
    // The texts to be shown are regular expressions: " +" takes any width of padding, and the "$"
    // after the line break asks for the version to be the last line.
    QTest::newRow("version") << 0x1B << QStringList{"read"} << "\nversion +version\n$"
                             << "the encoder refused the version read (illegal data address); "
                                "shown as the window shows it";
    QTest::newRow("version, json") << 0x1B << QStringList{"read", "--json"}
                                   << "\"version\": null\n}\n$" << "refused the version read";
}

void TestCliLine::aRefusedCheckOrVersionReadIsAFailure()
{
    QFETCH(int, refusedRegister);
    QFETCH(QStringList, args);
    QFETCH(QString, shown);
    QFETCH(QString, said);
    m_encoder->placeAt({5, 0});
    EncoderSim &sim = m_encoder->sim;
    m_encoder->override = [&](const QByteArray &request) {
        // Picks out one read by the low byte of its start register. The configuration read starts
        // at 0 and passes through, so the refusal hits the check or the version alone.
        if (uint8_t(request[3]) == refusedRegister)
            return replies::exception(0x83, 0x02);
        return sim.reply(request);
    };
    QCOMPARE(run(QStringList{"--port", "COM1"} + args), int(kExitFailed));
    // Everything is shown all the same.
    QVERIFY2(m_env->out.contains(QRegularExpression(shown)), qPrintable(m_env->out));
    // The position is shown in all four rows, so the refused read has not cut the output short.
    QVERIFY2(m_env->out.contains(QLatin1String("position")), qPrintable(m_env->out));
    QVERIFY2(m_env->err.contains(said), qPrintable(m_env->err));
}

void TestCliLine::triesAreCountedInWords_data()
{
    // Retries come on top of the first try: "0" means one try and "2" means three.
    QTest::addColumn<QString>("retries");
    QTest::addColumn<bool>("garbled"); // a bad CRC; else silent
    QTest::addColumn<QString>("said");
    QTest::newRow("silent, one try") << "0" << false << "(1 try, ";
    QTest::newRow("silent, two tries") << "1" << false << "(2 tries, ";
    QTest::newRow("garbled, one try") << "0" << true << "in 1 try: bad CRC";
    QTest::newRow("garbled, three tries") << "2" << true << "in 3 tries: bad CRC";
}

void TestCliLine::triesAreCountedInWords()
{
    QFETCH(QString, retries);
    QFETCH(bool, garbled);
    QFETCH(QString, said);
    m_encoder->placeAt({5, 0});
    m_encoder->override = [&](const QByteArray &request) {
        QByteArray reply = m_encoder->sim.reply(request);
        if (!garbled)
            return QByteArray();
        // Changes the last byte, which belongs to the CRC. XOR with a value other than 0 cannot
        // give the same byte, so the check fails each time while the length and the content stay
        // right.
        reply[reply.size() - 1] = char(reply.at(reply.size() - 1) ^ 0x55);
        return reply;
    };
    QCOMPARE(run({"--port", "COM1", "--retries", retries, "read"}), int(kExitFailed));
    QVERIFY2(m_env->err.contains(said), qPrintable(m_env->err));
    // Guards the singular in both forms of the message, the silent and the garbled one.
    QVERIFY2(!m_env->err.contains(QLatin1String("1 tries")), qPrintable(m_env->err));
}

void TestCliLine::aPortThisUserMayNotOpenNamesTheGroup_data()
{
    QTest::addColumn<QStringList>("denied"); // of COM1 to COM3, the others are not there
    QTest::addColumn<QString>("said");
    QTest::newRow("the only port") << QStringList{"COM2"}
                                   << "no serial port found that this user may open: permission "
                                      "denied on COM2 (COM2)";
    // Names the first refused port and counts the others, so two refused ports give "COM1 (COM1)
    // and 1 more".
    QTest::newRow("two ports") << QStringList{"COM1", "COM3"}
                               << "no serial port found that this user may open: permission "
                                  "denied on COM1 (COM1) and 1 more";
    // With no port at all, permission is not the matter, so the text asks for a port name and the
    // hint about the group must stay away.
    QTest::newRow("none there") << QStringList{} << "no serial port found; name one with --port";
}

void TestCliLine::aPortThisUserMayNotOpenNamesTheGroup()
{
    QFETCH(QStringList, denied);
    QFETCH(QString, said);
    // A configuration for the station, from the encoder while it is there.
    m_encoder->placeAt({5, 0});
    // Has to run before the ports are taken away. The station command needs a configuration file,
    // and without one it could fail for a reason other than the ports.
    QCOMPARE(run({"--port", "COM1", "read", "--json"}), int(kExitOk));
    const QByteArray configuration = m_env->out.toUtf8();
    m_comm->setPortOpen(false);
    m_env = std::make_unique<CliTestEnv>();
    m_env->waiter = m_line.get();
    m_env->makeComm = [this] { return m_comm; };
    m_env->files.insert(QStringLiteral("cfg.json"), configuration);
    // Leaves just the refused ports in the list, so the tool finds none that it can open.
    for (const char *d : {"COM1", "COM2", "COM3"})
        if (!denied.contains(QLatin1String(d)))
            m_comm->removeDevice(QLatin1String(d));
    for (const QString &d : denied)
        m_comm->setDenied(d);
    // All three commands look for a port themselves when none is named, and they must explain the
    // failure in the same words.
    for (const QStringList &command :
         {QStringList{"read"}, QStringList{"scan"}, QStringList{"station", "cfg.json"}}) {
        // Without this the text of the command before would satisfy the check for the next one.
        m_env->err.clear();
        QCOMPARE(run(command), int(kExitFailed));
        QVERIFY2(m_env->err.contains(said), qPrintable(m_env->err));
        const bool hint = m_env->err.contains(QLatin1String(
            "; members of the dialout group may open it: sudo usermod -aG dialout $USER, then log "
            "in again"));
        // The group and the command in the hint belong to Linux, so it must appear there when a
        // port was refused and must be absent on other systems or when there is no port.
        QCOMPARE(hint, !denied.isEmpty() && QSysInfo::kernelType() == QLatin1String("linux"));
    }
}

// The guiless main gives the tests an application object without a display. The moc file has to be
// included below because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCliLine)
#include "tst_cli_line.moc"
