/*
 * Pins the exact texts made from a serial error code: a short English name, a Chinese hint for the
 * operator, and the English problem line that may add a detail in brackets. The data functions
 * supply codes with their expected texts, and the tests pass them straight to the wording
 * functions, so no port is opened and no state is shared between tests. One further test walks the
 * whole range of codes to show that no two share a name. A change of wording has to be made in
 * these rows as well.
 */
#include "serialerror.h"

#include <QSysInfo>
#include <QTest>

// The one wording of each serial failure, which the window and encoder-cli
// both show.
class TestSerialError : public QObject {
    Q_OBJECT
private slots:
    void wording_data();
    void wording();
    void networkWording_data();
    void networkWording();
    void everyCodeHasItsOwnName();
    void problemNamesTheDetailUnlessItIsThePort_data();
    void problemNamesTheDetailUnlessItIsThePort();
};

void TestSerialError::wording_data()
{
    QTest::addColumn<SerialError>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    // Decided when the test runs. On Linux the permission hint names the dialout group and the bad
    // number hint also offers a device path; elsewhere both leave that out.
    const bool onLinux = QSysInfo::kernelType() == QLatin1String("linux");
    QTest::newRow("not found") << SerialError::NotFound << "device not found"
                               << "该串口不存在，请检查串口号，或确认串口线和 USB 转换器已连接。";
    QTest::newRow("permission") << SerialError::PermissionDenied << "permission denied"
                                << (onLinux ? "没有打开该串口的权限。请将当前用户加入 dialout 组："
                                              "sudo usermod -aG dialout $USER，然后注销并重新登录。"
                                            : "没有打开该串口的权限，请以有权限的用户运行本程序。");
    QTest::newRow("busy") << SerialError::Busy << "device busy"
                          << "该串口已被其他程序占用，请关闭占用它的程序后重试。";
    QTest::newRow("bad number")
        << SerialError::BadPortNumber << "bad port number"
        << (onLinux ? "串口号无效，请从列表中选择串口，或输入 COM 加串口号（例如 COM3）"
                      "或设备路径（例如 /dev/ttyUSB0）。"
                    : "串口号无效，请从列表中选择串口，或输入 COM 加串口号（例如 COM3）。");
    QTest::newRow("lost") << SerialError::DeviceLost << "device lost"
                          << "串口连接已断开，请检查串口线或 USB 转换器，然后重新打开串口。";
    // Codes the operator can do nothing particular about share one hint.
    const QString general = QStringLiteral("串口操作失败，请检查串口后重试。");
    QTest::newRow("i/o") << SerialError::Io << "i/o error" << general;
    QTest::newRow("settings") << SerialError::BadSettings << "bad settings" << general;
    QTest::newRow("unknown") << SerialError::Unknown << "unknown error" << general;
    // A number that belongs to no code must get the same name and hint as Unknown, so both
    // functions need an answer beyond their known cases.
    QTest::newRow("out of range") << static_cast<SerialError>(99) << "unknown error" << general;
}

void TestSerialError::wording()
{
    QFETCH(SerialError, code);
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QCOMPARE(QString::fromLatin1(serialErrorName(code)), name);
    QCOMPARE(serialErrorHint(code), hint);
    // An exception built from the code alone must report the plain name, the same text
    // serialErrorName gives.
    QCOMPARE(QString::fromLatin1(SerialException(code).what()), name);
}

// The "box:4001" inside the expected hints is the place networkWording() passes in, so the two
// must be changed together.
void TestSerialError::networkWording_data()
{
    QTest::addColumn<SerialError>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    // A network line's hint names where it goes.
    QTest::newRow("refused") << SerialError::ConnectionRefused << "connection refused"
                             << "连接被拒绝：box:4001。请检查串口服务器的地址和端口，"
                                "以及该端口的服务是否已开启。";
    QTest::newRow("no such host") << SerialError::HostNotFound << "host not found"
                                  << "无法解析主机名：box:4001。请检查主机名是否正确。";
    // One code covers both an unreachable host and a connection that timed out, which is why the
    // hint names both causes.
    QTest::newRow("unreachable") << SerialError::Unreachable << "host unreachable"
                                 << "无法连接到 box:4001：主机不可达或连接超时。"
                                    "请检查网络和串口服务器。";
    QTest::newRow("ended by the box")
        << SerialError::ConnectionLost << "connection closed by the device server"
        << "连接已断开：box:4001。请检查网络和串口服务器，然后重新打开串口。";
    // This hint leaves out the place although the test passes one; it shows the accepted address
    // forms instead.
    QTest::newRow("bad address") << SerialError::BadAddress << "bad network address"
                                 << "网络地址无效，请输入 tcp://主机:端口 或 rfc2217://主机:端口"
                                    "（例如 rfc2217://192.168.1.10:4001）。";
}

void TestSerialError::networkWording()
{
    QFETCH(SerialError, code);
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QCOMPARE(QString::fromLatin1(serialErrorName(code)), name);
    QCOMPARE(serialErrorHint(code, QStringLiteral("box:4001")), hint);
}

void TestSerialError::everyCodeHasItsOwnName()
{
    QStringList names;
    // Relies on None being the lowest code and Unknown the highest; a code placed after Unknown
    // would not be checked. A code in between that falls back to "unknown error" is caught as a
    // duplicate, at the latest when the loop reaches Unknown.
    for (int c = int(SerialError::None); c <= int(SerialError::Unknown); ++c) {
        const QString name = QString::fromLatin1(serialErrorName(static_cast<SerialError>(c)));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
    }
}

void TestSerialError::problemNamesTheDetailUnlessItIsThePort_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("expected");
    QTest::newRow("system text") << "No such file or directory"
                                 << "device not found (No such file or directory)";
    // The detail equals the port that the test hands to serialProblem, so it adds nothing and the
    // brackets are dropped.
    QTest::newRow("only the port") << "/dev/ttyUSB7"
                                   << "device not found";
    // An empty detail must not leave a pair of empty brackets behind the name.
    QTest::newRow("none") << ""
                          << "device not found";
}

void TestSerialError::problemNamesTheDetailUnlessItIsThePort()
{
    QFETCH(QString, detail);
    QFETCH(QString, expected);
    // Code and port stay fixed, so only the detail decides between the two forms. The port here
    // must match the detail of the "only the port" row.
    QCOMPARE(serialProblem(SerialException(SerialError::NotFound, detail),
                           QStringLiteral("/dev/ttyUSB7"))
                 .english(),
             expected);
}

QTEST_GUILESS_MAIN(TestSerialError)
#include "tst_serialerror.moc"
