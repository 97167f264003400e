#pragma once

#include "link_state.h"
#include "reply_decode.h"
#include "scheduler.h"

#include <QString>

#include <optional>

// What handling one reply does to the window, applied in this order: texts,
// the connect timeout, the four buttons, the state, then the frame sent at once.
struct ReplyOutcome {
    LinkState next;
    std::optional<QString> status;   // the status line
    std::optional<QString> check;    // the pass/fail indicator
    std::optional<QString> version;  // the version indicator
    std::optional<QString> position; // the current position
    bool stopLoadTimeout = false;
    bool enableCommands = false; // read, save, preset and zero
    RequestFrame send = RequestFrame::None;
};

// The reply half of the protocol, beside schedulerTick: what a reply does in
// the state it finds. Every test uses the state current when the reply is
// handled, not the request it may answer.
ReplyOutcome replyTransition(const DecodedReply &reply, const LinkState &now);

// A state that waits for an answer (the check registers, the version) has
// waited long enough: it goes on as when that answer is refused. Any other
// state is left as it is.
ReplyOutcome answerLost(const LinkState &now);
