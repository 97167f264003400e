#pragma once

// Debian's ser2net, the serial-to-network server of a device server, in
// front of one device (the virtual encoder's pseudo-terminal): on the
// loopback address at a free port, in the foreground, with its configuration
// in a folder of its own, and ended by its process id.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

// The test command (tools/test.sh) installs ser2net and sets
// ENCODER_REQUIRE_SER2NET: there a missing ser2net fails the test instead of
// skipping it, so the remote-line tests cannot silently not run.
#define REQUIRE_SER2NET()                                                                          \
    do {                                                                                           \
        if (Ser2NetServer::program().isEmpty()) {                                                  \
            if (qEnvironmentVariableIsSet("ENCODER_REQUIRE_SER2NET"))                              \
                QFAIL("ser2net is not installed, and the test command needs it "                   \
                      "(tools/deps.d/sim.txt lists it)");                                          \
            QSKIP("ser2net is not installed (tools/deps.d/sim.txt lists it)");                     \
        }                                                                                          \
    } while (false)

class Ser2NetServer {
public:
    enum class Kind { Raw, Rfc2217 };

    static QString program()
    {
        return QStandardPaths::findExecutable(
            QStringLiteral("ser2net"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    }

    Ser2NetServer() = default;
    ~Ser2NetServer() { stop(); }
    Ser2NetServer(const Ser2NetServer &) = delete;
    Ser2NetServer &operator=(const Ser2NetServer &) = delete;

    // Serves `device` at `baud` 8N1 (what a raw line keeps; an RFC 2217
    // client may change it). False, with the reason, when it does not listen.
    bool start(const QString &device, Kind kind, QString *why, int baud = 115200)
    {
        m_kind = kind;
        m_device = device;
        m_baud = baud;
        if (program().isEmpty()) {
            *why = QStringLiteral("ser2net is not installed");
            return false;
        }
        // Another program may take the free port first: then try another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (launch(why))
                return true;
            stop();
        }
        return false;
    }

    // Whether a new connection ends the one before (the default) or is told
    // "Port already in use" and hung up on; before start().
    void setKickOldUser(bool kick) { m_kickOldUser = kick; }

    // Starts it again at the port it had, as a device server that comes back
    // does. False, with the reason, when it does not listen there.
    bool restart(QString *why)
    {
        stop();
        return launch(why, m_port);
    }

    // Ends ser2net (its connections with it) and waits until it is gone.
    void stop()
    {
        if (!m_process)
            return;
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(10000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_output += m_process->readAll();
        m_process.reset();
    }

    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    QString url() const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(m_kind == Kind::Raw ? QStringLiteral("tcp") : QStringLiteral("rfc2217"))
            .arg(m_port);
    }
    // What ser2net wrote (it logs to standard output in the foreground).
    QByteArray output()
    {
        if (m_process)
            m_output += m_process->readAll();
        return m_output;
    }

    // A port of the loopback address where nothing listens now.
    static quint16 freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    bool m_kickOldUser = true;
    bool launch(QString *why, quint16 port = 0)
    {
        m_port = port ? port : freePort();
        if (m_port == 0) {
            *why = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        m_dir = std::make_unique<QTemporaryDir>();
        const QString config = m_dir->filePath(QStringLiteral("ser2net.yaml"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            *why = f.errorString();
            return false;
        }
        const QString accepter = m_kind == Kind::Raw
                                     ? QStringLiteral("tcp,127.0.0.1,%1")
                                     : QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1");
        // "local": no modem lines; no banner, so nothing but the line's bytes
        // reaches a raw client.
        f.write(QStringLiteral("%YAML 1.1\n---\n"
                               "connection: &encoder\n"
                               "  accepter: %1\n"
                               "  connector: serialdev,%2,%3n81,local\n"
                               "  options:\n"
                               "    kickolduser: %4\n")
                    .arg(accepter.arg(m_port), m_device)
                    .arg(m_baud)
                    .arg(m_kickOldUser ? QStringLiteral("true") : QStringLiteral("false"))
                    .toUtf8());
        f.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(program(), {QStringLiteral("-n"), QStringLiteral("-d"),
                                     QStringLiteral("-u"), QStringLiteral("-c"), config});
        if (!m_process->waitForStarted(10000)) {
            *why = m_process->errorString();
            return false;
        }
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (listening())
                return true;
            m_output += m_process->readAll();
            if (m_process->state() != QProcess::Running ||
                m_output.contains("Unable to startup network port")) {
                *why = QString::fromLocal8Bit(m_output);
                return false;
            }
            QTest::qWait(20);
        }
        *why = QStringLiteral("ser2net did not listen within 15 s: ") +
               QString::fromLocal8Bit(m_output);
        return false;
    }

    // Whether a socket listens on 127.0.0.1 at our port, as the kernel lists it.
    bool listening() const
    {
        QFile tcp(QStringLiteral("/proc/net/tcp"));
        if (!tcp.open(QIODevice::ReadOnly))
            return false;
        const QByteArray local =
            "0100007F:" + QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray &line : tcp.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields.at(1) == local && fields.at(3) == "0A")
                return true;
        }
        return false;
    }

    Kind m_kind = Kind::Rfc2217;
    QString m_device;
    int m_baud = 115200;
    quint16 m_port = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};
