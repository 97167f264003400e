#include "tcpcomm.h"

#include "line_trace.h"
#include "socket_line.h"

#include <QMetaObject>

#include <algorithm>

using namespace telnet;

TcpComm::TcpComm(QObject *parent) : SerialComm(parent)
{
    m_connectTimer.setSingleShot(true);
    m_negotiationTimer.setSingleShot(true);
    m_negotiationTimer.setInterval(kNegotiationTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, &TcpComm::onConnectTimeout);
    connect(&m_negotiationTimer, &QTimer::timeout, this, &TcpComm::onNegotiationTimeout);
    newSocket();
}

TcpComm::~TcpComm()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void TcpComm::newSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Later: this may run inside one of the old socket's own signals.
        m_socket->deleteLater();
    }
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kReceiveBufferSize);
    connect(m_socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectingState && m_phase == Phase::Connecting)
            m_connectTimer.start(kConnectTimeoutMs);
    });
    connect(m_socket, &QTcpSocket::connected, this, &TcpComm::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpComm::onReadable);
    // A failure can be reported inside connectToHost() or write(), that is in
    // the middle of the caller's open or send: it is taken up afterwards, and
    // only if it still belongs to the open it came from.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        const int generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation, error] {
                if (generation == m_generation)
                    onSocketError(error);
            },
            Qt::QueuedConnection);
    });
}

bool TcpComm::portOpen() const
{
    return m_phase != Phase::Closed;
}

bool TcpComm::portReady() const
{
    return m_phase == Phase::Ready;
}

bool TcpComm::setsLineSettings() const
{
    if (m_phase == Phase::Closed) {
        const auto a = parseNetworkAddress(device());
        return !a || a->kind == NetworkAddress::Kind::Rfc2217;
    }
    if (m_address.kind == NetworkAddress::Kind::Raw || !m_telnet)
        return false;
    return m_layer.comPort() != TelnetLayer::ComPort::Refused &&
           (m_phase != Phase::Ready || m_layer.comPort() == TelnetLayer::ComPort::Accepted);
}

std::optional<int> TcpComm::networkRoundTripMs() const
{
    return m_phase == Phase::Closed ? std::nullopt : m_roundTripMs;
}

void TcpComm::setPortOpen(bool open)
{
    if (open == portOpen())
        return;
    if (!open) {
        shutDown();
        return;
    }
    const auto address = parseNetworkAddress(device());
    if (!address)
        throw SerialException(SerialError::BadAddress, device());
    m_address = *address;
    m_telnet = m_address.kind == NetworkAddress::Kind::Rfc2217;
    m_layer = TelnetLayer();
    m_settingsSent = false;
    m_answersDue = 0;
    m_purgeReceive = m_purgeTransmit = false;
    m_in.clear();
    m_pending.clear();
    m_words.clear();
    m_wordsOnly = true;
    ++m_generation;
    m_phase = Phase::Connecting;
    newSocket();
    m_connectTimer.start(kLookupTimeoutMs);
    m_roundTripMs.reset();
    m_connectClock.start();
    m_socket->connectToHost(m_address.host, m_address.port);
}

void TcpComm::shutDown()
{
    m_phase = Phase::Closed;
    ++m_generation;
    m_connectTimer.stop();
    m_negotiationTimer.stop();
    m_socket->abort();
    m_in.clear();
    m_pending.clear();
}

void TcpComm::fail(SerialError why)
{
    const QByteArray words = m_words.trimmed();
    shutDown();
    // A server that said why before it hung up ("Port already in use") is quoted.
    if (why == SerialError::ConnectionLost && !words.isEmpty())
        lose(why, QStringLiteral("%1: \"%2\"")
                      .arg(m_address.hostAndPort(), QString::fromLatin1(words).simplified()));
    else
        lose(why, m_address.hostAndPort());
}

void TcpComm::onConnectTimeout()
{
    if (m_phase == Phase::Connecting)
        fail(m_socket->state() == QAbstractSocket::HostLookupState ? SerialError::HostNotFound
                                                                   : SerialError::Unreachable);
}

void TcpComm::onSocketError(QAbstractSocket::SocketError error)
{
    if (m_phase == Phase::Closed)
        return;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        fail(SerialError::ConnectionRefused);
        break;
    case QAbstractSocket::HostNotFoundError:
        fail(SerialError::HostNotFound);
        break;
    default:
        // Unreachable networks and hosts, and timeouts of the system's own.
        fail(m_phase == Phase::Connecting ? SerialError::Unreachable : SerialError::ConnectionLost);
        break;
    }
}

void TcpComm::onConnected()
{
    if (m_phase != Phase::Connecting)
        return;
    m_connectTimer.stop();
    // A name lookup counts too: it is headroom, not harm.
    m_roundTripMs = int(m_connectClock.elapsed());
    // Requests are a few bytes each and wait for their answer: send them at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A line that dies without a FIN would otherwise stay "connected" for
    // hours: found within about half a minute, it is lost as any other.
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    keepLineAlive(m_socket->socketDescriptor());
    if (!m_telnet) {
        becomeReady();
        return;
    }
    m_phase = Phase::Negotiating;
    m_negotiationTimer.start();
    sendControl(m_layer.start());
}

void TcpComm::onReadable()
{
    if (m_phase == Phase::Closed)
        return;
    const QByteArray wire = m_socket->readAll();
    acknowledgeAtOnce(m_socket->socketDescriptor());
    if (!m_telnet) {
        takeData(wire);
        return;
    }
    const QByteArray data = m_layer.receive(wire);
    if (lcEncoderLine().isDebugEnabled()) {
        for (const QByteArray &control : m_layer.takeControl())
            qCDebug(lcEncoderLine).noquote() << lineTraceText(
                lineTraceMs(), "rx telnet", control, qPrintable(TelnetLayer::describe(control)));
    } else {
        m_layer.takeControl();
    }
    sendControl(m_layer.takeReplies());
    for (const TelnetLayer::ComPortAnswer &a : m_layer.takeAnswers()) {
        if (a.command >= uint8_t(ComPortCommand::SetBaudRate) &&
            a.command <= uint8_t(ComPortCommand::SetStopSize) && m_answersDue > 0)
            --m_answersDue;
        if (a.command == uint8_t(ComPortCommand::SetBaudRate) && a.value.size() == 4) {
            const auto *v = reinterpret_cast<const uint8_t *>(a.value.constData());
            const quint32 baud =
                quint32(v[0]) << 24 | quint32(v[1]) << 16 | quint32(v[2]) << 8 | v[3];
            if (baud != quint32(lineSettings().baudRate))
                notice(QStringLiteral("%1: the device server set its line to %2 baud, not %3")
                           .arg(m_address.hostAndPort())
                           .arg(baud)
                           .arg(lineSettings().baudRate));
        }
    }
    if (m_phase == Phase::Negotiating)
        advanceNegotiation();
    else if (m_layer.comPort() == TelnetLayer::ComPort::Accepted && !m_settingsSent)
        sendSettings(); // a slow server's late DO: its line is set from here on
    takeData(data);
}

void TcpComm::advanceNegotiation()
{
    switch (m_layer.comPort()) {
    case TelnetLayer::ComPort::Asked:
        return;
    case TelnetLayer::ComPort::Refused:
        notice(QStringLiteral("%1: the device server refuses COM-PORT-OPTION, so the line "
                              "settings cannot be set; going on with its own")
                   .arg(m_address.hostAndPort()));
        becomeReady();
        return;
    case TelnetLayer::ComPort::Accepted:
        break;
    }
    sendSettings();
    // Requests wait until the box has set its line, so none goes out at the old settings.
    if (m_answersDue == 0)
        becomeReady();
}

void TcpComm::sendSettings()
{
    if (m_settingsSent)
        return;
    const LineSettings s = lineSettings();
    sendControl(TelnetLayer::setBaudRate(quint32(s.baudRate)));
    sendControl(TelnetLayer::setDataSize(s.dataBits));
    sendControl(TelnetLayer::setParity(s.parity));
    sendControl(TelnetLayer::setStopSize(s.stopBits));
    m_settingsSent = true;
    m_answersDue = 4;
}

void TcpComm::onNegotiationTimeout()
{
    if (m_phase != Phase::Negotiating)
        return;
    if (m_layer.comPort() == TelnetLayer::ComPort::Asked) {
        // Not a word of Telnet: a raw server, where IAC bytes would be data.
        m_telnet = m_layer.spokeTelnet();
        notice(QStringLiteral("%1: the device server does not answer COM-PORT-OPTION, so the "
                              "line settings cannot be set; going on as a raw connection")
                   .arg(m_address.hostAndPort()));
    } else if (m_answersDue > 0) {
        notice(QStringLiteral("%1: the device server did not confirm the line settings")
                   .arg(m_address.hostAndPort()));
    }
    becomeReady();
}

void TcpComm::becomeReady()
{
    m_negotiationTimer.stop();
    m_phase = Phase::Ready;
    const QByteArray pending = std::exchange(m_pending, QByteArray());
    if (!pending.isEmpty()) {
        sendPurges();
        writeWire(m_telnet ? m_layer.encode(pending) : pending);
    }
    if (m_phase == Phase::Ready)
        raise(CommEvent::Ready);
}

bool TcpComm::writeWire(const QByteArray &bytes)
{
    // A failed write is followed by the socket's error, which loses the line.
    return m_socket->write(bytes) == bytes.size();
}

void TcpComm::sendControl(const QByteArray &control)
{
    if (control.isEmpty())
        return;
    if (lcEncoderLine().isDebugEnabled()) {
        // One line per command: negotiation comes three bytes a verb.
        const bool verbs = uint8_t(control.at(1)) != kSb;
        for (qsizetype at = 0; at < control.size(); at += verbs ? 3 : control.size()) {
            const QByteArray one = verbs ? control.mid(at, 3) : control;
            qCDebug(lcEncoderLine).noquote() << lineTraceText(
                lineTraceMs(), "tx telnet", one, qPrintable(TelnetLayer::describe(one)));
        }
    }
    writeWire(control);
}

// The discards the send asked for go to the box just before the bytes they
// make room for. Sent at once instead, the discard that follows every read of
// the input would empty the box's buffer while the rest of a reply is in it.
void TcpComm::sendPurges()
{
    const bool comPort = m_telnet && m_layer.comPort() == TelnetLayer::ComPort::Accepted;
    if (comPort && m_purgeReceive)
        sendControl(TelnetLayer::purge(Purge::ReceiveBuffer));
    if (comPort && m_purgeTransmit)
        sendControl(TelnetLayer::purge(Purge::TransmitBuffer));
    m_purgeReceive = m_purgeTransmit = false;
}

void TcpComm::takeData(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    // Text is all a device server sends of its own; a frame never is text, its
    // function code being a control character.
    if (m_wordsOnly) {
        const bool text = std::all_of(data.begin(), data.end(), [](char c) {
            return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t';
        });
        if (text && m_words.size() + data.size() <= kServerWordsKept)
            m_words += data;
        else
            m_wordsOnly = false;
        if (!m_wordsOnly)
            m_words.clear();
    }
    // As a full receive buffer does, the overflow is lost.
    m_in += data.left(std::max<qsizetype>(0, kReceiveBufferSize - m_in.size()));
    raise(CommEvent::Receive);
}

void TcpComm::notice(const QString &text)
{
    qCWarning(lcEncoderLine).noquote() << text;
}

int TcpComm::inBufferCount() const
{
    return int(m_in.size());
}

void TcpComm::setInBufferCount(int count)
{
    requireZero(count);
    m_in.clear();
    if (portOpen())
        m_purgeReceive = true;
}

int TcpComm::outBufferCount() const
{
    // What the system still holds counts too: on a stalled line the last
    // request sits there, unacknowledged, and has not left.
    if (!portOpen())
        return int(m_pending.size());
    const int system =
        m_phase == Phase::Ready ? unacknowledgedBytes(m_socket->socketDescriptor()) : 0;
    return int(m_pending.size() + m_socket->bytesToWrite()) + system;
}

void TcpComm::setOutBufferCount(int count)
{
    requireZero(count);
    m_pending.clear();
    if (portOpen())
        m_purgeTransmit = true;
}

void TcpComm::output(const QByteArray &bytes)
{
    if (!portOpen())
        throw SerialException(SerialError::NotOpen);
    if (m_phase != Phase::Ready) {
        if (m_pending.size() + bytes.size() > kTransmitBufferSize)
            throw SerialException(SerialError::Io, QStringLiteral("transmit buffer full"));
        m_pending += bytes;
        return;
    }
    sendPurges();
    if (!writeWire(m_telnet ? m_layer.encode(bytes) : bytes))
        throw SerialException(SerialError::Io, m_socket->errorString());
    // As on a serial port, the bytes are handed over before output() returns.
    m_socket->flush();
}

QByteArray TcpComm::input()
{
    return std::exchange(m_in, QByteArray());
}
