// Why a port fails to open, as the operator reads it under "串口错误": told
// from the real serial layer's error codes on real devices (pseudo-terminals).

#include "form1.h"
#include "pty_pair.h"
#include "qtserialcomm.h"
#include "selector.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// Takes each way an open can fail through two paths, the serial layer alone and then the window,
// and checks the error code from the first and the message text from the second. The data rows
// name a situation, and the test builds it on a pseudo-terminal before trying either path. The
// executable also serves as its own helper: main turns it into a port holder when an environment
// variable is set, and under root the permission row starts it again as an unprivileged user. The
// metatype lets SerialError travel in a test data column.
Q_DECLARE_METATYPE(SerialError)

namespace {
// Both switch and argument: its presence sends main into holdPort, its value is the device path to
// hold.
const char kHoldVariable[] = "PORTERRORS_HOLD";

// Another program that holds the port: opens it as the tool does and keeps it
// until it is killed.
int holdPort(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QtSerialComm comm;
    try {
        comm.setDevicePath(qEnvironmentVariable(kHoldVariable));
        comm.setSettings(QStringLiteral("115200,n,8,1"));
        comm.setPortOpen(true);
    } catch (const SerialException &e) {
        // The parent compares this line with "held", so the error name shows up in its failure
        // report.
        std::fprintf(stdout, "failed: %s\n", serialErrorName(e.code()));
        return 1;
    }
    std::fprintf(stdout, "held\n");
    // Output to a pipe is buffered and exec() does not return, so without the flush the parent
    // would wait for this line until its timeout.
    std::fflush(stdout);
    return app.exec();
}

// What the message box last said and how often it came up. clickOpen overwrites shown with -1 if
// the window does not look closed, so one check for exactly 1 covers both.
struct Box {
    QString text;
    QString informative;
    int shown = 0;
};

// Opens the device through the window, as a click on "打开串口" does.
Box clickOpen(const QString &device)
{
    Form1 w;
    Box box;
    w.setMessageBox([&box](const QString &text, const QString &informative) {
        box.text = text;
        box.informative = informative;
        ++box.shown;
    });
    w.Combo1->setEditText(device);
    w.Command1_Click();
    // A failed open leaves the window closed.
    if (w.MSComm1->portOpen() || w.Command1->text() != QStringLiteral("打开串口") ||
        !w.Combo1->isEnabled())
        box.shown = -1;
    return box;
}

// Returns None when the open succeeds. The port object is local, so it is gone before the caller
// tries the same device through the window.
SerialError openError(const QString &device)
{
    QtSerialComm comm;
    comm.setDevicePath(device);
    comm.setSettings(QStringLiteral("115200,n,8,1"));
    try {
        comm.setPortOpen(true);
    } catch (const SerialException &e) {
        return e.code();
    }
    return SerialError::None;
}
} // namespace

class TestPortErrors : public QObject {
    Q_OBJECT
private slots:
    void informativeText_data();
    void informativeText();
    void freePortStillOpens();
};

void TestPortErrors::informativeText_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<SerialError>("code");
    QTest::addColumn<QString>("hint");

    QTest::newRow("missing device")
        << "missing" << SerialError::NotFound << QStringLiteral("该串口不存在");
    // The row name is repeated in the child's argument and in the PASS line looked for below;
    // change all three together.
    QTest::newRow("no permission")
        << "denied" << SerialError::PermissionDenied
        << QStringLiteral("加入 dialout 组：sudo usermod -aG dialout $USER");
    QTest::newRow("held in this process")
        << "held here" << SerialError::Busy << QStringLiteral("已被其他程序占用");
    QTest::newRow("held by another process")
        << "held elsewhere" << SerialError::Busy << QStringLiteral("已被其他程序占用");
}

void TestPortErrors::informativeText()
{
    QFETCH(QString, situation);
    QFETCH(SerialError, code);
    QFETCH(QString, hint);

    // The child runs with a non-zero user id, so it passes over this block and does the real
    // check.
    if (situation == QLatin1String("denied") && ::geteuid() == 0) {
        // Root opens any device whatever its mode: run this row again as an
        // unprivileged user.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("informativeText:no permission")});
        const bool finished = child.waitForFinished(60000);
        if (!finished) {
            child.kill();
            child.waitForFinished(5000);
        }
        const QString out = QString::fromLocal8Bit(child.readAll());
        // A child that hangs is a fault of the port's opening, not of the
        // machine: it fails.
        QVERIFY2(finished, qPrintable(QStringLiteral("the run as nobody did not end within 60 s: ") +
                                      out.trimmed()));
        // QtTest prints the class name as it starts, so output without it means the test never ran
        // as nobody.
        if (!out.contains(QLatin1String("TestPortErrors")))
            QSKIP(qPrintable(QStringLiteral("cannot run as nobody (is the build folder "
                                            "readable by others?): ") +
                             out.trimmed()));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(out));
        // A skipped row also exits with 0, so only the PASS line proves that the check took place.
        QVERIFY2(out.contains(QLatin1String("PASS   : TestPortErrors::informativeText(no "
                                            "permission)")),
                 qPrintable(out));
        return;
    }

    PtyPair pty;
    QVERIFY(pty.isValid());
    QString device = pty.slavePath();
    std::unique_ptr<QtSerialComm> holder;
    QProcess other;
    // A failing QVERIFY or QCOMPARE returns from the function at once; the guard still ends the
    // holder then, before the QProcess is destroyed.
    const auto endOther = qScopeGuard([&other] {
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(10000);
        }
    });

    if (situation == QLatin1String("missing")) {
        device = QStringLiteral("/dev/ttyEncoderMissing0");
        QVERIFY(!QFile::exists(device));
    } else if (situation == QLatin1String("denied")) {
        // Mode 0 refuses even the device's owner, as long as that is not root.
        QCOMPARE(::chmod(QFile::encodeName(device).constData(), 0), 0);
    } else if (situation == QLatin1String("held here")) {
        holder = std::make_unique<QtSerialComm>();
        holder->setDevicePath(device);
        holder->setPortOpen(true);
    } else {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHoldVariable), device);
        other.setProcessEnvironment(env);
        // No arguments are needed: the variable, set for the child alone, selects the holder role.
        other.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(other.waitForStarted(10000));
        // Also stops waiting when the child exits, so a holder that could not open the port fails
        // the comparison below without using up the 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine() || other.state() == QProcess::NotRunning,
                                 15000);
        QCOMPARE(other.readLine().trimmed(), QByteArray("held"));
    }

    QCOMPARE(openError(device), code);
    const Box box = clickOpen(device);
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, QStringLiteral("串口错误"));
    QVERIFY2(box.informative.contains(hint), qPrintable(box.informative));
}

// The classification must not get in the way of a port that can be opened.
void TestPortErrors::freePortStillOpens()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    // Opens the device once without the window, so the click below also needs that first open to
    // have let go of it.
    QCOMPARE(openError(pty.slavePath()), SerialError::None);
    Form1 w;
    int shown = 0;
    w.setMessageBox([&shown](const QString &, const QString &) { ++shown; });
    w.Combo1->setEditText(pty.slavePath());
    w.Command1_Click();
    QCOMPARE(shown, 0);
    QVERIFY(w.MSComm1->portOpen());
    w.Command1_Click();
    QVERIFY(!w.MSComm1->portOpen());
}

int main(int argc, char *argv[])
{
    // Must come before the test run: a holder that went on would run the tests itself instead of
    // keeping the port.
    if (qEnvironmentVariableIsSet(kHoldVariable))
        return holdPort(argc, argv);
    QApplication app(argc, argv);
    TestPortErrors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_porterrors.moc"
