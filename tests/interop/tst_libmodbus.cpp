// libmodbus, as an RTU master at 115200 8N1, talks to the virtual encoder at
// the encoder's own address: what one independent MODBUS stack sees of it.

#include "encodersim.h"

#include <QEventLoop>
#include <QTest>
#include <QThread>

#include <modbus/modbus.h>

#include <cerrno>
#include <future>
#include <memory>

namespace {
// Used for both register 0x00 of the encoder and the slave address set in libmodbus; the two must
// agree or no request is answered.
constexpr int kAddress = 17;

EncoderSim::Registers startRegisters()
{
    // Neighbouring registers differ, so a read that is off by one shows: 0x13 holds 0x2413 and
    // 0x14 holds 0x2514. The position is set apart, high word first, as 0x00012345.
    EncoderSim::Registers r{};
    for (int i = 0; i < EncoderSim::kRegisterCount; ++i)
        r[i] = uint16_t(0x1100 + i * 0x0101);
    r[0x00] = kAddress;
    r[0x15] = 0x0001, r[0x16] = 0x2345; // position
    r[0x1A] = 0;
    return r;
}
} // namespace

// The tests share one encoder, and what they write stays in it, so the order of the slots matters.
// The plain reads come first, while the registers still equal startRegisters(), and the
// configuration test expects the preset registers untouched, so it must run before
// presetSetsThePosition.
class TestLibmodbus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsWhatTheEncoderHolds_data();
    void readsWhatTheEncoderHolds();
    void writesConfigurationAndReadsItBack();
    void presetSetsThePosition();
    void missingRegistersAreRefused_data();
    void missingRegistersAreRefused();

private:
    std::unique_ptr<QThread> m_thread;
    // Owned here and released by hand in cleanupTestCase.
    modbus_t *m_ctx = nullptr;
};

// Starts the encoder thread, waits for the path of its port, then connects libmodbus to it. The
// promise is fulfilled on failure too, with an empty path; otherwise ready.get() would block for
// good.
void TestLibmodbus::initTestCase()
{
    // The encoder runs on an event loop of its own: libmodbus blocks this one.
    std::promise<QString> path;
    std::future<QString> ready = path.get_future();
    m_thread.reset(QThread::create([&path] {
        EncoderSim sim;
        sim.setRegisters(startRegisters());
        // The tests compare the position exactly, so it must not move by itself between two
        // requests.
        sim.setStepPerSecond(0);
        QString error;
        if (!sim.open(&error)) {
            path.set_value(QString());
            return;
        }
        path.set_value(sim.slavePath());
        // A thread made by QThread::create runs just this function, so it needs a loop of its own.
        // The loop serves the encoder until quit() ends it, and the encoder is then destroyed in
        // the thread that made it.
        QEventLoop loop;
        loop.exec();
    }));
    m_thread->start();
    const QString slave = ready.get();
    QVERIFY2(!slave.isEmpty(), "no pseudo-terminal");

    const QByteArray device = slave.toLocal8Bit();
    m_ctx = modbus_new_rtu(device.constData(), 115200, 'N', 8, 1);
    QVERIFY(m_ctx);
    QCOMPARE(modbus_set_slave(m_ctx, kAddress), 0);
    QCOMPARE(modbus_set_response_timeout(m_ctx, 3, 0), 0);
    QVERIFY2(modbus_connect(m_ctx) == 0, modbus_strerror(errno));
}

// The context is still null if initTestCase stopped at an empty path. The thread must have ended
// before its QThread object is deleted, hence the wait after quit().
void TestLibmodbus::cleanupTestCase()
{
    if (m_ctx) {
        modbus_close(m_ctx);
        modbus_free(m_ctx);
        m_ctx = nullptr;
    }
    if (m_thread) {
        m_thread->quit();
        QVERIFY(m_thread->wait(10000));
    }
}

void TestLibmodbus::readsWhatTheEncoderHolds_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::newRow("0x00-0x19") << 0x00 << 26;
    QTest::newRow("0x1B") << 0x1B << 1;
    QTest::newRow("position 0x15-0x16") << 0x15 << 2;
}

// Compares with the starting values, so it holds only as long as no test has written.
void TestLibmodbus::readsWhatTheEncoderHolds()
{
    QFETCH(int, start);
    QFETCH(int, count);
    const EncoderSim::Registers expected = startRegisters();
    uint16_t got[32] = {};
    QCOMPARE(modbus_read_registers(m_ctx, start, count, got), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(got[i], expected[start + i]);
}

void TestLibmodbus::writesConfigurationAndReadsItBack()
{
    uint16_t values[19];
    for (int i = 0; i < 19; ++i)
        values[i] = uint16_t(0xA000 + 3 * i);
    values[0] = kAddress; // keep answering at this address
    QCOMPARE(modbus_write_registers(m_ctx, 0x00, 19, values), 19);
    uint16_t got[21] = {};
    // Two registers more than were written, to see that the write stopped at 0x12.
    QCOMPARE(modbus_read_registers(m_ctx, 0x00, 21, got), 21);
    for (int i = 0; i < 19; ++i)
        QCOMPARE(got[i], values[i]);
    // The preset registers were not part of the write.
    QCOMPARE(got[19], startRegisters()[0x13]);
    QCOMPARE(got[20], startRegisters()[0x14]);
}

void TestLibmodbus::presetSetsThePosition()
{
    // High word first: 0x0012 * 65536 + 0xD687 = 1179648 + 54919. Writing 0x13-0x14 must show up
    // in the position at 0x15-0x16.
    const uint16_t preset[2] = {0x0012, 0xD687}; // 1234567
    QCOMPARE(modbus_write_registers(m_ctx, 0x13, 2, preset), 2);
    uint16_t position[2] = {};
    QCOMPARE(modbus_read_registers(m_ctx, 0x15, 2, position), 2);
    QCOMPARE(position[0], preset[0]);
    QCOMPARE(position[1], preset[1]);
}

// 0x1A and 0x1C do not exist. A range that begins on an existing register and runs into a missing
// one is refused as a whole, as 0x19-0x1A shows.
void TestLibmodbus::missingRegistersAreRefused_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::newRow("read 0x1A") << false << 0x1A << 1;
    QTest::newRow("read 0x1C") << false << 0x1C << 1;
    QTest::newRow("read 0x19-0x1A") << false << 0x19 << 2;
    QTest::newRow("write 0x1A") << true << 0x1A << 1;
    QTest::newRow("write 0x1B-0x1C") << true << 0x1B << 2;
}

void TestLibmodbus::missingRegistersAreRefused()
{
    QFETCH(bool, write);
    QFETCH(int, start);
    QFETCH(int, count);
    uint16_t regs[4] = {1, 2, 3, 4};
    // Cleared so that a value left by an earlier call cannot pass for the refusal. libmodbus
    // reports the exception "illegal data address" as EMBXILADD.
    errno = 0;
    const int rc = write ? modbus_write_registers(m_ctx, start, count, regs)
                         : modbus_read_registers(m_ctx, start, count, regs);
    QCOMPARE(rc, -1);
    QCOMPARE(errno, int(EMBXILADD));
    // And the line is still in step afterwards.
    uint16_t version = 0;
    QCOMPARE(modbus_read_registers(m_ctx, 0x1B, 1, &version), 1);
    QCOMPARE(version, startRegisters()[0x1B]);
}

QTEST_GUILESS_MAIN(TestLibmodbus)
#include "tst_libmodbus.moc"
