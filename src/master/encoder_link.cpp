/*
 * Carries out the encoder's reads and writes over a serial transaction and explains in words what
 * went wrong. Each operation builds a request and passes it to exchange, which returns the reply
 * or records a failure kind and message; the operation then decodes the reply and may record a
 * failure of its own. The failure, the message, the last reply and the refused flag are members
 * shared by all operations, so they must be looked at before the next exchange resets them.
 * readConfiguration also keeps the fields it could decode and those it could not.
 */
#include "encoder_link.h"

#include "config_display.h"
#include "config_save.h"
#include "frame.h"
#include "reply.h"
#include "reply_decode.h"
#include "serialerror.h"

#include <iterator>

namespace {
// The pointer reaches into the array's own storage, so the array must outlive it and stay
// unchanged.
const uint8_t *bytes(const QByteArray &a)
{
    return reinterpret_cast<const uint8_t *>(a.constData());
}
// "1 try", "3 tries".
Phrase triesText(int tries)
{
    return tries == 1 ? Phrase(QT_TRANSLATE_NOOP("encoder-cli", "1 try"))
                      : Phrase(QT_TRANSLATE_NOOP("encoder-cli", "%1 tries")).arg(tries);
}
} // namespace

Phrase exceptionName(int code)
{
    // The exception codes of the MODBUS application protocol, from 1.
    static const char *const names[] = {QT_TRANSLATE_NOOP("encoder-cli", "illegal function"),
                                        QT_TRANSLATE_NOOP("encoder-cli", "illegal data address"),
                                        QT_TRANSLATE_NOOP("encoder-cli", "illegal data value"),
                                        QT_TRANSLATE_NOOP("encoder-cli", "server device failure"),
                                        QT_TRANSLATE_NOOP("encoder-cli", "acknowledge"),
                                        QT_TRANSLATE_NOOP("encoder-cli", "server device busy")};
    // Code 1 is names[0] and code 6 the last name; 0 or 7 falls back to the number, as in
    // "exception code 7".
    return code >= 1 && code <= int(std::size(names))
               ? Phrase(names[code - 1])
               : Phrase(QT_TRANSLATE_NOOP("encoder-cli", "exception code %1")).arg(code);
}

EncoderLink::EncoderLink(SerialTransaction &transaction, uint8_t address, FieldNames names)
    : m_transaction(transaction), m_address(address), m_names(std::move(names))
{
}

// A network line delays and splits what the encoder sends in ways the line
// speed does not show: a longer wait may be all it takes.
Phrase EncoderLink::networkHint(const TransactionResult &r) const
{
    // An empty phrase fills the last placeholder of the caller's message with nothing, so that
    // message needs no second form for a local line.
    if (!m_transaction.overNetwork())
        return {};
    return Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                    "; on a network line the answer may take longer than the %1 "
                                    "ms waited: try a longer --timeout"))
        .arg(r.timeoutMs);
}

void EncoderLink::fail(Failure failure, const Phrase &message)
{
    m_failure = failure;
    m_message = message;
}

// Sends one request and returns the whole reply, or nothing after recording why. `what` names the
// operation in messages. With exceptionIsAnswer set, an exception reply is returned like any
// other, without a failure; the caller must then test m_refused before decoding, since such a
// reply carries a code in place of register data.
std::optional<QByteArray> EncoderLink::exchange(const std::vector<uint8_t> &request,
                                                const char *what, bool exceptionIsAnswer)
{
    // Cleared before sending, so that a success does not leave the previous operation's error or
    // refusal standing.
    m_failure = Failure::None;
    m_message = Phrase();
    m_refused = false;
    const TransactionResult r = m_transaction.exchange(request);
    // An exception reply counts as answered and is kept here too; the other outcomes leave this
    // empty.
    m_lastReply = r.status == TransactionStatus::Answered ? r.reply : QByteArray();
    const Phrase at = m_where.isEmpty()
                          ? Phrase(QT_TRANSLATE_NOOP("encoder-cli", "at address %1")).arg(m_address)
                          : Phrase(QT_TRANSLATE_NOOP("encoder-cli", "at address %1 on %2"))
                                .arg(m_address)
                                .arg(m_where);
    const Phrase action(what);
    switch (r.status) {
    case TransactionStatus::Answered:
        if (r.answer.kind == AnswerKind::Exception) {
            // Set whether or not the caller takes the exception as an answer, as it is the one
            // sign that tells a returned exception from data.
            m_refused = true;
            if (exceptionIsAnswer)
                return r.reply;
            // Illegal function, data address or data value: refused before
            // anything was done. Any other code reports a failure on the way.
            if (request[1] == static_cast<uint8_t>(ModbusFunction::WriteMultipleRegisters) &&
                r.answer.exceptionCode > 3) {
                // request[1] is the function code, after the address byte. A write answered with
                // code 4 ends here, because some registers may already have changed; a write
                // answered with code 2, or a read answered with code 4, counts as refused.
                fail(Failure::DeviceFailed,
                     Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                              "the encoder %1 reported a failure in the %2 (%3), "
                                              "so it may hold part of what was written"))
                         .arg(at)
                         .arg(action)
                         .arg(exceptionName(r.answer.exceptionCode)));
                return std::nullopt;
            }
            fail(Failure::Refused,
                 Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the encoder %1 refused the %2: %3"))
                     .arg(at)
                     .arg(action)
                     .arg(exceptionName(r.answer.exceptionCode)));
            return std::nullopt;
        }
        return r.reply;
    case TransactionStatus::NoAnswer:
        // An answer that came too late proves the encoder is there, so the message gives the
        // measured delay beside the timeout instead of the general network hint.
        if (r.lateAnswers > 0) {
            fail(Failure::NoAnswer,
                 Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                          "no answer in time to the %1 %2: the encoder answered "
                                          "only %3 ms after the request, past the %4 ms timeout, "
                                          "and a late answer is not taken (%5); a longer "
                                          "--timeout may help"))
                     .arg(action)
                     .arg(at)
                     .arg(r.lateByMs)
                     .arg(r.timeoutMs)
                     .arg(triesText(r.tries)));
            return std::nullopt;
        }
        fail(Failure::NoAnswer,
             Phrase(QT_TRANSLATE_NOOP("encoder-cli", "no answer to the %1 %2 (%3, %4 ms each)%5"))
                 .arg(action)
                 .arg(at)
                 .arg(triesText(r.tries))
                 .arg(r.timeoutMs)
                 .arg(networkHint(r)));
        return std::nullopt;
    case TransactionStatus::Garbled:
        fail(Failure::Garbled,
             Phrase(QT_TRANSLATE_NOOP("encoder-cli", "no usable answer to the %1 %2 in %3: bad "
                                                     "CRC, or not an answer to that request%4"))
                 .arg(action)
                 .arg(at)
                 .arg(triesText(r.tries))
                 .arg(networkHint(r)));
        return std::nullopt;
    case TransactionStatus::PortFailed:
        if (r.error == SerialError::DeviceLost || r.error == SerialError::ConnectionLost) {
            // The line is named by the best text at hand: the name set for it, then the error's
            // detail, then simply the encoder.
            const Phrase line = !m_lineName.isEmpty() ? Phrase::plain(m_lineName)
                                : !r.errorDetail.isEmpty()
                                    ? Phrase::plain(r.errorDetail)
                                    : Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the encoder"));
            // What the device server said before it hung up, quoted in the detail.
            const qsizetype quote = r.errorDetail.indexOf(QLatin1String(": \""));
            // indexOf gives -1 when nothing is quoted, and then nothing is added. Otherwise mid
            // keeps the colon and the quote, so a detail ending in : "Port already in use" puts
            // just that part behind the closing bracket.
            fail(Failure::PortFailed,
                 Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                          "the line to %1 was lost during the %2 (%3)%4"))
                     .arg(line)
                     .arg(action)
                     .arg(serialErrorPhrase(r.error))
                     .arg(quote < 0 ? QString() : r.errorDetail.mid(quote)));
            return std::nullopt;
        }
        // Port errors other than a lost device or connection; the detail goes in brackets when
        // there is one.
        fail(Failure::PortFailed,
             Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the port failed during the %1: %2%3"))
                 .arg(action)
                 .arg(serialErrorPhrase(r.error))
                 .arg(r.errorDetail.isEmpty() ? QString()
                                              : QStringLiteral(" (%1)").arg(r.errorDetail)));
        return std::nullopt;
    }
    // Reached only by a status outside the cases above; no failure is recorded then.
    return std::nullopt;
}

// Reads registers 0x00-0x14 in one request and sorts each field into one of three places. A
// decoded value goes to m_partial, an undecodable one to m_unreadable if the field has a key in
// m_names, and to m_heldOutside if it has none. Only the keyed kind makes the read fail.
std::optional<Configuration> EncoderLink::readConfiguration()
{
    // Emptied before the exchange, so that a read that gets no reply does not leave the fields of
    // an earlier one behind.
    m_partial = {};
    m_unreadable.clear();
    m_heldOutside.clear();
    const auto reply = exchange(readRequest(m_address, Reg::ConfigFirst, Reg::ConfigReadCount),
                                QT_TRANSLATE_NOOP("encoder-cli", "configuration read"));
    if (!reply)
        return std::nullopt;
    // Every field is decoded, so that one the tool cannot show does not hide
    // the others; what is wrong is told in display order.
    Phrase problems;
    for (Field field : displayOrder()) {
        const ConfigField &f = configField(field);
        const QString key = m_names.key(f);
        if (const FieldValue v = decodeField(bytes(*reply), f)) {
            // A field without a key is left empty in the result even though its value was decoded.
            if (!key.isEmpty())
                m_partial[field] = v;
            continue;
        }
        // Cycle at register 0x0B starts at byte 3 + 2 * 11 = 25 of the reply, and its four bytes
        // are 25-28.
        const int at = replyPosition(f.reg);
        // The raw content is shown, not a decoded value: all four bytes in hex for a 32-bit field,
        // the register as a decimal number for the others.
        const Phrase held = f.kind == FieldKind::Number32
                                ? Phrase(QT_TRANSLATE_NOOP("encoder-cli", "0x%1 (top bit set)"))
                                      .arg(QString::fromLatin1(reply->mid(at, 4).toHex()))
                                : Phrase::plain(QString::number(readU16(bytes(*reply) + at)));
        // A value the caller has no key for is noted with its registers and raw bytes, and the
        // read goes on. Gear holding 7 would be noted as register "0x08" with "0x0007"; a
        // two-register field gives a range such as "0x0b-0x0c".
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
        const Phrase what = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "register 0x%1 holds %2"))
                                .arg(QStringLiteral("%1").arg(f.reg, 2, 16, QLatin1Char('0')))
                                .arg(held);
        // Joins several problems into one sentence, so a single message tells of every keyed field
        // that failed.
        if (!problems.isEmpty())
            problems += Phrase(QT_TRANSLATE_NOOP("encoder-cli", "; and in "));
        problems +=
            Phrase(QT_TRANSLATE_NOOP("encoder-cli", "%1: %2")).arg(m_names.caption(f)).arg(what);
        m_unreadable.insert(key, what);
    }
    // This comes after the loop, so m_partial already holds every keyed field that could be
    // decoded, although the call itself returns nothing.
    if (!problems.isEmpty()) {
        fail(Failure::Undecodable,
             Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the encoder's configuration holds a value "
                                                     "the tool does not handle in %1"))
                 .arg(problems));
        return std::nullopt;
    }
    return m_partial;
}

// A refusal is a result here, shown as the unknown text; nothing is returned only when the
// exchange failed.
std::optional<QString> EncoderLink::readCheck()
{
    const auto reply = exchange(readRequest(m_address, Reg::Check, 3),
                                QT_TRANSLATE_NOOP("encoder-cli", "check read"), true);
    if (!reply)
        return std::nullopt;
    return m_refused ? checkUnknownText() : checkText(decodeCheck(bytes(*reply)));
}

// Two levels of optional keep two cases apart: the outer one is empty when the exchange failed,
// the inner one when the encoder answered with a refusal. Testing the outer one alone does not
// show that there is a version.
std::optional<std::optional<int>> EncoderLink::readVersion()
{
    const auto reply = exchange(readRequest(m_address, Reg::Version, 1),
                                QT_TRANSLATE_NOOP("encoder-cli", "version read"), true);
    if (!reply)
        return std::nullopt;
    return m_refused ? std::optional<int>() : std::optional<int>(decodeVersion(bytes(*reply)));
}

std::optional<int32_t> EncoderLink::readPosition()
{
    const auto reply = exchange(readRequest(m_address, Reg::Position, 2),
                                QT_TRANSLATE_NOOP("encoder-cli", "position read"));
    if (!reply)
        return std::nullopt;
    const auto position = decodePosition(bytes(*reply));
    // fail only records the reason; the empty position is what tells the caller, through the
    // return below.
    if (!position)
        fail(Failure::Undecodable,
             Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the encoder's position 0x%1 has its top "
                                                     "bit set; the tool handles 0 to 2147483647"))
                 .arg(QString::fromLatin1(reply->mid(kReplyData, 4).toHex())));
    return position;
}

std::optional<int32_t> EncoderLink::readPreset()
{
    const auto reply = exchange(readRequest(m_address, Reg::Preset, 2),
                                QT_TRANSLATE_NOOP("encoder-cli", "preset read"));
    if (!reply)
        return std::nullopt;
    int32_t value = 0;
    // readU31 reports whether the value fits and stores it in `value`; on a failure the four raw
    // bytes go into the message, as no number can be given.
    if (!readU31(bytes(*reply) + kReplyData, value)) {
        fail(Failure::Undecodable,
             Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the encoder's preset registers hold 0x%1, "
                                                     "which has its top bit set"))
                 .arg(QString::fromLatin1(reply->mid(kReplyData, 4).toHex())));
        return std::nullopt;
    }
    return value;
}

// Encodes first, so an incomplete configuration is turned down before anything is sent. A good one
// goes out as a single request for the 19 registers 0x00-0x12, which leaves the preset at 0x13
// alone.
bool EncoderLink::writeConfiguration(const Configuration &c)
{
    const ConfigEncoding e = encodeConfig(c);
    if (!e.ok) {
        fail(Failure::Undecodable,
             Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the configuration is incomplete")));
        return false;
    }
    return exchange(writeRequest(m_address, Reg::ConfigFirst, configRegisters(e)),
                    QT_TRANSLATE_NOOP("encoder-cli", "configuration write"))
        .has_value();
}

bool EncoderLink::writePreset(const std::array<uint8_t, 4> &value)
{
    // The bytes come most significant first, so the high register leads: 1000 is 00 00 03 E8 and
    // becomes 0x0000, 0x03E8. Both go in one request, so the encoder is not sent half a value.
    const std::vector<uint16_t> regs = {static_cast<uint16_t>(readU16(value.data())),
                                        static_cast<uint16_t>(readU16(value.data() + 2))};
    return exchange(writeRequest(m_address, Reg::Preset, regs),
                    QT_TRANSLATE_NOOP("encoder-cli", "preset write"))
        .has_value();
}
