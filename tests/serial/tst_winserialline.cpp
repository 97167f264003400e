// The Win32 serial control on a real COM port, against the virtual encoder
// started with --echo behind it: every byte sent comes straight back. Run by
// tools/ci.d/60-windows.sh under Wine, with the port's number in
// ENCODER_TEST_COM_PORT; not part of the unit tests, which have no line.
#include "serial_error_of.h"
#include "winserialcomm.h"

#include <QElapsedTimer>
#include <QTest>

#include <windows.h>

namespace {

constexpr int kWaitMs = 10000;

int testPort()
{
    return qEnvironmentVariableIntValue("ENCODER_TEST_COM_PORT");
}

// Waits, without handling any event, until `done` holds.
template <typename F> bool waitUnhandled(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        Sleep(10);
    }
    return true;
}

} // namespace

class TestWinSerialLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arrivedBytesAreTakenBeforeADiscard();
    void queuedReadEndsWithWhatItHas();
};

void TestWinSerialLine::initTestCase()
{
    if (testPort() < 1)
        QFAIL("ENCODER_TEST_COM_PORT names no COM port (with encoder-sim --echo behind it)");
}

// The echo has come but its receive event has not been handled: takeArrived()
// hands it over at once, and the discard after it loses none of it.
void TestWinSerialLine::arrivedBytesAreTakenBeforeADiscard()
{
    WinSerialComm comm;
    comm.setCommPort(testPort());
    comm.setSettings(QStringLiteral("115200,n,8,1"));
    QList<CommEvent> events;
    QByteArray received;
    connect(&comm, &SerialComm::onComm, this, [&] {
        events << comm.commEvent();
        if (comm.commEvent() == CommEvent::Receive)
            received += comm.input();
    });
    QCOMPARE(errorOf([&] { comm.setPortOpen(true); }), SerialError::None);
    comm.takeArrived(); // nothing there: no event, no error
    QVERIFY(events.isEmpty());

    comm.output("answer");
    QVERIFY2(waitUnhandled([&] { return comm.inBufferCount() == 6; }),
             qPrintable(QStringLiteral("%1 bytes came back").arg(comm.inBufferCount())));
    QVERIFY(events.isEmpty());
    comm.takeArrived();
    QCOMPARE(received, QByteArray("answer"));
    QCOMPARE(events, QList<CommEvent>{CommEvent::Receive});
    comm.setInBufferCount(0);

    comm.output("next");
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("answernext"), kWaitMs);
    QVERIFY(!events.contains(CommEvent::DeviceLost));
    comm.setPortOpen(false);
}

// Four bytes queued, ten asked for, as when another program on the same
// port takes bytes between the driver's count and the read: the read ends
// with the four.
void TestWinSerialLine::queuedReadEndsWithWhatItHas()
{
    const QString path = QStringLiteral("\\\\.\\COM%1").arg(testPort());
    const HANDLE port =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    QVERIFY2(port != INVALID_HANDLE_VALUE, qPrintable(path));
    COMMTIMEOUTS none{};
    QVERIFY(SetCommTimeouts(port, &none));
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    OVERLAPPED o{};
    o.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD n = 0;
    if (!WriteFile(port, "abcd", 4, nullptr, &o))
        QCOMPARE(GetLastError(), DWORD(ERROR_IO_PENDING));
    QVERIFY(GetOverlappedResult(port, &o, &n, TRUE) && n == 4);
    COMSTAT stat{};
    DWORD errors = 0;
    QVERIFY(waitUnhandled([&] { return ClearCommError(port, &errors, &stat) && stat.cbInQue == 4; }));

    char buffer[16] = {};
    unsigned long code = 0;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(WinSerialComm::readQueued(port, &o, buffer, 10, &code), 4);
    QCOMPARE(code, 0UL);
    QCOMPARE(QByteArray(buffer, 4), QByteArray("abcd"));
    QVERIFY2(clock.elapsed() < qint64(WinSerialComm::kQueuedReadWaitMs + WinSerialComm::kCancelWaitMs),
             qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    CloseHandle(o.hEvent);
    CloseHandle(port);
}

QTEST_GUILESS_MAIN(TestWinSerialLine)
#include "tst_winserialline.moc"
