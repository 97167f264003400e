#pragma once

#include "link_state.h"
#include "reply_decode.h"
#include "scheduler.h"

#include <QString>

#include <optional>

// What handling one reply does to the window, applied in this order: captions,
// Timer3, the four buttons, the state, then the frame sent at once.
struct ReplyOutcome {
    LinkState next;
    std::optional<QString> label18; // status line
    std::optional<QString> label19; // pass/fail indicator
    std::optional<QString> label20; // version indicator
    std::optional<QString> text10;  // current position
    bool stopTimer3 = false;
    bool enableCommands = false; // Command2 to Command5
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
