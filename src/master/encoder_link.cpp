#include "encoder_link.h"

#include "config_display.h"
#include "config_save.h"
#include "frame.h"
#include "reply.h"
#include "reply_decode.h"
#include "serialerror.h"

#include <iterator>

namespace {
const uint8_t *bytes(const QByteArray &a)
{
    return reinterpret_cast<const uint8_t *>(a.constData());
}
// "1 try", "3 tries".
QString triesText(int tries)
{
    return tries == 1 ? QStringLiteral("1 try") : QStringLiteral("%1 tries").arg(tries);
}
} // namespace

QString exceptionName(int code)
{
    // The exception codes of the MODBUS application protocol, from 1.
    static const char *const names[] = {"illegal function",   "illegal data address",
                                        "illegal data value", "server device failure",
                                        "acknowledge",        "server device busy"};
    return code >= 1 && code <= int(std::size(names))
               ? QLatin1String(names[code - 1])
               : QStringLiteral("exception code %1").arg(code);
}

EncoderLink::EncoderLink(SerialTransaction &transaction, uint8_t address, FieldNames names)
    : m_transaction(transaction), m_address(address), m_names(std::move(names))
{
}

// A network line delays and splits what the encoder sends in ways the line
// speed does not show: a longer wait may be all it takes.
QString EncoderLink::networkHint(const TransactionResult &r) const
{
    if (!m_transaction.overNetwork())
        return {};
    return QStringLiteral("; on a network line the answer may take longer than the %1 ms "
                          "waited: try a longer --timeout")
        .arg(r.timeoutMs);
}

void EncoderLink::fail(Failure failure, const QString &message)
{
    m_failure = failure;
    m_message = message;
}

std::optional<QByteArray> EncoderLink::exchange(const std::vector<uint8_t> &request,
                                                const char *what, bool exceptionIsAnswer)
{
    m_failure = Failure::None;
    m_message.clear();
    m_refused = false;
    const TransactionResult r = m_transaction.exchange(request);
    m_lastReply = r.status == TransactionStatus::Answered ? r.reply : QByteArray();
    const QString at = QStringLiteral("at address %1%2%3")
                           .arg(m_address)
                           .arg(m_where.isEmpty() ? QString() : QStringLiteral(" on "), m_where);
    switch (r.status) {
    case TransactionStatus::Answered:
        if (r.answer.kind == AnswerKind::Exception) {
            m_refused = true;
            if (exceptionIsAnswer)
                return r.reply;
            // Illegal function, data address or data value: refused before
            // anything was done. Any other code reports a failure on the way.
            if (request[1] == static_cast<uint8_t>(ModbusFunction::WriteMultipleRegisters) &&
                r.answer.exceptionCode > 3) {
                fail(Failure::DeviceFailed,
                     QStringLiteral("the encoder %1 reported a failure in the %2 (%3), so it may "
                                    "hold part of what was written")
                         .arg(at, QLatin1String(what), exceptionName(r.answer.exceptionCode)));
                return std::nullopt;
            }
            fail(Failure::Refused,
                 QStringLiteral("the encoder %1 refused the %2: %3")
                     .arg(at, QLatin1String(what), exceptionName(r.answer.exceptionCode)));
            return std::nullopt;
        }
        return r.reply;
    case TransactionStatus::NoAnswer:
        if (r.lateAnswers > 0) {
            fail(Failure::NoAnswer,
                 QStringLiteral("no answer in time to the %1 %2: the encoder answered only %3 ms "
                                "after the request, past the %4 ms timeout, and a late answer "
                                "is not taken (%5); a longer --timeout may help")
                     .arg(QLatin1String(what), at)
                     .arg(r.lateByMs)
                     .arg(r.timeoutMs)
                     .arg(triesText(r.tries)));
            return std::nullopt;
        }
        fail(Failure::NoAnswer, QStringLiteral("no answer to the %1 %2 (%3, %4 ms each)%5")
                                    .arg(QLatin1String(what), at)
                                    .arg(triesText(r.tries))
                                    .arg(r.timeoutMs)
                                    .arg(networkHint(r)));
        return std::nullopt;
    case TransactionStatus::Garbled:
        fail(Failure::Garbled, QStringLiteral("no usable answer to the %1 %2 in %3: "
                                              "bad CRC, or not an answer to that request%4")
                                   .arg(QLatin1String(what), at)
                                   .arg(triesText(r.tries))
                                   .arg(networkHint(r)));
        return std::nullopt;
    case TransactionStatus::PortFailed:
        if (r.error == SerialError::DeviceLost || r.error == SerialError::ConnectionLost) {
            const QString line = !m_lineName.isEmpty()  ? m_lineName
                                 : !r.errorDetail.isEmpty() ? r.errorDetail
                                                            : QStringLiteral("the encoder");
            // What the device server said before it hung up, quoted in the detail.
            const qsizetype quote = r.errorDetail.indexOf(QLatin1String(": \""));
            fail(Failure::PortFailed,
                 QStringLiteral("the line to %1 was lost during the %2 (%3)%4")
                     .arg(line, QLatin1String(what), QLatin1String(serialErrorName(r.error)),
                          quote < 0 ? QString() : r.errorDetail.mid(quote)));
            return std::nullopt;
        }
        fail(Failure::PortFailed,
             QStringLiteral("the port failed during the %1: %2%3")
                 .arg(QLatin1String(what), QLatin1String(serialErrorName(r.error)),
                      r.errorDetail.isEmpty() ? QString()
                                              : QStringLiteral(" (%1)").arg(r.errorDetail)));
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Configuration> EncoderLink::readConfiguration()
{
    m_partial = {};
    m_unreadable.clear();
    m_heldOutside.clear();
    const auto reply = exchange(readRequest(m_address, Reg::ConfigFirst, Reg::ConfigReadCount),
                                "configuration read");
    if (!reply)
        return std::nullopt;
    // Every field is decoded, so that one the tool cannot show does not hide
    // the others; what is wrong is told in display order.
    QStringList problems;
    for (Field field : displayOrder()) {
        const ConfigField &f = configField(field);
        const QString key = m_names.key(f);
        if (const FieldValue v = decodeField(bytes(*reply), f)) {
            if (!key.isEmpty())
                m_partial[field] = v;
            continue;
        }
        const int at = replyPosition(f.reg);
        const QString held = f.kind == FieldKind::Number32
                                 ? QStringLiteral("0x%1 (top bit set)")
                                       .arg(QString::fromLatin1(reply->mid(at, 4).toHex()))
                                 : QString::number(readU16(bytes(*reply) + at));
        if (key.isEmpty()) {
            const QString first = QStringLiteral("0x%1").arg(f.reg, 2, 16, QLatin1Char('0'));
            m_heldOutside << HeldOutside{
                field, m_names.caption(f),
                registerCount(f.kind) == 1
                    ? first
                    : QStringLiteral("%1-0x%2").arg(first).arg(f.reg + 1, 2, 16, QLatin1Char('0')),
                QStringLiteral("0x%1").arg(QString::fromLatin1(
                    reply->mid(at, 2 * registerCount(f.kind)).toHex()))};
            continue;
        }
        const QString what =
            QStringLiteral("register 0x%1 holds %2").arg(f.reg, 2, 16, QLatin1Char('0')).arg(held);
        problems << QStringLiteral("%1: %2").arg(m_names.caption(f), what);
        m_unreadable.insert(key, what);
    }
    if (!problems.isEmpty()) {
        fail(Failure::Undecodable,
             QStringLiteral("the encoder's configuration holds a value the tool does not handle "
                            "in %1")
                 .arg(problems.join(QStringLiteral("; and in "))));
        return std::nullopt;
    }
    return m_partial;
}

std::optional<QString> EncoderLink::readCheck()
{
    const auto reply = exchange(readRequest(m_address, Reg::Check, 3), "check read", true);
    if (!reply)
        return std::nullopt;
    return m_refused ? checkUnknownText() : checkText(decodeCheck(bytes(*reply)));
}

std::optional<std::optional<int>> EncoderLink::readVersion()
{
    const auto reply = exchange(readRequest(m_address, Reg::Version, 1), "version read", true);
    if (!reply)
        return std::nullopt;
    return m_refused ? std::optional<int>() : std::optional<int>(decodeVersion(bytes(*reply)));
}

std::optional<int32_t> EncoderLink::readPosition()
{
    const auto reply = exchange(readRequest(m_address, Reg::Position, 2), "position read");
    if (!reply)
        return std::nullopt;
    const auto position = decodePosition(bytes(*reply));
    if (!position)
        fail(Failure::Undecodable,
             QStringLiteral("the encoder's position 0x%1 has its top bit set; the tool handles "
                            "0 to 2147483647")
                 .arg(QString::fromLatin1(reply->mid(kReplyData, 4).toHex())));
    return position;
}

std::optional<int32_t> EncoderLink::readPreset()
{
    const auto reply = exchange(readRequest(m_address, Reg::Preset, 2), "preset read");
    if (!reply)
        return std::nullopt;
    int32_t value = 0;
    if (!readU31(bytes(*reply) + kReplyData, value)) {
        fail(Failure::Undecodable,
             QStringLiteral("the encoder's preset registers hold 0x%1, "
                            "which has its top bit set")
                 .arg(QString::fromLatin1(reply->mid(kReplyData, 4).toHex())));
        return std::nullopt;
    }
    return value;
}

bool EncoderLink::writeConfiguration(const Configuration &c)
{
    const ConfigEncoding e = encodeConfig(c);
    if (!e.ok) {
        fail(Failure::Undecodable, QStringLiteral("the configuration is incomplete"));
        return false;
    }
    return exchange(writeRequest(m_address, Reg::ConfigFirst, configRegisters(e)),
                    "configuration write")
        .has_value();
}

bool EncoderLink::writePreset(const std::array<uint8_t, 4> &value)
{
    const std::vector<uint16_t> regs = {static_cast<uint16_t>(readU16(value.data())),
                                        static_cast<uint16_t>(readU16(value.data() + 2))};
    return exchange(writeRequest(m_address, Reg::Preset, regs), "preset write").has_value();
}
