// The virtual encoder's request handling: bytes in, bytes out. The expected
// replies were worked out with an independent CRC-16/MODBUS routine.

#include "encodersim.h"
#include "reference_crc.h"
#include "register_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Tests the virtual encoder at three levels: by direct calls of reply() and handleRun(), over its
// pseudo-terminal or TCP port within this process, and as a separate program run by QProcess. The
// helpers build sealed requests, and ToolSide plays the port at the other end of the
// pseudo-terminal. When encoder and test share the process, waits must let events run, or the
// encoder gets no chance to read and answer. The program tests start by reading one line of its
// output, the path or address to connect to.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Appends the CRC low byte first, as Modbus RTU sends it: for 00 03 00 1B 00 01 the CRC is 0xDCF5,
// and F5 DC goes on the end. The body is a copy, so the caller's bytes stay unsealed.
QByteArray sealed(QByteArray body)
{
    const int n = int(body.size());
    const uint16_t crc = referenceCrc16(body, n);
    body.resize(n + 2);
    body[n] = char(crc & 0xFF);
    body[n + 1] = char(crc >> 8);
    return body;
}

// A write of `values` from register `start`, sealed.
QByteArray writeRequest(int address, int start, const QList<int> &values)
{
    QByteArray b;
    b.append(char(address)).append(char(0x10)).append(char(start >> 8)).append(char(start));
    // The byte count is a single byte, two per register, so 127 registers is the limit here.
    // Writing {0, 5} from 0x13 gives 00 10 00 13 00 02 04 00 00 00 05 before the CRC.
    b.append(char(0)).append(char(values.size())).append(char(2 * values.size()));
    for (int v : values)
        b.append(char(v >> 8)).append(char(v & 0xFF));
    return sealed(b);
}

// A read carries no byte count, so it is eight bytes whatever it asks for: two registers from 0x15
// is 00 03 00 15 00 02 and the CRC.
QByteArray readRequest(int address, int start, int count)
{
    QByteArray b;
    b.append(char(address)).append(char(0x03)).append(char(start >> 8)).append(char(start));
    b.append(char(count >> 8)).append(char(count));
    return sealed(b);
}

// The whole configuration block as a save writes it, with baud-rate entry `index`.
QByteArray saveRequest(int index)
{
    QList<int> values;
    const EncoderSim::Registers regs = EncoderSim::defaultRegisters();
    // Registers 0x00 to 0x12. The preset at 0x13 and 0x14 is left out, so a save does not move the
    // position.
    for (int r = 0; r < 19; ++r)
        values << regs[r];
    // The other values stay at the defaults. The entry may lie outside the list; one test sends 6.
    values[0x01] = index;
    return writeRequest(0, 0x00, values);
}

// Turns a rate into the termios constant. A rate without a case of its own becomes B115200, so
// rows must keep to the rates named here.
speed_t speedCode(int baud)
{
    switch (baud) {
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    default:
        return B115200;
    }
}

// The tool's side of the encoder's pseudo-terminal, raw, at a given speed.
class ToolSide {
public:
    explicit ToolSide(const QString &path) : m_fd(openRaw(path)) {}
    // Gives `sim` its pseudo-terminal first; isOpen() says whether both worked.
    explicit ToolSide(EncoderSim &sim)
    {
        // The path exists only after open(), hence the order. If open() fails, m_fd keeps its -1
        // and m_error holds the reason.
        if (sim.open(&m_error))
            m_fd = openRaw(sim.slavePath());
    }
    ~ToolSide()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    ToolSide(const ToolSide &) = delete;
    ToolSide &operator=(const ToolSide &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    QString error() const { return m_error; }
    bool setSpeed(int baud)
    {
        // The current settings are read first and changed in place, so what raw mode and the speed
        // do not touch is kept. A pseudo-terminal does not slow down at a lower speed; the setting
        // is merely something the encoder can read and compare with its own.
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0)
            return false;
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, speedCode(baud));
        ::cfsetospeed(&t, speedCode(baud));
        return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
    }
    bool write(const QByteArray &bytes)
    {
        // The descriptor does not block, so a write can be cut short; a partial one counts as
        // failure.
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    }
    // Appends whatever has arrived to `got`; true once it holds `n` bytes.
    bool collect(QByteArray &got, qsizetype n)
    {
        char buf[64];
        // With nothing waiting, read() returns -1 at once and `got` stays as it was. One call
        // takes 64 bytes at most, so the 300 bytes of the noise test need at least five calls.
        // `got` may end up longer than `n`.
        const ssize_t k = ::read(m_fd, buf, sizeof buf);
        if (k > 0)
            got.append(buf, k);
        return got.size() >= n;
    }

private:
    static int openRaw(const QString &path)
    {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
        return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }

    QString m_error;
    int m_fd = -1;
};
} // namespace

// QtTest runs the private slots as tests; where there is a slot of the same name with _data, it
// runs first and the test is repeated for each of its rows.
class TestEncoderSim : public QObject {
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void writeStoresExactlyTheWrittenRegisters();
    void ownAddressFollowsRegisterZero();
    void positionMovesAndFollowsThePreset();
    void faults_data();
    void faults();
    void wrongCrcEveryNthReply();
    void silentRecordsButNeverAnswers();
    void runSplitsIntoRequests();
    void gluedCheckReplyGoesOutWithTheNextReply();
    void registerFile_data();
    void registerFile();
    void answersOverThePseudoTerminal();
    void echoesWhatItHears_data();
    void echoesWhatItHears();
    void noiseGoesOnTheLineUntraced();
    void answersOnlyAtItsSpeed_data();
    void answersOnlyAtItsSpeed();
    void saveOfABaudRateEntry_data();
    void saveOfABaudRateEntry();
    void baudRateIsAnEntryOfItsList_data();
    void baudRateIsAnEntryOfItsList();
    void programOptions_data();
    void programOptions();
    void programRefusesAnUnknownSpeed();
    void servesOneTcpClientAtATime();
    void programListens();
    void programRefusesABadListenAddress_data();
    void programRefusesABadListenAddress();
    void programTailFollowsEachReply_data();
    void programTailFollowsEachReply();
    void linkTakenOverStaysWithItsEncoder();
    void unitsFollowOneAnother();
    void unitFaults_data();
    void unitFaults();
    void unitsFile_data();
    void unitsFile();
    void programPlugsInTheNextUnit();
};

void TestEncoderSim::replies_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");

    // The reply is address, function, the byte count 2, then the register high byte first: 00 16
    // is version 22. An empty expected value in a row below means that no reply is sent.
    QTest::newRow("version at address 0")
        << hex("00 03 00 1B 00 01 F5 DC") << hex("00 03 02 00 16 04 4A");
    QTest::newRow("version at own address 1")
        << hex("01 03 00 1B 00 01 F4 0D") << hex("01 03 02 00 16 39 8A");
    // Register 0x00 holds 1 by default, so this encoder hears addresses 0 and 1 but not 2.
    QTest::newRow("another address is ignored") << hex("02 03 00 1B 00 01 F4 3E") << QByteArray();
    QTest::newRow("check registers")
        << hex("00 03 00 17 00 03 B4 1E") << hex("00 03 06 00 01 00 00 00 00 11 25");
    QTest::newRow("one configuration register")
        << hex("00 03 00 00 00 01 85 DB") << hex("00 03 02 00 01 44 44");
    // An exception reply is the function with its top bit set, 0x03 becoming 0x83, then a code: 2
    // for a register that cannot be had.
    QTest::newRow("read 0x1A") << hex("00 03 00 1A 00 01 A4 1C") << hex("00 83 02 91 31");
    QTest::newRow("read 0x1C") << hex("00 03 00 1C 00 01 44 1D") << hex("00 83 02 91 31");
    // 0x19 is not refused for itself: one forbidden register in the range refuses the whole read.
    QTest::newRow("read 0x19-0x1A") << hex("00 03 00 19 00 02 14 1D") << hex("00 83 02 91 31");
    QTest::newRow("read 0x00-0x1B spans 0x1A")
        << hex("00 03 00 00 00 1C 45 D2") << hex("00 83 02 91 31");
    // The start is fine but the count is not, and that gets code 3 instead of 2.
    QTest::newRow("read no register") << hex("00 03 00 00 00 00 44 1B") << hex("00 83 03 50 F1");
    QTest::newRow("write 0x1A") << hex("00 10 00 1A 00 01 02 00 01 68 3A") << hex("00 90 02 9C 01");
    // 0x1B is the last register, so the second value would land on 0x1C.
    QTest::newRow("write past 0x1B")
        << hex("00 10 00 1B 00 02 04 00 01 00 02 67 ED") << hex("00 90 02 9C 01");
    // The high word comes first: 0x0000 in 0x13 and 0x03E8, which is 1000, in 0x14. The
    // acknowledgement repeats start and count but not the values.
    QTest::newRow("write preset 1000")
        << hex("00 10 00 13 00 02 04 00 00 03 E8 B6 F4") << hex("00 10 00 13 00 02 B1 DC");
    QTest::newRow("unknown function 0x04")
        << hex("00 04 00 00 00 01 30 1B") << hex("00 84 01 D3 00");
    // The version request with its two CRC bytes swapped; sending the high byte first must not
    // pass.
    QTest::newRow("bad CRC is ignored") << hex("00 03 00 1B 00 01 DC F5") << QByteArray();
    // The count went from 1 to 3, one bit, while the CRC is still that of the first row.
    QTest::newRow("one bit flipped is ignored") << hex("00 03 00 1B 00 03 F5 DC") << QByteArray();
    // Its CRC is right, so this is turned down for what it is and not as damaged. On a line with
    // echo such bytes can come back to the encoder.
    QTest::newRow("a reply is not a request") << hex("00 83 02 91 31") << QByteArray();
    QTest::newRow("too short") << hex("00 03 00") << QByteArray();
}

void TestEncoderSim::replies()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    EncoderSim sim;
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(sim.reply(request).toHex(' '), expected.toHex(' '));
}

void TestEncoderSim::writeStoresExactlyTheWrittenRegisters()
{
    EncoderSim sim;
    const EncoderSim::Registers before = sim.registers();
    // Each register gets a value that differs from its neighbours', so one stored a place too far
    // shows up.
    QList<int> values;
    for (int r = 0; r < 19; ++r)
        values << 0x0100 + r;
    QCOMPARE(sim.reply(writeRequest(0, 0x00, values)), sealed(hex("00 10 00 00 00 13")));
    const EncoderSim::Registers after = sim.registers();
    for (int r = 0; r < EncoderSim::kRegisterCount; ++r) {
        if (r < 19)
            QCOMPARE(after[r], uint16_t(0x0100 + r));
        else
            QCOMPARE(after[r], before[r]);
    }
    // And a configuration read shows them back, preset included.
    const QByteArray config = sim.reply(readRequest(0, 0x00, 21));
    // Three bytes of head, 21 registers of two bytes, two bytes of CRC: 47 in all.
    QCOMPARE(config.size(), 3 + 42 + 2);
    QCOMPARE(uint8_t(config[2]), uint8_t(42));
    // Register r starts at byte 3 + 2r. For r = 7 the value 0x0107 is found as 01 in byte 17 and
    // 07 in byte 18.
    for (int r = 0; r < 19; ++r) {
        QCOMPARE(uint8_t(config[3 + 2 * r]), uint8_t(0x01));
        QCOMPARE(uint8_t(config[4 + 2 * r]), uint8_t(r));
    }
}

void TestEncoderSim::ownAddressFollowsRegisterZero()
{
    EncoderSim sim;
    QVERIFY(!sim.reply(readRequest(1, 0x1B, 1)).isEmpty());
    QVERIFY(sim.reply(readRequest(7, 0x1B, 1)).isEmpty());
    // The request that changes the address is itself answered at the old address; the new one
    // counts from the next request on.
    QVERIFY(!sim.reply(writeRequest(1, 0x00, {7})).isEmpty());
    QVERIFY(sim.reply(readRequest(1, 0x1B, 1)).isEmpty());
    QCOMPARE(sim.reply(readRequest(7, 0x1B, 1)), sealed(hex("07 03 02 00 16")));
    // Address 0 goes on working after the change, so a tool need not know the new address.
    QVERIFY(!sim.reply(readRequest(0, 0x1B, 1)).isEmpty());
}

void TestEncoderSim::positionMovesAndFollowsThePreset()
{
    EncoderSim sim;
    qint64 now = 10000;
    // The encoder's clock reads `now` by reference, so adding to it moves time on without any
    // waiting.
    sim.setClock([&now] { return now; });
    sim.setStepPerSecond(100);
    QCOMPARE(sim.reply(readRequest(0, 0x15, 2)), sealed(hex("00 03 04 00 00 00 00")));
    // 1.5 s at 100 steps a second is 150, which is 0x96 in the reply below.
    now += 1500;
    QCOMPARE(sim.position(), 150u);
    QCOMPARE(sim.reply(readRequest(0, 0x15, 2)), sealed(hex("00 03 04 00 00 00 96")));

    // The high word is 1 and the low word 0, so the preset is 65536. The position runs on from
    // there: two seconds later it is 65736, or 00 01 00 C8.
    QVERIFY(!sim.reply(writeRequest(0, 0x13, {0x0001, 0x0000})).isEmpty());
    QCOMPARE(sim.position(), 65536u);
    now += 2000;
    QCOMPARE(sim.reply(readRequest(0, 0x15, 2)), sealed(hex("00 03 04 00 01 00 C8")));

    // Stays within 0..2^31-1 when it runs past either end.
    sim.setStepPerSecond(-100);
    // From 50, one second backwards at 100 a second would be -50. It wraps by 2^31 to 2147483598,
    // which is 49 below the highest value.
    sim.setPosition(50);
    now += 1000;
    QCOMPARE(sim.position(), 2147483647u - 49u);
}

void TestEncoderSim::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");

    // position: the reply byte to look at; expected: its value, or -1 when
    // the reply must be the exception 0x83 0x02.
    QTest::newRow("refused version") << "refuseVersion" << readRequest(0, 0x1B, 1) << 1 << -1;
    QTest::newRow("refused version, others answered")
        << "refuseVersion" << readRequest(0, 0x15, 2) << 1 << 0x03;
    // Register r ends at byte 4 + 2r, so byte 6 is the low half of register 0x01. The list ends at
    // entry 5, and 6 is the first past it.
    QTest::newRow("baud-rate index past the list")
        << "badListIndex" << readRequest(0, 0x00, 21) << 6 << 6;
    // Byte 10 is the low half of register 0x03.
    QTest::newRow("protocol code past the list")
        << "badProtocolCode" << readRequest(0, 0x00, 21) << 10 << 6;
    // Byte 25 is the high half of register 0x0B, 3 + 2 * 11, and its top bit is the top bit of the
    // register.
    QTest::newRow("cycle value with top bit")
        << "topBitSet" << readRequest(0, 0x00, 21) << 25 << 0x80;
}

void TestEncoderSim::faults()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, request);
    QFETCH(int, position);
    QFETCH(int, expected);
    EncoderSim sim;
    SimFaults f;
    // The name in the row matches one of these at most, so a row tests one fault by itself.
    f.refuseVersion = fault == QLatin1String("refuseVersion");
    f.badListIndex = fault == QLatin1String("badListIndex");
    f.badProtocolCode = fault == QLatin1String("badProtocolCode");
    f.topBitSet = fault == QLatin1String("topBitSet");
    sim.setFaults(f);
    const QByteArray answer = sim.reply(request);
    if (expected < 0) {
        QCOMPARE(answer, hex("00 83 02 91 31"));
        return;
    }
    // The byte looked at must lie before the two CRC bytes.
    QVERIFY(answer.size() > position + 2);
    QCOMPARE(uint8_t(answer[position]), uint8_t(expected));
    // Sealing the answer afresh gives the same bytes, so the CRC covers the altered value. A tool
    // sees a valid reply with a wrong value in it, not a damaged one.
    QCOMPARE(sealed(answer.chopped(2)), answer);
    // The fault is in what is shown, not in what is stored.
    QCOMPARE(sim.registers(), [] {
        EncoderSim plain;
        return plain.registers();
    }());
}

void TestEncoderSim::wrongCrcEveryNthReply()
{
    EncoderSim sim;
    SimFaults f;
    f.badCrcEvery = 3;
    sim.setFaults(f);
    const QByteArray good = hex("00 03 02 00 16 04 4A");
    // Seven replies take in two full rounds: the third and sixth are spoiled, the seventh is good
    // again.
    for (int i = 1; i <= 7; ++i) {
        const QByteArray answer = sim.reply(readRequest(0, 0x1B, 1));
        QCOMPARE(answer.size(), good.size());
        // The damage is confined to the CRC; the data in front of it stays right.
        QCOMPARE(answer.chopped(2), good.chopped(2));
        if (i % 3 == 0)
            QVERIFY2(answer != good, qPrintable(QStringLiteral("reply %1").arg(i)));
        else
            QCOMPARE(answer, good);
    }
}

void TestEncoderSim::silentRecordsButNeverAnswers()
{
    EncoderSim sim;
    SimFaults f;
    f.silent = true;
    sim.setFaults(f);
    QVERIFY(sim.reply(readRequest(0, 0x00, 21)).isEmpty());
    // Address 9 is not this encoder's, so this request is not recorded and the count below is 1,
    // not 2.
    QVERIFY(sim.reply(readRequest(9, 0x00, 21)).isEmpty());
    QCOMPARE(sim.received().size(), 1);
    QCOMPARE(sim.received().first().bytes, readRequest(0, 0x00, 21));
}

void TestEncoderSim::runSplitsIntoRequests()
{
    EncoderSim sim;
    QSignalSpy sent(&sim, &EncoderSim::replySent);
    // Two requests back to back, as a busy line can deliver them, then junk.
    sim.handleRun(readRequest(0, 0x1B, 1) + writeRequest(0, 0x13, {0, 5}) + hex("00 03 00 15"));
    // The run is a read of 8 bytes, a write of 13 and 4 bytes left over. The two requests are
    // answered in order with a signal each; the rest gets no reply and is not recorded.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).at(0).toByteArray(), hex("00 03 02 00 16 04 4A"));
    QCOMPARE(sent.at(1).at(0).toByteArray(), sealed(hex("00 10 00 13 00 02")));
    QCOMPARE(sim.received().size(), 2);

    // A corrupt request ends the run: what follows it is not answered.
    sent.clear();
    QByteArray broken = readRequest(0, 0x1B, 1);
    // The register changes from 0x1B to 0x1C under the old CRC, so the first request no longer
    // checks out although its length is right.
    broken[3] = 0x1C;
    sim.handleRun(broken + readRequest(0, 0x1B, 1));
    QCOMPARE(sent.size(), 0);
}

void TestEncoderSim::gluedCheckReplyGoesOutWithTheNextReply()
{
    EncoderSim sim;
    SimFaults f;
    f.glueCheckReply = true;
    sim.setFaults(f);
    QSignalSpy sent(&sim, &EncoderSim::replySent);
    const QByteArray check = hex("00 03 06 00 01 00 00 00 00 11 25");
    const QByteArray version = hex("00 03 02 00 16 04 4A");

    sim.handleRun(readRequest(0, 0x17, 3));
    // The request has been taken, but its reply is held back and no signal is sent for it yet.
    QCOMPARE(sent.size(), 0);
    sim.handleRun(readRequest(0, 0x1B, 1));
    // Both replies go out in one signal, 11 bytes and then 7, so the tool gets them as a single
    // run.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray().toHex(' '), (check + version).toHex(' '));
    // Only check replies wait; the next reply is sent alone again.
    sim.handleRun(readRequest(0, 0x1B, 1));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1).at(0).toByteArray(), version);
    // The check request counts as received too, although its reply went out late.
    QCOMPARE(sim.received().size(), 3);
}

void TestEncoderSim::registerFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");

    // Prefixes decide the base: 0x0102 is 258. Comments are taken off at the end of a line as well
    // as on lines of their own, and blank lines are passed over.
    QTest::newRow("hex and decimal") << "0x07 7200\n# comment\n\n0x1b 0x0102  # version\n"
                                     << true << 0x1B << 0x0102;
    QTest::newRow("decimal register") << "7 7200" << true << 7 << 7200;
    QTest::newRow("register past 0x1B") << "0x1C 1" << false << 0 << 0;
    QTest::newRow("value past 65535") << "0x07 65536" << false << 0 << 0;
    QTest::newRow("one field") << "0x07" << false << 0 << 0;
    QTest::newRow("not a number") << "0x07 many" << false << 0 << 0;
}

void TestEncoderSim::registerFile()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, reg);
    QFETCH(int, value);
    EncoderSim::Registers regs = EncoderSim::defaultRegisters();
    QString error;
    QCOMPARE(parseRegisterText(text, regs, &error), ok);
    if (ok) {
        QVERIFY(error.isEmpty());
        QCOMPARE(regs[reg], uint16_t(value));
    } else {
        // The message says which line is wrong, so a long register file can be mended.
        QVERIFY(error.contains(QLatin1String("line")));
        QCOMPARE(regs, EncoderSim::defaultRegisters()); // nothing taken from a bad file
    }
}

void TestEncoderSim::answersOverThePseudoTerminal()
{
    EncoderSim sim;
    ToolSide line(sim);
    QVERIFY2(line.isOpen(), qPrintable(line.error()));
    QVERIFY(line.write(readRequest(0, 0x1B, 1)));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT(line.collect(got, 7), 5000);
    QCOMPARE(got, hex("00 03 02 00 16 04 4A"));
    QCOMPARE(sim.received().size(), 1);
}

void TestEncoderSim::echoesWhatItHears_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QByteArray>("heard");
    const QByteArray version = readRequest(0, 0x1B, 1);
    QTest::newRow("answered request") << version << false << version + hex("00 03 02 00 16 04 4A");
    QTest::newRow("request to a silent encoder") << version << true << version;
    // These bytes are no request, so the echo comes back alone.
    QTest::newRow("garbage") << hex("01 02 03 04 05") << false << hex("01 02 03 04 05");
}

void TestEncoderSim::echoesWhatItHears()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, silent);
    QFETCH(QByteArray, heard);
    EncoderSim sim;
    sim.setEcho(true);
    SimFaults f;
    f.silent = silent;
    sim.setFaults(f);
    QStringList trace;
    // The trace tells when the encoder has finished with the run: at least three lines when it
    // answers, two when it does not. Waiting for that makes the last look at the line conclusive.
    sim.setTrace([&trace](const QString &line) { trace << line; });
    ToolSide line(sim);
    QVERIFY2(line.isOpen(), qPrintable(line.error()));
    QVERIFY(line.write(sent));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT(line.collect(got, heard.size()), 5000);
    // Nothing more follows once the run has been dealt with.
    QTRY_VERIFY_WITH_TIMEOUT(trace.size() >= (silent || heard == sent ? 2 : 3), 5000);
    // Asks for one byte more than expected, so that a surplus reply is picked up and fails the
    // comparison.
    line.collect(got, heard.size() + 1);
    QCOMPARE(got.toHex(' '), heard.toHex(' '));
}

void TestEncoderSim::noiseGoesOnTheLineUntraced()
{
    EncoderSim sim;
    QStringList trace;
    sim.setTrace([&trace](const QString &line) { trace << line; });
    ToolSide line(sim);
    QVERIFY2(line.isOpen(), qPrintable(line.error()));
    QByteArray noise;
    // 37 is odd, so 300 steps pass through all 256 byte values, control characters included. The
    // comparison holds only if the line hands on bytes such as 0x03 and 0x0D unchanged.
    for (int i = 0; i < 300; ++i)
        noise.append(char(i * 37));
    QCOMPARE(sim.putNoise(noise), noise.size());
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT(line.collect(got, noise.size()), 5000);
    QCOMPARE(got, noise);
    // Noise is neither traced as a reply nor recorded as a request, so tests that count those can
    // run with it on the line.
    QVERIFY(trace.isEmpty());
    QVERIFY(sim.received().isEmpty());
}

void TestEncoderSim::answersOnlyAtItsSpeed_data()
{
    QTest::addColumn<int>("encoder");
    QTest::addColumn<int>("port");
    QTest::newRow("both 115200") << 115200 << 115200;
    QTest::newRow("both 9600") << 9600 << 9600;
    QTest::newRow("both 4800") << 4800 << 4800;
    QTest::newRow("encoder 9600, port 115200") << 9600 << 115200;
    QTest::newRow("encoder 115200, port 9600") << 115200 << 9600;
    QTest::newRow("encoder 19200, port 38400") << 19200 << 38400;
}

void TestEncoderSim::answersOnlyAtItsSpeed()
{
    QFETCH(int, encoder);
    QFETCH(int, port);
    EncoderSim sim;
    QVERIFY(sim.setBaudRate(encoder));
    ToolSide line(sim);
    QVERIFY2(line.isOpen(), qPrintable(line.error()));
    QVERIFY(line.setSpeed(port));
    // The encoder reads the speed the tool has set from its own end of the pseudo-terminal.
    QCOMPARE(sim.lineBaudRate(), port);
    QVERIFY(line.write(readRequest(0, 0x1B, 1)));
    QByteArray got;
    if (encoder == port) {
        QTRY_VERIFY_WITH_TIMEOUT(line.collect(got, 7), 5000);
        QCOMPARE(got, hex("00 03 02 00 16 04 4A"));
        QCOMPARE(sim.received().size(), 1);
        QCOMPARE(sim.wrongSpeedRuns(), 0);
    } else {
        // Once the run has been judged, nothing has been or will be sent for it.
        QTRY_COMPARE_WITH_TIMEOUT(sim.wrongSpeedRuns(), 1, 5000);
        QVERIFY(!line.collect(got, 1));
        QCOMPARE(got, QByteArray());
        // A run at the wrong speed is counted but not recorded: to the encoder it was no request
        // at all.
        QVERIFY(sim.received().isEmpty());
    }
}

void TestEncoderSim::saveOfABaudRateEntry_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("after");
    // `after` is the speed the encoder must be using once the save is done.
    QTest::newRow("9600") << false << 1 << 9600;
    QTest::newRow("4800") << false << 0 << 4800;
    QTest::newRow("9600, speed kept") << true << 1 << 115200;
    QTest::newRow("the same entry") << false << 5 << 115200;
    // Entry 6 names no speed, so the register takes it and the encoder stays at 115200.
    QTest::newRow("entry past the list") << false << 6 << 115200;
}

void TestEncoderSim::saveOfABaudRateEntry()
{
    QFETCH(bool, keep);
    QFETCH(int, entry);
    QFETCH(int, after);
    EncoderSim sim;
    sim.setKeepBaud(keep);
    ToolSide line(sim);
    QVERIFY2(line.isOpen(), qPrintable(line.error()));
    QVERIFY(line.setSpeed(115200));

    // The acknowledgement still comes at the speed the save was sent at.
    QVERIFY(line.write(saveRequest(entry)));
    // An acknowledgement is eight bytes: address, function, start, count and CRC.
    QByteArray ack;
    QTRY_VERIFY_WITH_TIMEOUT(line.collect(ack, 8), 5000);
    QCOMPARE(ack, sealed(hex("00 10 00 00 00 13")));
    // The register shows the entry in every row, also where the speed was kept or the entry is
    // past the list. Register and speed can therefore differ.
    QCOMPARE(sim.reg(0x01), uint16_t(entry));
    QCOMPARE(sim.baudRate(), after);

    // From then on it answers at its new speed.
    QVERIFY(line.setSpeed(after));
    QVERIFY(line.write(readRequest(0, 0x1B, 1)));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT(line.collect(got, 7), 5000);
    QCOMPARE(got, hex("00 03 02 00 16 04 4A"));
    QCOMPARE(sim.wrongSpeedRuns(), 0);
}

void TestEncoderSim::baudRateIsAnEntryOfItsList_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("entry"); // -1: refused
    QTest::newRow("4800") << 4800 << 0;
    QTest::newRow("9600") << 9600 << 1;
    QTest::newRow("19200") << 19200 << 2;
    QTest::newRow("38400") << 38400 << 3;
    QTest::newRow("57600") << 57600 << 4;
    QTest::newRow("115200") << 115200 << 5;
    QTest::newRow("1200") << 1200 << -1;
    QTest::newRow("230400") << 230400 << -1;
    QTest::newRow("0") << 0 << -1;
}

void TestEncoderSim::baudRateIsAnEntryOfItsList()
{
    QFETCH(int, baud);
    QFETCH(int, entry);
    EncoderSim sim;
    // Entry 2 is not the default, so a refused rate must leave both the 2 and the speed of 115200
    // alone. Had the encoder reset the register to its default, the comparison below would show
    // it.
    sim.setReg(0x01, 2);
    QCOMPARE(sim.setBaudRate(baud), entry >= 0);
    QCOMPARE(sim.baudRate(), entry >= 0 ? baud : 115200);
    QCOMPARE(sim.reg(0x01), uint16_t(entry >= 0 ? entry : 2));
}

void TestEncoderSim::programOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("saveEntry"); // -1: no save first
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("answered");
    QTest::newRow("--baud 9600 at 9600") << QStringList{"--baud", "9600"} << -1 << 9600 << true;
    QTest::newRow("--baud 9600 at 115200")
        << QStringList{"--baud", "9600"} << -1 << 115200 << false;
    QTest::newRow("default at 115200") << QStringList{} << -1 << 115200 << true;
    // The save itself goes out at 115200, the speed the program starts with; the read that follows
    // shows which speed it uses afterwards.
    QTest::newRow("save of 19200, then at 19200") << QStringList{} << 2 << 19200 << true;
    QTest::newRow("save of 19200, then at 115200") << QStringList{} << 2 << 115200 << false;
    QTest::newRow("--keep-baud, save of 19200, then at 115200")
        << QStringList{"--keep-baud"} << 2 << 115200 << true;
}

void TestEncoderSim::programOptions()
{
    QFETCH(QStringList, args);
    QFETCH(int, saveEntry);
    QFETCH(int, port);
    QFETCH(bool, answered);
    QProcess sim;
    // The trace is what tells the unanswered rows that the request was heard and turned down.
    sim.start(QStringLiteral(ENCODER_SIM_PROGRAM), args + QStringList{"--trace"});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    // The first line the program prints is the path of its pseudo-terminal, and it can be opened
    // from then on.
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ToolSide line(path);
    QVERIFY2(line.isOpen(), qPrintable(path));
    QVERIFY(line.setSpeed(115200));
    if (saveEntry >= 0) {
        QVERIFY(line.write(saveRequest(saveEntry)));
        QByteArray ack;
        // The acknowledgement is taken off the line before the speed changes, so that its bytes
        // are not counted with the answer to the read.
        QTRY_VERIFY_WITH_TIMEOUT(line.collect(ack, 8), 10000);
    }
    QVERIFY(line.setSpeed(port));
    QVERIFY(line.write(readRequest(0, 0x1B, 1)));
    QByteArray got;
    QByteArray trace;
    if (answered) {
        QTRY_VERIFY_WITH_TIMEOUT(line.collect(got, 7), 10000);
        QCOMPARE(got, hex("00 03 02 00 16 04 4A"));
    } else {
        // readAll() empties the buffer, so the pieces are added up; the words looked for may
        // arrive in two parts. Waiting for them first means that the look at the line below comes
        // after the request was judged.
        QTRY_VERIFY_WITH_TIMEOUT((trace += sim.readAll()).contains("not understood"), 10000);
        QVERIFY(!line.collect(got, 1));
    }
    sim.terminate();
    // Exit code 0 shows that the program ended in order on the terminate signal instead of being
    // killed by it.
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
}

// Two encoders at one link: the second takes it over, and the first, ending,
// leaves it to the second; the second removes it as it ends.
void TestEncoderSim::linkTakenOverStaysWithItsEncoder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("encoder"));
    // Starts an encoder at the shared link and returns the path it prints, or an empty string if
    // it does not start or prints nothing in time.
    const auto start = [&link](QProcess &sim) {
        sim.start(QStringLiteral(ENCODER_SIM_PROGRAM), {QStringLiteral("--link"), link});
        if (!sim.waitForStarted(10000) ||
            !QTest::qWaitFor([&sim] { return sim.canReadLine(); }, 10000))
            return QString();
        return QString::fromLocal8Bit(sim.readLine()).trimmed();
    };
    QProcess first, second;
    const QString one = start(first);
    QVERIFY(!one.isEmpty());
    // QFileInfo remembers what it has read, so a new one is made for each look at the link.
    QCOMPARE(QFileInfo(link).symLinkTarget(), one);
    const QString two = start(second);
    QVERIFY(!two.isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), two);
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
    // The first program must notice that the link now points to another encoder's terminal, and
    // leave it.
    QCOMPARE(QFileInfo(link).symLinkTarget(), two);
    second.terminate();
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestEncoderSim::programRefusesAnUnknownSpeed()
{
    // 0x2580 is 9600 in hex, a speed from the list, and is still refused: the option takes decimal
    // digits.
    for (const char *value : {"1234", "fast", "0x2580", ""}) {
        QProcess sim;
        sim.start(QStringLiteral(ENCODER_SIM_PROGRAM),
                  {QStringLiteral("--baud"), QString::fromLatin1(value)});
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 2);
        const QByteArray err = sim.readAllStandardError();
        QVERIFY2(err.contains("--baud wants 4800, 9600, 19200, 38400, 57600 or 115200"),
                 err.constData());
        QVERIFY(sim.readAllStandardOutput().isEmpty()); // no device was made
    }
}

void TestEncoderSim::programTailFollowsEachReply_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QByteArray>("behind"); // empty: refused
    QTest::newRow("one zero byte") << "00" << hex("00");
    QTest::newRow("three zero bytes") << "000000" << hex("00 00 00");
    // The blank between the bytes is accepted and adds nothing to the tail.
    QTest::newRow("noise, with blanks") << "ff 55" << hex("ff 55");
    // Three digits make one and a half bytes, which is refused rather than rounded.
    QTest::newRow("odd digits") << "000" << QByteArray();
    QTest::newRow("not hex") << "zz" << QByteArray();
}

void TestEncoderSim::programTailFollowsEachReply()
{
    QFETCH(QString, tail);
    QFETCH(QByteArray, behind);
    QProcess sim;
    sim.start(QStringLiteral(ENCODER_SIM_PROGRAM), {QStringLiteral("--tail"), tail});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    if (behind.isEmpty()) {
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 2);
        const QByteArray err = sim.readAllStandardError();
        QVERIFY2(err.contains("--tail wants bytes in hex"), err.constData());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ToolSide line(path);
    QVERIFY2(line.isOpen(), qPrintable(path));
    QVERIFY(line.setSpeed(115200));
    const QByteArray version = hex("00 03 02 00 16 04 4A");
    // Two rounds, since a tail sent behind the first reply alone would pass a single one.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(line.write(readRequest(0, 0x1B, 1)));
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT(line.collect(got, int(version.size() + behind.size())), 10000);
        QCOMPARE(got, version + behind);
    }
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
}

namespace {
// Connects to a tcp://HOST:PORT address.
bool connectTo(QTcpSocket &socket, const QString &address)
{
    const QUrl url(address);
    socket.connectToHost(url.host(), quint16(url.port()));
    // The kernel completes a connection from the listen queue, so this blocking wait succeeds even
    // when the listener is in this very thread and has yet to accept.
    return socket.waitForConnected(10000);
}

// Sends a read of the version register and collects the 7-byte answer,
// handling events meanwhile (the encoder may be in this process).
QByteArray versionAnswer(QTcpSocket &socket)
{
    socket.write(readRequest(0, 0x1B, 1));
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    // Ends with seven bytes, after 10 s, or when the encoder drops the connection. The result can
    // be shorter than seven; callers compare it with the full answer.
    while (got.size() < 7 && clock.elapsed() < 10000 &&
           socket.state() == QAbstractSocket::ConnectedState) {
        QTest::qWait(10);
        got += socket.readAll();
    }
    return got;
}
} // namespace

// As a device server's port: raw RTU over TCP, one client at a time; a new
// connection takes over from the one before.
void TestEncoderSim::servesOneTcpClientAtATime()
{
    EncoderSim sim;
    QString error;
    // Port 0 lets the system pick a free one, so test runs do not collide. slavePath() then gives
    // the port that was picked.
    QVERIFY2(sim.listen(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));
    QVERIFY2(sim.slavePath().startsWith(QLatin1String("tcp://127.0.0.1:")), qPrintable(sim.slavePath()));
    QVERIFY(QUrl(sim.slavePath()).port() > 0);
    // A socket has no line speed, so the encoder's own is reported and the two agree.
    QCOMPARE(sim.lineBaudRate(), sim.baudRate());

    QTcpSocket first;
    QVERIFY(connectTo(first, sim.slavePath()));
    QCOMPARE(versionAnswer(first), hex("00 03 02 00 16 04 4A"));
    QTcpSocket second;
    QVERIFY(connectTo(second, sim.slavePath()));
    // The newcomer wins: it is the earlier connection that gets closed.
    QTRY_COMPARE_WITH_TIMEOUT(first.state(), QAbstractSocket::UnconnectedState, 10000);
    // A write lands in the registers.
    second.write(writeRequest(0, 0x00, {7}));
    QTRY_COMPARE_WITH_TIMEOUT(sim.reg(0x00), uint16_t(7), 10000);
    // Waits for the whole acknowledgement, as TCP may deliver it in parts.
    QTRY_COMPARE_WITH_TIMEOUT(second.bytesAvailable(), qint64(8), 10000);
    QCOMPARE(second.readAll(), sealed(hex("00 10 00 00 00 01")));

    // Gone and back at once: served again.
    second.disconnectFromHost();
    QTcpSocket third;
    QVERIFY(connectTo(third, sim.slavePath()));
    QCOMPARE(versionAnswer(third), hex("00 03 02 00 16 04 4A"));
    QVERIFY(third.state() == QAbstractSocket::ConnectedState);
}

void TestEncoderSim::programListens()
{
    QProcess sim;
    sim.start(QStringLiteral(ENCODER_SIM_PROGRAM),
              {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--trace")});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QString address = QString::fromLocal8Bit(sim.readLine()).trimmed();
    // The address printed carries the real port, not the 0 that was asked for.
    QVERIFY2(address.startsWith(QLatin1String("tcp://127.0.0.1:")), qPrintable(address));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, address));
    QCOMPARE(versionAnswer(socket), hex("00 03 02 00 16 04 4A"));
    QByteArray trace;
    QTRY_VERIFY_WITH_TIMEOUT((trace += sim.readAll()).contains("tx  00 03 02 00 16 04 4A"), 10000);
    // The client's line comes before its first reply, so it is already in the text gathered above.
    QVERIFY2(trace.contains("client 127.0.0.1 port"), trace.constData());
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
}

void TestEncoderSim::programRefusesABadListenAddress_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"}
                             << QByteArray("--listen wants HOST:PORT");
    // A host name is not looked up; the option takes a numeric address.
    QTest::newRow("a name") << QStringList{"--listen", "encoder.example:5020"}
                            << QByteArray("encoder.example is no IP address");
    QTest::newRow("with --link") << QStringList{"--listen", "127.0.0.1:0", "--link", "/tmp/x"}
                                 << QByteArray("a TCP port has none");
}

void TestEncoderSim::programRefusesABadListenAddress()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    QProcess sim;
    sim.start(QStringLiteral(ENCODER_SIM_PROGRAM), args);
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 2);
    const QByteArray err = sim.readAllStandardError();
    QVERIFY2(err.contains(message), err.constData());
    // Nobody reading the output is given an address when the options were refused.
    QVERIFY(sim.readAllStandardOutput().isEmpty());
}

namespace {
// Three units that tell themselves apart by version and baud-rate entry.
QList<SimUnit> threeUnits()
{
    QList<SimUnit> units;
    for (int i = 0; i < 3; ++i) {
        SimUnit u;
        u.registers = EncoderSim::defaultRegisters();
        u.registers[0x1B] = uint16_t(100 + i);
        // The speed goes down from unit to unit, so carrying on with the speed of the one before
        // would show.
        u.registers[0x01] = uint16_t(5 - i); // 115200, 57600, 38400
        units << u;
    }
    return units;
}

int versionOf(EncoderSim &sim)
{
    const QByteArray r = sim.reply(readRequest(0, 0x1B, 1));
    // The shift binds tighter than the bitwise or, so this is high byte * 256 + low byte. The
    // casts matter where char is signed. An exception or no reply at all gives -1.
    return r.size() == 7 ? uint8_t(r[3]) << 8 | uint8_t(r[4]) : -1;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // Closing on return writes the text out, so the file is complete for whoever opens it next.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
} // namespace

void TestEncoderSim::unitsFollowOneAnother()
{
    EncoderSim sim;
    // The test calls unplugUnit() and plugNextUnit() itself and so goes through the batch without
    // waiting for the delays given here.
    sim.setUnits(threeUnits(), 500, 1000);
    for (int unit = 0; unit < 3; ++unit) {
        QCOMPARE(sim.currentUnit(), unit);
        QCOMPARE(versionOf(sim), 100 + unit);
        const QList<int> speeds = {115200, 57600, 38400};
        QCOMPARE(sim.baudRate(), speeds.at(unit));
        // Reads alone never unplug a unit; its configuration write does.
        QVERIFY(!sim.unplugPending());
        // The save writes the unit's own baud-rate entry back, so the configuration write arms the
        // unplugging without changing the speed.
        QCOMPARE(sim.reply(saveRequest(sim.reg(0x01))).size(), 8);
        QVERIFY(sim.unplugPending());
        sim.unplugUnit();
        // -1 stands for no unit on the line, between two units as well as after the last one.
        QCOMPARE(sim.currentUnit(), -1);
        QVERIFY(sim.reply(readRequest(0, 0x15, 2)).isEmpty());
        const qsizetype heard = sim.received().size();
        sim.plugNextUnit();
        QCOMPARE(sim.received().size(), heard); // nothing was heard while unplugged
    }
    // After the last unit the line stays quiet.
    QCOMPARE(sim.currentUnit(), -1);
    QVERIFY(sim.reply(readRequest(0, 0x15, 2)).isEmpty());
}

void TestEncoderSim::unitFaults_data()
{
    QTest::addColumn<bool>("refuseWrite");
    QTest::addColumn<int>("leaveAfterMs");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected"); // empty: a normal answer
    QTest::addColumn<bool>("armed");

    // The reply is 0x10 with the top bit set and code 4. The attempt is enough to arm the
    // unplugging, successful or not.
    QTest::newRow("refused write still unplugs")
        << true << -1 << saveRequest(5) << hex("00 90 04 1C 03") << true;
    QTest::newRow("refused write, others answered")
        << true << -1 << readRequest(0, 0x1B, 1) << QByteArray() << false;
    // With leave-after a plain read arms it, where without it a configuration write is needed.
    QTest::newRow("leave-after: a read unplugs") << false << 300 << readRequest(0, 0x15, 2)
                                                 << QByteArray() << true;
    // The preset starts at 0x13, just behind the configuration block.
    QTest::newRow("write of the preset is no configuration write")
        << false << -1 << writeRequest(0, 0x13, {0, 5}) << QByteArray() << false;
}

void TestEncoderSim::unitFaults()
{
    QFETCH(bool, refuseWrite);
    QFETCH(int, leaveAfterMs);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QFETCH(bool, armed);
    QList<SimUnit> units = threeUnits();
    units[0].faults.refuseConfigWrite = refuseWrite;
    units[0].leaveAfterMs = leaveAfterMs;
    EncoderSim sim;
    sim.setUnits(units, 500, 1000);
    const EncoderSim::Registers before = sim.registers();
    const QByteArray answer = sim.reply(request);
    if (!expected.isEmpty()) {
        QCOMPARE(answer, expected);
        QCOMPARE(sim.registers(), before); // a refused write changes nothing
    } else {
        // A set top bit in the function byte marks an exception, so this accepts whatever ordinary
        // answer the request has.
        QVERIFY(!answer.isEmpty() && !(uint8_t(answer[1]) & 0x80));
    }
    QCOMPARE(sim.unplugPending(), armed);
    // The next unit comes without the first one's faults.
    sim.unplugUnit();
    sim.plugNextUnit();
    // Eight bytes are an acknowledgement; a refusal taken over from the first unit would be five.
    QCOMPARE(sim.reply(saveRequest(4)).size(), 8);
}

void TestEncoderSim::unitsFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("units"); // -1: refused
    QTest::addColumn<QString>("error");

    QTest::newRow("two units, words, comments")
        << QByteArray("# batch\na.txt\n\nb.txt refuse-write leave-after=700  # odd one\n") << 2
        << QString();
    QTest::newRow("unknown word") << QByteArray("a.txt fast\n") << -1 << "line 1: \"fast\"";
    // The first entry is good, yet the whole batch is refused and the list stays empty, as the
    // test checks.
    QTest::newRow("missing register file")
        << QByteArray("a.txt\nnone.txt\n") << -1 << "line 2: ";
    QTest::newRow("bad register file") << QByteArray("bad.txt\n") << -1 << "line 1: ";
    QTest::newRow("no unit") << QByteArray("# nothing\n") << -1 << "names no register file";
}

void TestEncoderSim::unitsFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, units);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("a.txt"), "0x1B 7\n0x01 1\n"));
    // Sets the version alone, so the rest of this unit must come from `base`.
    QVERIFY(writeFile(dir.filePath("b.txt"), "0x1B 8\n"));
    QVERIFY(writeFile(dir.filePath("bad.txt"), "0x1B many\n"));
    QVERIFY(writeFile(dir.filePath("batch"), text));
    SimUnit base;
    base.registers = EncoderSim::defaultRegisters();
    base.registers[0x07] = 1234;
    QList<SimUnit> got;
    QString why;
    // Relative paths are the batch file's, wherever the program runs.
    const bool ok = loadUnitsFile(dir.filePath("batch"), base, got, &why);
    QCOMPARE(ok, units >= 0);
    if (!ok) {
        QVERIFY2(why.contains(error), qPrintable(why));
        QVERIFY(got.isEmpty());
        return;
    }
    QCOMPARE(got.size(), units);
    QCOMPARE(got[0].registers[0x1B], uint16_t(7));
    QCOMPARE(got[0].registers[0x01], uint16_t(1));
    QCOMPARE(got[1].registers[0x1B], uint16_t(8));
    QCOMPARE(got[1].registers[0x01], base.registers[0x01]);
    QCOMPARE(got[1].registers[0x07], uint16_t(1234)); // on top of the other options
    // A negative leaveAfterMs means that the word was not given. The words on the second line must
    // not reach the first unit.
    QVERIFY(!got[0].faults.refuseConfigWrite && got[0].leaveAfterMs < 0);
    QVERIFY(got[1].faults.refuseConfigWrite);
    QCOMPARE(got[1].leaveAfterMs, 700);
}

void TestEncoderSim::programPlugsInTheNextUnit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("one.txt"), "0x1B 101\n"));
    QVERIFY(writeFile(dir.filePath("two.txt"), "0x1B 102\n0x01 1  # 9600\n"));
    QVERIFY(writeFile(dir.filePath("batch"), "one.txt\ntwo.txt\n"));
    QProcess sim;
    sim.start(QStringLiteral(ENCODER_SIM_PROGRAM),
              {"--units", dir.filePath("batch"), "--unplug-after", "100", "--absent", "300",
               "--trace"});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    ToolSide line(QString::fromLocal8Bit(sim.readLine()).trimmed());
    QVERIFY(line.isOpen());
    QVERIFY(line.setSpeed(115200));
    // Returns the version read over the line, -1 if the request could not be written, and 0 if no
    // proper answer came, so that a failure shows which end was at fault.
    const auto version = [&line] {
        QByteArray got;
        if (!line.write(readRequest(0, 0x1B, 1)))
            return -1;
        if (!QTest::qWaitFor([&] { return line.collect(got, 7); }, 10000))
            return 0;
        return got.size() == 7 ? uint8_t(got[3]) << 8 | uint8_t(got[4]) : 0;
    };
    QCOMPARE(version(), 101);
    // Entry 5 is the speed already in use, so the acknowledgement and the line stay at 115200
    // while the write sets the unplugging going.
    QVERIFY(line.write(saveRequest(5)));
    QByteArray ack;
    QTRY_VERIFY_WITH_TIMEOUT(line.collect(ack, 8), 10000);
    // Kept across both waits: one read may bring both messages, and the second wait must still
    // find what the first one took in.
    QByteArray trace;
    QTRY_VERIFY_WITH_TIMEOUT((trace += sim.readAll()).contains("unit 1 unplugged"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT((trace += sim.readAll()).contains("unit 2 of 2 plugged in"), 10000);
    // The second unit listens at the speed of its own register.
    QVERIFY(line.setSpeed(9600));
    QCOMPARE(version(), 102);
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
}

// Nothing here needs a window, so the tests run without a display; the event loop that sockets and
// signals rely on is there all the same.
QTEST_GUILESS_MAIN(TestEncoderSim)
#include "tst_encodersim.moc"
