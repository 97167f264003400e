/*
 * Simulates a MODBUS RTU encoder on a byte stream: received bytes collect in m_run until the gap
 * timer fires, then handleRun cuts the run into frames, reply works out each answer, and send
 * passes it through the timing faults to transmit and writeAll. The position is computed from a
 * base, a time stamp and a step rate, so a change of rate or clock has to rebase it first. A speed
 * written by a request waits in m_pendingBaud until a reply has been written out. In a batch, two
 * single-shot timers swap the units by calling unplugUnit and plugNextUnit in turn.
 */
#include "encodersim.h"

#include "frame.h"
#include "line_trace.h"
#include "register_map.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kFunctionRead = 0x03;
constexpr int kFunctionWrite = 0x10;
// Limits of one request in the MODBUS application protocol.
constexpr int kMaxReadCount = 125;
// At these limits the data take 250 bytes in a read and 246 in a write, so the byte count still
// fits the single byte the frame has for it.
constexpr int kMaxWriteCount = 123;
// Positions run from 0 to 2147483647, so the high word computed from one never exceeds 0x7FFF.
constexpr int64_t kPositionModulus = int64_t(1) << 31;

uint32_t wrapPosition(int64_t v)
{
    v %= kPositionModulus;
    // The remainder keeps the sign of v: -1 stays -1 and becomes 2147483647 here.
    if (v < 0)
        v += kPositionModulus;
    return static_cast<uint32_t>(v);
}

QByteArray sealed(QByteArray body)
{
    const int n = static_cast<int>(body.size());
    // sealFrame gets only a pointer and the length without the CRC, so the two extra bytes must
    // exist before it is called.
    body.resize(n + 2);
    sealFrame(reinterpret_cast<uint8_t *>(body.data()), n);
    return body;
}

const uint8_t *bytesOf(const QByteArray &a)
{
    // The pointer is borrowed from the array and holds only while that array lives unchanged.
    return reinterpret_cast<const uint8_t *>(a.constData());
}

// Length of the request that starts at p, as far as its function code tells;
// 0 when it cannot be told yet or at all.
bool isCheckRead(const QByteArray &request)
{
    const uint8_t *p = bytesOf(request);
    // The size is tested first, so the function code and the start register are read only from a
    // full request.
    return request.size() == 8 && p[1] == kFunctionRead && readU16(p + 2) == Reg::Check;
}

// handleRun takes 0 as "try all that is left as one frame". A write carries its data length in
// byte 6, behind which come the data and two CRC bytes: for two registers p[6] is 4 and the
// request is 13 bytes long.
int requestLength(const uint8_t *p, int available)
{
    if (available < 2)
        return 0;
    if (p[1] == kFunctionRead)
        return 8;
    if (p[1] == kFunctionWrite)
        return available >= 7 ? 9 + p[6] : 0;
    return 0;
}

} // namespace

EncoderSim::EncoderSim(QObject *parent) : QObject(parent), m_regs(defaultRegisters())
{
    m_started.start();
    // This default clock reads m_started, which is why that is started first. The late-reply queue
    // reads m_started directly and so keeps real time even after setClock.
    m_clock = [this] { return m_started.elapsed(); };
    m_gap = new QTimer(this);
    m_gap->setSingleShot(true);
    m_gap->setTimerType(Qt::PreciseTimer);
    m_gap->setInterval(3);
    connect(m_gap, &QTimer::timeout, this, &EncoderSim::onGap);
    m_lateTimer = new QTimer(this);
    m_lateTimer->setSingleShot(true);
    m_lateTimer->setTimerType(Qt::PreciseTimer);
    connect(m_lateTimer, &QTimer::timeout, this, &EncoderSim::sendLate);
    m_unplugTimer = new QTimer(this);
    m_unplugTimer->setSingleShot(true);
    connect(m_unplugTimer, &QTimer::timeout, this, &EncoderSim::unplugUnit);
    m_absentTimer = new QTimer(this);
    m_absentTimer->setSingleShot(true);
    connect(m_absentTimer, &QTimer::timeout, this, &EncoderSim::plugNextUnit);
}

EncoderSim::~EncoderSim()
{
    // The timers are children that ~QObject deletes only later, so close can still stop m_gap
    // here.
    close();
}

EncoderSim::Registers EncoderSim::defaultRegisters()
{
    Registers r{};
    r[0x00] = 1;    // address
    r[0x01] = 5;    // 115200
    r[0x02] = 0;    // no parity
    r[0x03] = 3;    // protocol code of the first entry
    r[0x04] = 1;    // multi-turn
    r[0x05] = 0;    // reciprocating
    r[0x06] = 0;    // clockwise
    r[0x07] = 3600; // resolution per turn
    r[0x08] = 0;    // six gear sets
    r[0x09] = 3276; // current upper limit
    r[0x0A] = 0;    // current lower limit
    // Two-register values have their high word in the lower register: 4096 fits the low word, and
    // 0x0B stays 0.
    r[0x0C] = 4096; // cycle value (0x0B-0x0C)
    r[0x0E] = 4096; // reciprocating value (0x0D-0x0E)
    r[0x10] = 4096; // upper limit position (0x0F-0x10)
    r[0x17] = 1;    // check: pass
    r[0x1B] = 22;   // version
    return r;
}

// ---- registers ---------------------------------------------------------------

uint16_t EncoderSim::reg(int r) const
{
    // The words stored at 0x15 and 0x16 are only as fresh as the last write, so both are computed
    // from the moving position: 70000 reads as 1 and 4464.
    if (r == 0x15)
        return static_cast<uint16_t>(position() >> 16);
    if (r == 0x16)
        return static_cast<uint16_t>(position() & 0xFFFF);
    return r >= 0 && r < kRegisterCount ? m_regs[r] : 0;
}

void EncoderSim::setReg(int r, uint16_t value)
{
    if (r < 0 || r >= kRegisterCount)
        return;
    // Stored before the position is set, so that a write to one preset word is combined with the
    // other word as already held. A write to a position word keeps the other half of the current
    // position instead.
    m_regs[r] = value;
    if (r == 0x13 || r == 0x14)
        setPosition(uint32_t(m_regs[0x13]) << 16 | m_regs[0x14]);
    else if (r == 0x15)
        setPosition(uint32_t(value) << 16 | (position() & 0xFFFF));
    else if (r == 0x16)
        setPosition((position() & 0xFFFF0000u) | value);
}

void EncoderSim::setRegisters(const Registers &values)
{
    m_regs = values;
    // The position comes from 0x15 and 0x16; the preset in 0x13 and 0x14 is stored without moving
    // anything.
    setPosition(uint32_t(values[0x15]) << 16 | values[0x16]);
}

EncoderSim::Registers EncoderSim::registers() const
{
    Registers r = m_regs;
    // Overlays the live position, as the copied words may be out of date.
    r[0x15] = reg(0x15);
    r[0x16] = reg(0x16);
    return r;
}

uint32_t EncoderSim::position() const
{
    const int64_t elapsed = m_clock() - m_positionSince;
    // Division drops fractions of a count: 50 per second gives 1 after 30 ms. From base 0, a step
    // of -1000 gives -5 after 5 ms, which wraps to 2147483643.
    return wrapPosition(int64_t(m_positionBase) + int64_t(m_step) * elapsed / 1000);
}

void EncoderSim::setPosition(uint32_t value)
{
    rebasePosition(wrapPosition(value));
}

void EncoderSim::rebasePosition(uint32_t value)
{
    // Base and time stamp must change together; a new base with the old stamp would count the
    // elapsed time twice.
    m_positionBase = value;
    m_positionSince = m_clock();
}

void EncoderSim::setStepPerSecond(int step)
{
    // Fixes what the old step has reached before the new one applies. From 0 at 100 per second,
    // two seconds give a base of 200, and the new step counts on from there.
    rebasePosition(position());
    m_step = step;
}

void EncoderSim::setClock(std::function<qint64()> clock)
{
    // m_positionSince is in the old clock's time, so the position is read before the clock is
    // replaced and then stamped with the new one.
    const uint32_t now = position();
    m_clock = std::move(clock);
    rebasePosition(now);
}

void EncoderSim::setGapMs(int ms)
{
    m_gap->setInterval(ms);
}

bool EncoderSim::setBaudRate(int baud)
{
    const int index = entryOfBaud(baud);
    if (index < 0)
        return false;
    m_baud = baud;
    // Discards a speed still waiting from an earlier write, which would otherwise replace this one
    // after the next reply.
    m_pendingBaud = 0;
    m_regs[configField(Field::Baud).reg] = static_cast<uint16_t>(index);
    return true;
}

// Registers as a read shows them, with the configuration faults applied.
uint16_t EncoderSim::shownRegister(int r) const
{
    // The faults change only what a read returns; m_regs and m_baud keep their values.
    if (r == 0x01 && m_faults.badListIndex)
        return 6; // one past "115200"
    if (r == 0x03 && m_faults.badProtocolCode)
        return 6;
    // 0x0B is the high word of the cycle value, so the default 4096 is read as 0x80001000.
    if (r == 0x0B && m_faults.topBitSet)
        return reg(r) | 0x8000;
    return reg(r);
}

// ---- requests ------------------------------------------------------------------

bool EncoderSim::inRange(int start, int count)
{
    const int end = start + count; // one past the last register
    // Callers check first that count is at least 1. Two registers from 0x18 end at 0x1A and pass,
    // two from 0x19 include 0x1A and fail, and 0x1B alone passes.
    return end <= kRegisterCount && !(start <= kMissingRegister && kMissingRegister < end);
}

QByteArray EncoderSim::exceptionReply(uint8_t address, uint8_t function, uint8_t code) const
{
    QByteArray body;
    // The set top bit marks the reply as an exception: a refused read, 0x03, comes back as 0x83.
    body.append(char(address)).append(char(function | 0x80)).append(char(code));
    return sealed(body);
}

QByteArray EncoderSim::readReply(uint8_t address, int start, int count)
{
    // The count is judged before the range, which decides the exception code: 126 registers give
    // an illegal value, while 125 pass here and then fail as an illegal address.
    if (count < 1 || count > kMaxReadCount)
        return exceptionReply(address, kFunctionRead, kIllegalDataValue);
    if (!inRange(start, count))
        return exceptionReply(address, kFunctionRead, kIllegalDataAddress);
    // A read that crosses 0x1A has already been refused, so only one that starts at 0x1B can get
    // this far and match.
    if (m_faults.refuseVersion && start <= 0x1B && 0x1B < start + count)
        return exceptionReply(address, kFunctionRead, kIllegalDataAddress);
    QByteArray body;
    body.append(char(address)).append(char(kFunctionRead)).append(char(2 * count));
    for (int r = start; r < start + count; ++r) {
        const uint16_t v = shownRegister(r);
        // Registers go out high byte first, whatever the byte order of the host.
        body.append(char(v >> 8)).append(char(v & 0xFF));
    }
    return sealed(body);
}

// Relies on reply having checked the count, the range and the length of the data; nothing is
// bounds-checked here. The acknowledgement repeats start and count, not the data.
QByteArray EncoderSim::writeReply(uint8_t address, int start, int count, const uint8_t *data)
{
    for (int i = 0; i < count; ++i)
        m_regs[start + i] = static_cast<uint16_t>(readU16(data + 2 * i));
    const int end = start + count;
    // A new speed takes effect once this acknowledgement has gone out at the old one.
    const int baudReg = configField(Field::Baud).reg;
    if (!m_keepBaud && start <= baudReg && baudReg < end) {
        const int baud = baudOfEntry(m_regs[baudReg]);
        // An entry that names no speed, or the speed already in use, gives 0, which also cancels a
        // change still waiting.
        m_pendingBaud = baud > 0 && baud != m_baud ? baud : 0;
    }
    // Writing the preset (or the position itself) moves the position there.
    if (start <= 0x14 && 0x13 < end)
        setPosition(uint32_t(m_regs[0x13]) << 16 | m_regs[0x14]);
    // True when the write touches either word: 0x16 alone has end 0x17. Coming after the preset,
    // it decides the position when one write covers both pairs.
    if (start <= 0x16 && 0x15 < end)
        setPosition(uint32_t(m_regs[0x15]) << 16 | m_regs[0x16]);
    QByteArray body;
    body.append(char(address)).append(char(kFunctionWrite));
    body.append(char(start >> 8)).append(char(start & 0xFF));
    body.append(char(count >> 8)).append(char(count & 0xFF));
    return sealed(body);
}

QByteArray EncoderSim::reply(const QByteArray &request)
{
    const uint8_t *p = bytesOf(request);
    const int n = static_cast<int>(request.size());
    // Four bytes are the least a frame can have: address, function and CRC. An unplugged unit
    // neither answers nor records anything.
    if (n < 4 || !crcMatches(p, n) || !m_plugged)
        return {};
    const uint8_t address = p[0];
    // The address is compared with the live register, so a write to 0x00 is acknowledged under the
    // address it came with and the new one counts from the next request.
    if (address != 0 && address != m_regs[0x00])
        return {};
    const uint8_t function = p[1];
    // A frame with the exception bit set is some device's reply, not a request.
    if (function & 0x80)
        return {};
    m_received.append({m_clock(), request});
    // Listeners connected directly run before the answer is built, so a register or fault they
    // change here already affects it.
    emit requestReceived(request);
    const bool configWrite =
        function == kFunctionWrite && n >= 9 && readU16(p + 2) == Reg::ConfigFirst;
    // Armed before the silent faults return, so a unit that drops its writes is still unplugged.
    // It also comes ahead of leaveAfterMs, and the first arming wins.
    if (configWrite)
        armUnplug(m_unplugAfterMs);
    if (m_faults.silent || (m_faults.dropWrites && function == kFunctionWrite))
        return {};
    if (m_unitIndex >= 0)
        armUnplug(m_units[m_unitIndex].leaveAfterMs);

    QByteArray out;
    if (function == kFunctionRead && n == 8) {
        out = readReply(address, readU16(p + 2), readU16(p + 4));
    } else if (function == kFunctionWrite && n >= 9) {
        const int start = readU16(p + 2);
        const int count = readU16(p + 4);
        // For two registers p[6] must be 4 and n 13. Once this holds, 2 * count data bytes do
        // follow at p + 7, as writeReply needs.
        if (count < 1 || count > kMaxWriteCount || p[6] != 2 * count || n != 9 + 2 * count)
            out = exceptionReply(address, function, kIllegalDataValue);
        else if (!inRange(start, count))
            out = exceptionReply(address, function, kIllegalDataAddress);
        else if (configWrite && m_faults.refuseConfigWrite)
            out = exceptionReply(address, function, kServerDeviceFailure);
        else
            out = writeReply(address, start, count, p + 7);
    } else if (function == kFunctionRead || function == kFunctionWrite) {
        // A known function in a frame of the wrong length.
        out = exceptionReply(address, function, kIllegalDataValue);
    } else {
        out = exceptionReply(address, function, kIllegalFunction);
    }

    ++m_replyCount;
    // Exceptions count as replies too: with 3, the third, sixth and ninth are damaged. XOR with a
    // non-zero value is sure to change the CRC byte, and out is never empty here, as each branch
    // above fills it.
    if (m_faults.badCrcEvery > 0 && m_replyCount % m_faults.badCrcEvery == 0)
        out[out.size() - 1] = char(out.at(out.size() - 1) ^ 0x5A);
    return out;
}

void EncoderSim::handleRun(const QByteArray &run)
{
    int pos = 0;
    while (pos < run.size()) {
        const int rest = static_cast<int>(run.size()) - pos;
        int length = requestLength(bytesOf(run) + pos, rest);
        // With no usable length the remaining bytes are tried as one frame, and the CRC decides.
        // This lets a request with an unknown function reach reply and get its exception.
        if (length == 0 || length > rest)
            length = rest;
        const QByteArray frame = run.mid(pos, length);
        if (length < 4 || !crcMatches(bytesOf(frame), length)) {
            // Without a valid CRC the start of the next request is unknown, so the rest of the run
            // is dropped.
            trace("rx", run.mid(pos), "ignored: bad CRC or incomplete");
            return;
        }
        const QByteArray answer = reply(frame);
        // Tested after reply, because a requestReceived listener may have unplugged the unit
        // meanwhile; the answer is then discarded.
        if (!m_plugged) {
            trace("rx", frame, "not answered: no encoder plugged in");
            pos += length;
            continue;
        }
        const bool hold = m_faults.glueCheckReply && !answer.isEmpty() && isCheckRead(frame);
        trace("rx", frame, answer.isEmpty() ? "not answered" : hold ? "reply held back" : nullptr);
        if (hold) {
            // Several check replies can pile up here until another kind of request is answered.
            m_held += answer;
        } else if (!answer.isEmpty()) {
            // One call keeps the parts together: a held reply A and an answer B with repeatReply
            // go out as A, B, B and the trailer.
            send(m_held + answer + (m_faults.repeatReply ? answer : QByteArray()) +
                 m_faults.trailer);
            m_held.clear();
        }
        pos += length;
    }
}

// ---- a batch of units ----------------------------------------------------------

void EncoderSim::setUnits(const QList<SimUnit> &units, int unplugAfterMs, int absentMs)
{
    m_units = units;
    m_unplugAfterMs = unplugAfterMs;
    m_absentMs = absentMs;
    // Saved before plugNextUnit overwrites m_baud with the first unit's speed.
    m_batchBaud = m_baud;
    // plugNextUnit increments before use, so -1 makes it start at unit 0. With an empty list it
    // leaves the line unplugged.
    m_unitIndex = -1;
    m_unplugTimer->stop();
    m_absentTimer->stop();
    plugNextUnit();
}

bool EncoderSim::unplugPending() const
{
    // m_unplugArmed stays set after the unplugging until the next unit arrives, hence the test of
    // m_plugged.
    return m_plugged && m_unplugArmed;
}

void EncoderSim::armUnplug(int ms)
{
    // Does nothing outside a batch or for a negative time. Once armed, later requests do not
    // extend the time.
    if (m_unitIndex < 0 || ms < 0 || m_unplugArmed)
        return;
    m_unplugArmed = true;
    m_unplugTimer->start(ms);
}

void EncoderSim::unplugUnit()
{
    if (!m_plugged)
        return;
    // Needed when this is called directly, as the timer may then still be running.
    m_unplugTimer->stop();
    m_plugged = false;
    // Half-received requests and held replies belong to the unit that has gone and must not reach
    // its successor.
    m_run.clear();
    m_held.clear();
    trace("--", {},
          QStringLiteral("unit %1 unplugged").arg(m_unitIndex + 1).toLatin1().constData());
    m_absentTimer->start(m_absentMs);
}

void EncoderSim::plugNextUnit()
{
    m_absentTimer->stop();
    // The index stays on the last unit, and currentUnit reports -1 because m_plugged is false.
    if (m_unitIndex + 1 >= m_units.size()) {
        m_plugged = false;
        trace("--", {}, "no further unit");
        return;
    }
    const SimUnit &u = m_units[++m_unitIndex];
    setRegisters(u.registers);
    m_faults = u.faults;
    const int baud = baudOfEntry(u.registers[configField(Field::Baud).reg]);
    m_baud = baud > 0 ? baud : m_batchBaud;
    // A speed change the previous unit had not yet taken up must not apply to this one.
    m_pendingBaud = 0;
    m_replyCount = 0;
    m_plugged = true;
    m_unplugArmed = false;
    trace("--", {},
          QStringLiteral("unit %1 of %2 plugged in, at %3 baud")
              .arg(m_unitIndex + 1)
              .arg(m_units.size())
              .arg(m_baud)
              .toLatin1()
              .constData());
}

// ---- the line --------------------------------------------------------------------

int EncoderSim::lineBaudRate() const
{
    // A device server's serial side runs at the encoder's speed.
    if (m_server)
        return m_baud;
    return ptyBaudRate();
}

bool EncoderSim::listen(const QString &host, quint16 port, QString *error)
{
    close();
    const QHostAddress address = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                                     : QHostAddress(host);
    // QHostAddress parses only numeric addresses, which is why "localhost" is translated above.
    if (address.isNull()) {
        if (error)
            *error = QStringLiteral("%1 is no IP address").arg(host);
        return false;
    }
    m_server = new QTcpServer(this);
    if (!m_server->listen(address, port)) {
        if (error)
            *error = QStringLiteral("%1 port %2: %3").arg(host).arg(port).arg(m_server->errorString());
        // Deleted only after its error text has been copied. The pointer must then be null,
        // because a non-null m_server directs all output to TCP.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &EncoderSim::onConnection);
    // Without brackets the colons of an IPv6 address would run into the port.
    const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("[%1]").arg(address.toString())
                              : address.toString();
    // Asks the server for the port, since a request for port 0 gets one chosen by the system.
    m_slavePath = QStringLiteral("tcp://%1:%2").arg(shown).arg(m_server->serverPort());
    return true;
}

// One client at a time, as a device server's port serves one; a new
// connection takes over, so that a client that reconnects before its old
// connection's end has come through is not turned away.
void EncoderSim::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QByteArray peer = QStringLiteral("%1 port %2")
                                    .arg(socket->peerAddress().toString())
                                    .arg(socket->peerPort())
                                    .toLatin1();
        // Must come before m_client is set, or it would drop the new client.
        dropClient("closed: a new client takes over");
        m_client = socket;
        // Turns off the collecting of small writes, which would blur the pauses of the timing
        // faults.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        trace("--", {}, ("client " + peer + " connected").constData());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket == m_client)
                received(socket->readAll());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket == m_client)
                dropClient("disconnected");
        });
    }
}

// Ends the client's connection, and with it what was under way for it.
void EncoderSim::dropClient(const char *why)
{
    if (!m_client)
        return;
    QTcpSocket *socket = m_client;
    // Cleared first, and the signals are cut below, so that the disconnected signal abort may
    // raise does not lead back in here.
    m_client = nullptr;
    trace("--", {},
          QStringLiteral("client %1 port %2 %3")
              .arg(socket->peerAddress().toString())
              .arg(socket->peerPort())
              .arg(QLatin1String(why))
              .toLatin1()
              .constData());
    socket->disconnect(this);
    socket->abort();
    // This may be running inside one of the socket's own signals, so it cannot be deleted at once.
    socket->deleteLater();
    if (m_gap)
        m_gap->stop();
    m_run.clear();
    m_held.clear();
    // Otherwise the next client would receive replies meant for this one.
    m_late.clear();
}

void EncoderSim::received(const QByteArray &bytes)
{
    m_run.append(bytes);
    if (m_echo) {
        // The echo leaves at once, ahead of the reply, which has to wait for the gap.
        writeAll(bytes);
        trace("tx", bytes, "echo");
    }
    if (!m_run.isEmpty())
        m_gap->start();
}

void EncoderSim::close()
{
    closeLine();
    // Comes before the server is deleted, because accepted sockets are its children and would go
    // with it.
    dropClient("closed");
    delete m_server;
    m_server = nullptr;
    if (m_gap)
        m_gap->stop();
    // Repeated here because dropClient returns early when there is no client, as on a
    // pseudo-terminal.
    m_run.clear();
    m_held.clear();
    m_slavePath.clear();
}

void EncoderSim::onGap()
{
    // Copied and cleared before any handling, so that bytes arriving meanwhile begin a new run.
    const QByteArray run = m_run;
    m_run.clear();
    if (!m_plugged) {
        trace("rx", run, "not answered: no encoder plugged in");
        return;
    }
    // At another speed a real encoder sees only garbage; parity cannot be
    // told on a pseudo-terminal, so the speed is all that is compared.
    const int line = lineBaudRate();
    if (line != m_baud) {
        ++m_wrongSpeedRuns;
        const QByteArray note = QStringLiteral("not understood: line at %1 baud, encoder at %2")
                                    .arg(line)
                                    .arg(m_baud)
                                    .toLatin1();
        trace("rx", run, note.constData());
        return;
    }
    handleRun(run);
}

// With a gap of 3 ms and a delay of 20, a reply made at 1003 is due at 1020, as its request ended
// at about 1000.
void EncoderSim::send(const QByteArray &bytes)
{
    if (m_faults.delayMs <= 0 && m_faults.jitterMs <= 0) {
        transmit(bytes);
        return;
    }
    // Counted from the request, which ended a gap ago; never before a reply
    // asked for earlier.
    qint64 at = m_started.elapsed() - m_gap->interval() + m_faults.delayMs;
    // The upper bound is exclusive, so a jitter of 5 adds 0 to 5 ms.
    if (m_faults.jitterMs > 0)
        at += QRandomGenerator::global()->bounded(m_faults.jitterMs + 1);
    if (!m_late.isEmpty())
        at = std::max(at, m_late.last().at);
    m_late.append({at, bytes});
    // m_late is in order of time, so a running timer is already set for the first entry.
    if (!m_lateTimer->isActive())
        m_lateTimer->start(int(std::max<qint64>(0, m_late.first().at - m_started.elapsed())));
}

void EncoderSim::sendLate()
{
    // Sends everything due, since several replies can share one time, then sets the timer for the
    // next.
    while (!m_late.isEmpty() && m_late.first().at <= m_started.elapsed())
        transmit(m_late.takeFirst().bytes);
    if (!m_late.isEmpty())
        m_lateTimer->start(int(std::max<qint64>(0, m_late.first().at - m_started.elapsed())));
}

void EncoderSim::transmit(const QByteArray &bytes)
{
    // The last part of a reply on the line; a new speed starts after it.
    const auto finish = [this](const QByteArray &whole, const QByteArray &part, const char *note,
                               bool written = false) {
        // The byte-wise path has already written everything and calls this only for the speed
        // change, the trace and the signal.
        if (!written)
            writeAll(part);
        QByteArray text = note ? QByteArray(note) : QByteArray();
        if (m_pendingBaud) {
            // Taken up only after the write above, so the acknowledgement belongs to the old speed
            // and the next run is compared with the new one.
            m_baud = m_pendingBaud;
            m_pendingBaud = 0;
            text += (text.isEmpty() ? "" : "; ") + QByteArray("now at ") +
                    QByteArray::number(m_baud) + " baud";
        }
        trace("tx", part, text.isEmpty() ? nullptr : text.constData());
        emit replySent(whole);
    };
    if (m_faults.byteGapMs > 0 && bytes.size() > 1) {
        // A slow adapter: the bytes leave one by one; traced once the last is out.
        writeAll(bytes.left(1));
        // All timers are set at once, each counted from now: with a gap of 5 ms, the last of 8
        // bytes leaves after 35 ms. The lambda copies the bytes, as the caller's array may be gone
        // by then.
        for (qsizetype i = 1; i < bytes.size(); ++i)
            QTimer::singleShot(int(i) * m_faults.byteGapMs, Qt::PreciseTimer, this,
                               [this, bytes, i, finish] {
                                   writeAll(bytes.mid(i, 1));
                                   if (i + 1 == bytes.size())
                                       finish(bytes, bytes, "a byte at a time", true);
                               });
        return;
    }
    if (m_faults.splitPauseMs <= 0) {
        finish(bytes, bytes, nullptr);
        return;
    }
    // An odd length puts the extra byte in the second part: 7 bytes split into 3 and 4.
    const qsizetype half = bytes.size() / 2;
    writeAll(bytes.left(half));
    trace("tx", bytes.left(half), "first part");
    QTimer::singleShot(m_faults.splitPauseMs, Qt::PreciseTimer, this,
                       [bytes, half, finish] { finish(bytes, bytes.mid(half), "second part"); });
}

qsizetype EncoderSim::putNoise(const QByteArray &bytes)
{
    if (m_server)
        return m_client ? m_client->write(bytes) : 0;
    return putNoiseOnLine(bytes);
}

void EncoderSim::writeAll(const QByteArray &bytes)
{
    if (m_server) {
        // In TCP mode, output without a client is discarded and never reaches the pseudo-terminal.
        if (m_client)
            m_client->write(bytes);
        return;
    }
    writeLine(bytes);
}

void EncoderSim::trace(const char *direction, const QByteArray &bytes, const char *note)
{
    // The text is built only when a sink is set, and its time follows the clock given to setClock.
    if (m_trace)
        m_trace(lineTraceText(m_clock(), direction, bytes, note));
}
