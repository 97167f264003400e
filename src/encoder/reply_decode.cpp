/*
 * Decodes the position, check and version replies and words them for display. decodeReply
 * classifies a reply first and then calls the decoder for its kind; the single decoders do no
 * length check and rely on that classification.
 */
#include "reply_decode.h"

#include "frame.h"
#include "register_map.h"
#include "reply.h"
#include "reply_kind.h"

#include <algorithm>

namespace {
constexpr int kCheckBytes = 2 * Reg::CheckCount;
}

std::optional<int32_t> decodePosition(const uint8_t *reply)
{
    int32_t position = 0;
    if (!readU31(reply + kReplyData, position))
        return std::nullopt;
    return position;
}

bool decodeCheck(const uint8_t *reply)
{
    const uint8_t *data = reply + kReplyData;
    // One nonzero byte among the six is enough for a pass; only six zero bytes mean Fail.
    return std::any_of(data, data + kCheckBytes, [](uint8_t b) { return b != 0; });
}

QString checkText(bool pass)
{
    return pass ? QStringLiteral("Pass") : QStringLiteral("Fail");
}

QString checkUnknownText()
{
    return QStringLiteral("Unknow");
}

QString versionRefusedText()
{
    return QStringLiteral(" ");
}

int decodeVersion(const uint8_t *reply)
{
    return readU16(reply + kReplyData);
}

QString versionText(int version)
{
    // Four is a minimum width, not a limit: 12345 gives "Ver12345".
    return QStringLiteral("Ver%1").arg(version, 4, 10, QLatin1Char('0'));
}

DecodedReply decodeReply(const uint8_t *reply, int length)
{
    DecodedReply out;
    out.kind = classifyReply(reply, length);
    switch (out.kind) {
    case ReplyKind::Position:
        if (const auto position = decodePosition(reply))
            out.text = QString::number(*position);
        else
            out.failed = true;
        break;
    case ReplyKind::Check:
        out.text = checkText(decodeCheck(reply));
        break;
    case ReplyKind::Version:
        out.text = versionText(decodeVersion(reply));
        break;
    // Configuration replies, write acknowledgements, exceptions and ignored replies carry only
    // their kind from here.
    default:
        break;
    }
    return out;
}
