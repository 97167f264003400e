// The Win32 serial control: how the system's codes are read, and what it
// does with no port behind it. Its conversation on a real COM port is
// checked end to end under Wine (tools/ci.d/60-windows.sh).
#include "serial_error_of.h"
#include "winserialcomm.h"

#include <QElapsedTimer>
#include <QTest>

#include <windows.h>

class TestWinSerialComm : public QObject {
    Q_OBJECT
private slots:
    void openError_data();
    void openError();
    void meansDeviceGone_data();
    void meansDeviceGone();
    void missingPortIsNotFound_data();
    void missingPortIsNotFound();
    void closedControl();
    void queuedReadEndsWithWhatItHas();
};

void TestWinSerialComm::openError_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<SerialError>("error");

    // The casts are needed: Qt Test checks the type of each value against its column at run time,
    // and the Windows constants are not of type quint32.
    QTest::newRow("no such port") << quint32(ERROR_FILE_NOT_FOUND) << SerialError::NotFound;
    QTest::newRow("no such path") << quint32(ERROR_PATH_NOT_FOUND) << SerialError::NotFound;
    // Windows gives access denied for a COM port that is already open elsewhere, so this code is
    // read as Busy and not as PermissionDenied.
    QTest::newRow("held by another program, as Windows says it")
        << quint32(ERROR_ACCESS_DENIED) << SerialError::Busy;
    QTest::newRow("sharing violation") << quint32(ERROR_SHARING_VIOLATION) << SerialError::Busy;
    QTest::newRow("no privilege") << quint32(ERROR_PRIVILEGE_NOT_HELD)
                                  << SerialError::PermissionDenied;
    QTest::newRow("adapter removed while opening")
        << quint32(ERROR_DEVICE_REMOVED) << SerialError::NotFound;
    // Codes without a meaning of their own fall back to Io.
    QTest::newRow("anything else") << quint32(ERROR_INVALID_PARAMETER) << SerialError::Io;
}

void TestWinSerialComm::openError()
{
    QFETCH(quint32, code);
    QFETCH(SerialError, error);
    QCOMPARE(WinSerialComm::openError(code), error);
}

void TestWinSerialComm::meansDeviceGone_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("gone");

    QTest::newRow("bad command") << quint32(ERROR_BAD_COMMAND) << true;
    QTest::newRow("device removed") << quint32(ERROR_DEVICE_REMOVED) << true;
    QTest::newRow("operation aborted") << quint32(ERROR_OPERATION_ABORTED) << true;
    QTest::newRow("device not connected") << quint32(ERROR_DEVICE_NOT_CONNECTED) << true;
    // Overlapped I/O reports this code when a request has started and is not finished yet. Taking
    // it for a loss would give up a working port.
    QTest::newRow("pending is no failure") << quint32(ERROR_IO_PENDING) << false;
    QTest::newRow("held by another program") << quint32(ERROR_ACCESS_DENIED) << false;
    QTest::newRow("bad parameter") << quint32(ERROR_INVALID_PARAMETER) << false;
}

void TestWinSerialComm::meansDeviceGone()
{
    QFETCH(quint32, code);
    QFETCH(bool, gone);
    QCOMPARE(WinSerialComm::meansDeviceGone(code), gone);
}

void TestWinSerialComm::missingPortIsNotFound_data()
{
    QTest::addColumn<int>("port");
    // No machine, and no test prefix, has ports this high.
    QTest::newRow("COM199") << 199;
    QTest::newRow("COM255") << 255;
}

void TestWinSerialComm::missingPortIsNotFound()
{
    QFETCH(int, port);
    WinSerialComm comm;
    comm.setCommPort(port);
    QCOMPARE(comm.device(), QStringLiteral("COM%1").arg(port));
    comm.setSettings(QStringLiteral("115200,n,8,1"));
    QCOMPARE(errorOf([&] { comm.setPortOpen(true); }), SerialError::NotFound);
    // A failed open must leave the control closed, or choosing another port afterwards could not
    // be relied on.
    QVERIFY(!comm.portOpen());
    // The control stays usable: another number may be chosen at once.
    QCOMPARE(errorOf([&] { comm.setCommPort(3); }), SerialError::None);
}

void TestWinSerialComm::closedControl()
{
    WinSerialComm comm;
    QVERIFY(!comm.portOpen());
    // Sending on a closed control is an error, while reading gives empty data and counts of zero.
    QCOMPARE(errorOf([&] { comm.output("\x01\x03"); }), SerialError::NotOpen);
    QVERIFY(comm.input().isEmpty());
    QCOMPARE(comm.inBufferCount(), 0);
    QCOMPARE(comm.outBufferCount(), 0);
    // Setting a count to zero is accepted without a port.
    QCOMPARE(errorOf([&] { comm.setInBufferCount(0); }), SerialError::None);
    QCOMPARE(errorOf([&] { comm.setOutBufferCount(0); }), SerialError::None);
    // Any other count must fail, but the test leaves open with which error.
    QVERIFY(errorOf([&] { comm.setInBufferCount(1); }) != SerialError::None);
    // Closing a closed port is no failure.
    QCOMPARE(errorOf([&] { comm.setPortOpen(false); }), SerialError::None);
}

// An overlapped pipe stands for a port whose driver reported bytes that
// another program took meanwhile: the read finds none, and must still end.
void TestWinSerialComm::queuedReadEndsWithWhatItHas()
{
    const QString name = QStringLiteral("\\\\.\\pipe\\encoder-queued-read-%1")
                             .arg(GetCurrentProcessId());
    const auto *wname = reinterpret_cast<const wchar_t *>(name.utf16());
    const HANDLE reader = CreateNamedPipeW(wname, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                                           4096, 4096, 0, nullptr);
    QVERIFY(reader != INVALID_HANDLE_VALUE);
    const HANDLE writer =
        CreateFileW(wname, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(writer != INVALID_HANDLE_VALUE);
    OVERLAPPED o{};
    o.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    QVERIFY(!ConnectNamedPipe(reader, &o) && GetLastError() == ERROR_PIPE_CONNECTED);
    char buffer[16] = {};
    unsigned long code = 0;

    // Six reported, none there.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(WinSerialComm::readQueued(reader, &o, buffer, 6, &code), 0);
    QCOMPARE(code, 0UL);
    QVERIFY2(clock.elapsed() < qint64(WinSerialComm::kQueuedReadWaitMs + WinSerialComm::kCancelWaitMs),
             qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

    // The cancelled read took nothing away: what comes next is read whole.
    DWORD written = 0;
    QVERIFY(WriteFile(writer, "next", 4, &written, nullptr) && written == 4);
    QCOMPARE(WinSerialComm::readQueued(reader, &o, buffer, 4, &code), 4);
    QCOMPARE(QByteArray(buffer, 4), QByteArray("next"));

    // A port that fails is told from one that has nothing.
    CloseHandle(writer);
    QCOMPARE(WinSerialComm::readQueued(reader, &o, buffer, 4, &code), -1);
    QVERIFY(code != 0);
    CloseHandle(reader);
    CloseHandle(o.hEvent);
}

QTEST_GUILESS_MAIN(TestWinSerialComm)
#include "tst_winserialcomm.moc"
