#include "reply_transition.h"

#include "poll_state.h"

#include <QtGlobal>

namespace {
// The buttons come on once the connect-time check is over, whichever way.
void endConnect(ReplyOutcome &out)
{
    out.enableCommands = true;
    if (out.next.phase == ConnectPhase::Connecting)
        out.next.phase = ConnectPhase::Connected;
}

bool connecting(const LinkState &s)
{
    return s.phase == ConnectPhase::Connecting;
}

// Nothing is retried and nothing is sent; during the connect sequence the
// wait for the configuration ends here.
ReplyOutcome failure(const LinkState &now)
{
    ReplyOutcome out;
    out.next = now;
    if (now.pollState == StateConnectLoad || now.pollState == StateConnectCheck) {
        out.stopLoadTimeout = true;
        endConnect(out);
        out.next.pollState = StatePoll;
    }
    out.status = QStringLiteral(QT_TRANSLATE_NOOP("Session", "数据超范围溢出"));
    return out;
}

// The check reply was lost, yet the sequence has reached the version: connect
// all the same, with the check result unknown.
void endConnectAtVersion(ReplyOutcome &out, const LinkState &now)
{
    if (!connecting(now))
        return;
    endConnect(out);
    out.check = checkUnknownText();
}

// Until the configuration has come, the configuration read is the only
// request of this open: another read's answer belongs to an earlier open,
// still on its way over a slow line, and must not move this one on.
bool answersAnEarlierOpen(const DecodedReply &reply, const LinkState &now)
{
    return now.pollState == StateConnectLoad &&
           (reply.kind == ReplyKind::Position || reply.kind == ReplyKind::Check ||
            reply.kind == ReplyKind::Version);
}
} // namespace

ReplyOutcome replyTransition(const DecodedReply &reply, const LinkState &now)
{
    if (reply.failed)
        return failure(now);
    ReplyOutcome out;
    out.next = now;
    if (answersAnEarlierOpen(reply, now))
        return out;
    switch (reply.kind) {
    case ReplyKind::Position:
        out.position = reply.text;
        if (now.loadOnConnect == 1)
            out.next.pollState = StateVersionRequest;
        break;
    case ReplyKind::Config:
        out.status = QStringLiteral(QT_TRANSLATE_NOOP("Session", "配置参数读取成功"));
        out.stopLoadTimeout = true;
        out.next.pollState = now.pollState == StateConnectLoad ? StateConnectCheck : StateReadCheck;
        out.send = RequestFrame::ReadCheck;
        break;
    case ReplyKind::Check:
        // Also when a tick already moved on from StateConnectCheck: the
        // connect-time check has been answered either way.
        if (now.pollState == StateConnectCheck || connecting(now))
            endConnect(out);
        out.next.pollState = StatePoll;
        out.check = reply.text;
        break;
    case ReplyKind::Version:
        out.next.loadOnConnect = 0;
        out.next.pollState = StatePoll;
        out.version = reply.text;
        endConnectAtVersion(out, now);
        break;
    case ReplyKind::WriteAck:
        out.status = QStringLiteral(QT_TRANSLATE_NOOP("Session", "保存配置参数成功"));
        break;
    case ReplyKind::Exception:
        switch (now.pollState) {
        case StateConnectCheck:
            endConnect(out);
            out.check = checkUnknownText();
            out.next.pollState = StatePoll;
            break;
        case StateReadCheck:
            // The repeated read's check, when the first one was lost.
            if (connecting(now))
                endConnect(out);
            out.check = checkUnknownText();
            out.next.pollState = StatePoll;
            break;
        case StateVersionRequest:
            out.version = versionRefusedText();
            out.next.pollState = StatePoll;
            out.next.loadOnConnect = 0;
            endConnectAtVersion(out, now);
            break;
        default:
            break;
        }
        break;
    case ReplyKind::Ignored:
        break;
    }
    return out;
}

ReplyOutcome answerLost(const LinkState &now)
{
    switch (now.pollState) {
    case StateConnectCheck:
    case StateReadCheck:
    case StateVersionRequest: {
        DecodedReply refused;
        refused.kind = ReplyKind::Exception;
        return replyTransition(refused, now);
    }
    default: {
        ReplyOutcome out;
        out.next = now;
        return out;
    }
    }
}
