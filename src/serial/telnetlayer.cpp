/*
 * Runs the client side of a Telnet dialogue as a byte-driven state machine and builds the commands
 * that set a device server's line. receive() returns the data and files the rest in three queues:
 * replies owed, commands seen and COM port answers; each take function hands over its queue and
 * leaves it empty. start() notes its requests in the same per-option tables that handleVerb()
 * reads, so its bytes must be sent for the server's answers to be understood. What the server
 * agrees to then changes how encode() and receive() treat a CR.
 */
#include "telnetlayer.h"

using namespace telnet;

namespace {
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kNul = 0x00;

QByteArray bytes(std::initializer_list<uint8_t> list)
{
    QByteArray out;
    for (uint8_t b : list)
        out.append(char(b));
    return out;
}

QString optionName(uint8_t option)
{
    switch (option) {
    case kBinary:
        return QStringLiteral("BINARY");
    case kEcho:
        return QStringLiteral("ECHO");
    case kSuppressGoAhead:
        return QStringLiteral("SUPPRESS-GO-AHEAD");
    case kComPortOption:
        return QStringLiteral("COM-PORT-OPTION");
    default:
        return QString::number(option);
    }
}

QString comPortCommandName(uint8_t code)
{
    static const char *const names[] = {
        "SIGNATURE",           "SET-BAUDRATE",       "SET-DATASIZE",       "SET-PARITY",
        "SET-STOPSIZE",        "SET-CONTROL",        "NOTIFY-LINESTATE",   "NOTIFY-MODEMSTATE",
        "FLOWCONTROL-SUSPEND", "FLOWCONTROL-RESUME", "SET-LINESTATE-MASK", "SET-MODEMSTATE-MASK",
        "PURGE-DATA",
    };
    const bool answer = code >= kServerAnswerOffset;
    const uint8_t c = answer ? uint8_t(code - kServerAnswerOffset) : code;
    // The table index is the client's code: 101 is 1 with the offset, so it reads "SET-BAUDRATE
    // answer". A code past the table, such as 13, is shown as a number.
    const QString name = c < std::size(names) ? QString::fromLatin1(names[c]) : QString::number(c);
    return answer ? name + QStringLiteral(" answer") : name;
}
} // namespace

TelnetLayer::TelnetLayer() = default;

QByteArray TelnetLayer::start()
{
    // Marked as asked so that the server's DO or WILL is taken as the answer to these requests and
    // is not answered again.
    m_local[kComPortOption].asked = true;
    m_local[kBinary].asked = true;
    m_remote[kBinary].asked = true;
    return bytes({kIac, kWill, kComPortOption, kIac, kWill, kBinary, kIac, kDo, kBinary});
}

QByteArray TelnetLayer::escape(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size());
    for (char c : data) {
        out.append(c);
        if (uint8_t(c) == kIac)
            out.append(c);
    }
    return out;
}

QByteArray TelnetLayer::encode(const QByteArray &data) const
{
    if (localBinary())
        return escape(data);
    // Outside binary mode a bare CR is sent as CR NUL.
    QByteArray out;
    // Escaping first is harmless to the CRs, since it only doubles 0xFF. The NUL follows a CR even
    // before a line feed: 0D 0A goes out as 0D 00 0A, which keeps the CR a data byte of its own.
    for (char c : escape(data)) {
        out.append(c);
        if (uint8_t(c) == kCr)
            out.append(char(kNul));
    }
    return out;
}

QByteArray TelnetLayer::receive(const QByteArray &wire)
{
    QByteArray data;
    // The parse state lives in members, so a command cut off at the end of one call goes on with
    // the first byte of the next.
    for (char ch : wire) {
        const uint8_t b = uint8_t(ch);
        switch (m_state) {
        case State::Data:
            if (b == kIac) {
                m_state = State::Iac;
                m_control = QByteArray(1, char(kIac));
            } else if (b == kNul && m_lastWasCr && !remoteBinary()) {
                m_lastWasCr = false; // CR NUL stands for CR
            } else {
                data.append(ch);
                // The flag outlives the call: a CR that ends one chunk still swallows the NUL that
                // opens the next. In binary mode that NUL is kept as data.
                m_lastWasCr = b == kCr;
            }
            break;
        case State::Iac:
            // A doubled 0xFF is data and leaves spokeTelnet() as it was; only a real command sets
            // it.
            if (b == kIac) {
                data.append(ch);
                m_lastWasCr = false;
                m_state = State::Data;
                break;
            }
            m_spokeTelnet = true;
            m_control.append(ch);
            if (b == kWill || b == kWont || b == kDo || b == kDont) {
                m_verb = b;
                m_state = State::Verb;
            } else if (b == kSb) {
                m_sub.clear();
                m_state = State::Sub;
            } else {
                // NOP, go-ahead and the like: nothing to do.
                m_received.push_back(m_control);
                m_state = State::Data;
            }
            break;
        case State::Verb:
            m_control.append(ch);
            m_received.push_back(m_control);
            handleVerb(m_verb, b);
            m_state = State::Data;
            break;
        case State::Sub:
            // Past the limit bytes are still read but no longer kept, so the closing IAC SE is
            // found and the stream stays in step. m_control counts its IAC SB and the doubled
            // bytes towards the limit, m_sub only the unescaped content.
            if (m_control.size() < kMaxSubnegotiation)
                m_control.append(ch);
            if (b == kIac)
                m_state = State::SubIac;
            else if (m_sub.size() < kMaxSubnegotiation)
                m_sub.append(ch);
            break;
        case State::SubIac:
            if (m_control.size() < kMaxSubnegotiation)
                m_control.append(ch);
            // IAC IAC inside a value is one 0xFF of it: 01 FF FF is stored in m_sub as 01 FF.
            if (b == kIac) {
                if (m_sub.size() < kMaxSubnegotiation)
                    m_sub.append(ch);
                m_state = State::Sub;
                break;
            }
            m_received.push_back(m_control);
            handleSubnegotiation();
            if (b == kSe) {
                m_state = State::Data;
            } else {
                // A command inside a sub-negotiation ends it; the command stands.
                m_control = QByteArray(1, char(kIac));
                m_state = State::Iac;
                // State and m_control must be set before this call, which reads ch as the byte
                // after an IAC. As ch is not IAC itself, the call takes one step, goes no deeper
                // and yields no data; after FF FB, for instance, the loop goes on waiting for the
                // option of a WILL.
                data += receive(QByteArray(1, ch));
            }
            break;
        }
    }
    return data;
}

void TelnetLayer::handleVerb(uint8_t verb, uint8_t option)
{
    Side &local = m_local[option];
    Side &remote = m_remote[option];
    switch (verb) {
    case kDo:
        // A DONT for COM-PORT-OPTION is final for this object: a later DO is turned down and
        // m_comPort stays Refused.
        if (!wanted(option) || (option == kComPortOption && m_comPort == ComPort::Refused)) {
            say(kWont, option);
            break;
        }
        // Only an unasked change is answered, which keeps both ends from confirming each other
        // forever. DO BINARY after start() gets no reply; a first DO SUPPRESS-GO-AHEAD gets WILL,
        // a repeated one nothing.
        if (!local.enabled && !local.asked)
            say(kWill, option);
        local.enabled = true;
        local.asked = false;
        if (option == kComPortOption)
            m_comPort = ComPort::Accepted;
        break;
    case kDont:
        // A DONT that merely declines our WILL needs no reply; only giving up an option in use is
        // confirmed.
        if (local.enabled)
            say(kWont, option);
        local.enabled = false;
        local.asked = false;
        if (option == kComPortOption)
            m_comPort = ComPort::Refused;
        break;
    case kWill:
        // The COM port option is ours to perform, never the server's.
        if (!wanted(option) || option == kComPortOption) {
            say(kDont, option);
            break;
        }
        if (!remote.enabled && !remote.asked)
            say(kDo, option);
        remote.enabled = true;
        remote.asked = false;
        break;
    case kWont:
        // As with DONT, a refusal of our DO is noted silently. With binary off, receive() again
        // drops the NUL after a CR.
        if (remote.enabled)
            say(kDont, option);
        remote.enabled = false;
        remote.asked = false;
        break;
    default:
        break;
    }
}

void TelnetLayer::handleSubnegotiation()
{
    if (m_sub.size() < 2 || uint8_t(m_sub.at(0)) != kComPortOption)
        return;
    const uint8_t code = uint8_t(m_sub.at(1));
    // The content 2C 65 00 00 25 80 becomes command 1 with the value 00 00 25 80, which is 9600
    // baud. Codes below the offset are not answers and are passed over here, though takeControl()
    // still reports them.
    if (code >= kServerAnswerOffset)
        m_answers.push_back({uint8_t(code - kServerAnswerOffset), m_sub.mid(2)});
}

bool TelnetLayer::wanted(uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

void TelnetLayer::say(uint8_t verb, uint8_t option)
{
    m_replies += bytes({kIac, verb, option});
}

QByteArray TelnetLayer::takeReplies()
{
    return std::exchange(m_replies, QByteArray());
}

std::vector<QByteArray> TelnetLayer::takeControl()
{
    return std::exchange(m_received, {});
}

std::vector<TelnetLayer::ComPortAnswer> TelnetLayer::takeAnswers()
{
    return std::exchange(m_answers, {});
}

QByteArray TelnetLayer::comPortCommand(ComPortCommand command, const QByteArray &value)
{
    // Only the value is escaped: the IACs of the frame must stay single to work as commands.
    return bytes({kIac, kSb, kComPortOption, uint8_t(command)}) + escape(value) +
           bytes({kIac, kSe});
}

// Each cast keeps the low eight bits of its shift: 115200 is 0x1C200 and goes out as 00 01 C2 00.
QByteArray TelnetLayer::setBaudRate(quint32 baud)
{
    // Network byte order.
    return comPortCommand(
        ComPortCommand::SetBaudRate,
        bytes({uint8_t(baud >> 24), uint8_t(baud >> 16), uint8_t(baud >> 8), uint8_t(baud)}));
}

QByteArray TelnetLayer::setDataSize(int bits)
{
    return comPortCommand(ComPortCommand::SetDataSize, bytes({uint8_t(bits)}));
}

QByteArray TelnetLayer::setParity(char parity)
{
    // Letters are matched in lower case only; anything else, 'E' included, is sent as NONE.
    uint8_t code = 1; // NONE
    switch (parity) {
    case 'o':
        code = 2;
        break;
    case 'e':
        code = 3;
        break;
    case 'm':
        code = 4;
        break;
    case 's':
        code = 5;
        break;
    default:
        break;
    }
    return comPortCommand(ComPortCommand::SetParity, bytes({code}));
}

QByteArray TelnetLayer::setStopSize(int stopBits)
{
    // 1, 2 and 3 (one and a half) are the codes of RFC 2217 too.
    return comPortCommand(ComPortCommand::SetStopSize, bytes({uint8_t(stopBits)}));
}

QByteArray TelnetLayer::purge(Purge which)
{
    return comPortCommand(ComPortCommand::PurgeData, bytes({uint8_t(which)}));
}

QString TelnetLayer::describe(const QByteArray &control)
{
    if (control.size() < 2 || uint8_t(control.at(0)) != kIac)
        return QStringLiteral("data");
    const uint8_t verb = uint8_t(control.at(1));
    const QString option = control.size() > 2 ? optionName(uint8_t(control.at(2))) : QString();
    switch (verb) {
    case kWill:
        return QStringLiteral("WILL ") + option;
    case kWont:
        return QStringLiteral("WONT ") + option;
    case kDo:
        return QStringLiteral("DO ") + option;
    case kDont:
        return QStringLiteral("DONT ") + option;
    case kSb:
        // The fourth byte is the COM port command, so FF FA 2C 65 reads "SB COM-PORT-OPTION
        // SET-BAUDRATE answer". A shorter one is named by its option alone.
        if (control.size() > 3 && uint8_t(control.at(2)) == kComPortOption)
            return QStringLiteral("SB COM-PORT-OPTION ") +
                   comPortCommandName(uint8_t(control.at(3)));
        return QStringLiteral("SB ") + option;
    default:
        return QStringLiteral("command %1").arg(verb);
    }
}
