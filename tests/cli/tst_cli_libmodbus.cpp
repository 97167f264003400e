// encoder-cli against libmodbus as the slave: an independent MODBUS stack
// answering at address 17 (it does not answer address 0), over a
// pseudo-terminal, in a thread of its own.

#include "cli_process.h"
#include "pty_pair.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <modbus/modbus.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <thread>

namespace {
// Runs the program as a separate process against a slave whose registers start as a known
// configuration, then checks both the printed text and the registers left behind. Each test builds
// its own LibmodbusSlave with as many registers as the case needs, and a thread in it answers
// requests until the destructor stops it. The test reads the registers back through a locked copy
// and compares them with initial(), changed by what the command should have written, so a stray
// write shows up as a difference.
constexpr int kAddress = 17;

// The slave answers from a thread of its own, which a busy machine may leave
// waiting far longer than the few milliseconds the program allows by default:
// these runs are about what is said, not how soon.
const QStringList kPatient = {"--timeout", "5000"};

// A valid configuration at address 17, position 74565, version 258.
const QByteArray kRegisters = QByteArray::fromHex(
    "0011 0005 0000 0003 0001 0000 0000 0E10 0000 0CCC 0000 00001000 00001000 00001000 00000000"
    "0000 0000 0001 2345 0001 0000 0000 0000 0102");

// Owns the pseudo-terminal, the libmodbus context, the register map and the thread. While the
// thread runs, only serve() uses the context, and m_mutex guards the map that serve() shares with
// registers().
class LibmodbusSlave {
public:
    // Holding registers 0 to count-1, filled from kRegisters.
    explicit LibmodbusSlave(int count)
    {
        // Only holding registers exist, from 0 to count-1. libmodbus answers a request that
        // reaches past them with "illegal data address", which is what refusals() relies on.
        m_map = modbus_mapping_new_start_address(0, 0, 0, 0, 0, count, 0, 0);
        // High byte first: register 7 is bytes 14 and 15, 0x0E and 0x10, which give 0x0E10 = 3600.
        // The casts to uint8_t keep a byte such as 0xCC from being sign-extended and filling the
        // high byte with ones. kRegisters holds 28 registers, so count may be at most 0x1C.
        for (int r = 0; r < count; ++r)
            m_map->tab_registers[r] =
                uint16_t(uint8_t(kRegisters[2 * r]) << 8 | uint8_t(kRegisters[2 * r + 1]));
        // The slave side stays open between the program's runs, so the master
        // side never sees a hang-up.
        m_keepOpen = ::open(m_pty.slavePath().toLocal8Bit().constData(),
                            O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // modbus_connect is not called, so this device name is not opened and the speed is not
        // applied. The context works on the master descriptor handed to it below.
        m_ctx = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
        modbus_set_slave(m_ctx, kAddress);
        modbus_set_socket(m_ctx, m_pty.masterFd());
        // 100 ms. This limits how long modbus_receive waits for a request, so serve() gets back to
        // its stop flag even when nobody asks anything.
        modbus_set_indication_timeout(m_ctx, 0, 100000);
        // Started last, because serve() uses the context and the map at once.
        m_thread = std::thread([this] { serve(); });
    }

    ~LibmodbusSlave()
    {
        // The thread has to end before the context and the map are freed, since serve() uses both.
        // It sees the flag after its current wait, about 100 ms at most on an idle line.
        m_stop = true;
        m_thread.join();
        modbus_set_socket(m_ctx, -1); // the pty closes its own descriptor
        modbus_free(m_ctx);
        modbus_mapping_free(m_map);
        if (m_keepOpen >= 0)
            ::close(m_keepOpen);
    }

    bool isValid() const { return m_pty.isValid() && m_keepOpen >= 0 && m_ctx && m_map; }
    QString port() const { return m_pty.slavePath(); }

    // Returns a copy taken under the lock, so the caller never sees a write half done.
    QList<int> registers()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return QList<int>(m_map->tab_registers, m_map->tab_registers + m_map->nb_registers);
    }

private:
    void serve()
    {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            // A positive result is the length of a request. A timeout or an error gives -1 and a
            // request to another address gives 0; both just lead back to the stop flag.
            const int rc = modbus_receive(m_ctx, query);
            if (rc > 0) {
                // Held for the reply only. Locking around the receive as well would make
                // registers() wait for the line.
                std::lock_guard<std::mutex> lock(m_mutex);
                modbus_reply(m_ctx, query, rc, m_map);
            }
        }
    }

    PtyPair m_pty;
    int m_keepOpen = -1;
    modbus_t *m_ctx = nullptr;
    modbus_mapping_t *m_map = nullptr;
    std::mutex m_mutex;
    // Atomic because the test's thread sets it while the serving thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Decodes the bytes as the constructor does, to give the image a slave of this size starts with.
QList<int> initial(int count)
{
    QList<int> regs;
    for (int r = 0; r < count; ++r)
        regs << (uint8_t(kRegisters[2 * r]) << 8 | uint8_t(kRegisters[2 * r + 1]));
    return regs;
}
} // namespace

class TestCliLibmodbus : public QObject {
    Q_OBJECT
private slots:
    void readsWritesAndPresetsAtItsAddress();
    void refusals_data();
    void refusals();
};

// One slave serves the whole sequence, and expected is carried from step to step. Each comparison
// therefore also shows that the registers a command should not touch kept their values.
void TestCliLibmodbus::readsWritesAndPresetsAtItsAddress()
{
    LibmodbusSlave slave(0x1C);
    QVERIFY(slave.isValid());
    const QStringList at = QStringList{"--port", slave.port(), "--address", "17"} + kPatient;

    const CliOutcome read = runCliProgram(at + QStringList{"read", "--json"});
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.err));
    const QJsonObject a = QJsonDocument::fromJson(read.out.toUtf8()).object();
    QCOMPARE(a.value("address").toInt(), kAddress);
    QCOMPARE(a.value("baud").toString(), QStringLiteral("115200"));
    QCOMPARE(a.value("protocol").toString(), QStringLiteral("主动"));
    QCOMPARE(a.value("resolution").toInt(), 3600);
    QCOMPARE(a.value("current_max").toInt(), 3276);
    QCOMPARE(a.value("upper_limit").toInt(), 4096);
    QCOMPARE(a.value("position").toInt(), 0x12345);
    QCOMPARE(a.value("check").toString(), QStringLiteral("Pass"));
    QCOMPARE(a.value("version").toInt(), 0x0102);

    // The program's own output, edited as text, becomes the input of the write. The later read
    // must then print exactly this text again, which checks the round trip of all the fields.
    QString changed = read.out;
    changed.replace("\"resolution\": 3600", "\"resolution\": 4096")
        .replace("\"direction\": \"顺时针\"", "\"direction\": \"逆时针\"")
        .replace("\"cycle\": 4096", "\"cycle\": 99999");
    const CliOutcome written = runCliProgram(at + QStringList{"write", "-"}, changed.toUtf8());
    QVERIFY2(written.exitCode == 0, qPrintable(written.err));
    QList<int> expected = initial(0x1C);
    expected[0x06] = 1;
    expected[0x07] = 4096;
    // A cycle takes two registers, high half first: 99999 is 0x1869F, so 1 and 0x869F.
    expected[0x0B] = 99999 >> 16, expected[0x0C] = 99999 & 0xFFFF;
    QCOMPARE(slave.registers(), expected);
    const CliOutcome again = runCliProgram(at + QStringList{"read", "--json"});
    QCOMPARE(again.out, changed);

    // libmodbus keeps the position where it is: the preset registers are what is read back.
    const CliOutcome preset = runCliProgram(at + QStringList{"preset", "1234567"});
    QVERIFY2(preset.exitCode == 0, qPrintable(preset.err));
    QCOMPARE(preset.out, QStringLiteral("preset    1234567\nposition  74565\n"));
    // 1234567 is 0x12D687, split into 0x0012 and 0xD687. The position registers still hold 0x12345
    // = 74565, so the printed position is the old one.
    expected[0x13] = 0x0012, expected[0x14] = 0xD687;
    QCOMPARE(slave.registers(), expected);

    // Address 0 is not libmodbus's: nothing answers, however long it is waited for.
    const CliOutcome unanswered =
        runCliProgram({"--port", slave.port(), "--timeout", "100", "--retries", "0", "read"});
    QCOMPARE(unanswered.exitCode, 1);
    QVERIFY(unanswered.err.contains("no answer to the configuration read at address 0"));
}

// The register count decides which request fails. 0x15 registers end at 0x14, just before the
// position at 0x15. 0x13 end at 0x12, just before the preset at 0x13. 0x11 end at 0x10, too short
// for the configuration, whose last two values lie at 0x0F to 0x12.
void TestCliLibmodbus::refusals_data()
{
    QTest::addColumn<int>("registers"); // how many holding registers the slave has
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("said");
    // Apart from the address and a few choices, the values differ from kRegisters, for example
    // resolution 1 against 3600. A write that got through would therefore show in the registers.
    const QByteArray file = "{\"address\": 17, \"baud\": \"115200\", \"parity\": \"无校验\", "
                            "\"protocol\": \"MODBUS\", \"turn_mode\": \"单圈\", \"work_mode\": "
                            "\"往复\", \"direction\": \"顺时针\", \"resolution\": 1, \"gear\": "
                            "\"6组\", \"current_max\": 2, \"current_min\": 3, \"cycle\": 4, "
                            "\"reciprocating\": 5, \"upper_limit\": 6, \"lower_limit\": 7}";
    QTest::newRow("read without the position registers")
        << 0x15 << QStringList{"read"} << QByteArray()
        << "refused the position read: illegal data address";
    QTest::newRow("set without the whole configuration")
        << 0x11 << QStringList{"set", "resolution=1"} << QByteArray()
        << "refused the configuration read: illegal data address; nothing was written";
    QTest::newRow("write past the slave's registers")
        << 0x11 << QStringList{"write", "-"} << file
        << "refused the configuration write: illegal data address; nothing was written";
    QTest::newRow("preset past the slave's registers")
        << 0x13 << QStringList{"preset", "1"} << QByteArray()
        << "refused the preset write: illegal data address; the position was not preset";
}

void TestCliLibmodbus::refusals()
{
    QFETCH(int, registers);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QString, said);
    LibmodbusSlave slave(registers);
    QVERIFY(slave.isValid());
    const QStringList at = QStringList{"--port", slave.port(), "--address", "17"} + kPatient;
    const CliOutcome r = runCliProgram(at + args, input);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // The message alone would not prove that nothing was written, so the registers are compared
    // with the starting image.
    QCOMPARE(slave.registers(), initial(registers));
}

QTEST_GUILESS_MAIN(TestCliLibmodbus)
#include "tst_cli_libmodbus.moc"
