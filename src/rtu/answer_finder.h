#pragma once

#include "request.h"

#include <cstdint>
#include <optional>
#include <vector>

// Which received bytes are answers: the one rule for every master of the
// tree, whether it cuts its runs by silence or waits for an answer's length.

// What was asked.
struct Asked {
    // Requests still owed an answer, oldest first. Empty: a master that tells
    // its answers apart by themselves; an answer is then any frame sealed at
    // the length its own header gives.
    std::vector<std::vector<uint8_t>> owed;
    // The requests written lately: a two-wire adapter hands each back, so its
    // echo may stand in front of an answer.
    std::vector<std::vector<uint8_t>> echoes;
    // A request to this address is answered under the slave's own address.
    std::optional<uint8_t> anyAddress;
    // No answer is longer.
    int maxLength = 256;
    // The answer right before these bytes, if they follow one: the same bytes
    // again are that answer repeated (a line that repeats what it carries),
    // not an answer to a later request.
    std::vector<uint8_t> previous;
};

struct FoundAnswer {
    int offset = 0; // within the bytes
    int length = 0; // CRC included
    AnswerKind kind = AnswerKind::None;
    uint8_t exceptionCode = 0;
    // The request of Asked::owed it answers; -1: none of them (or none asked).
    int owner = -1;
};

struct FoundAnswers {
    std::vector<FoundAnswer> answers; // in order
    int echo = 0;                     // bytes of an echo in front of the first answer
    int end = 0;                      // first byte after the last answer (0 when none)
    // The bytes from `end` on are the start of an answer (or of an echo and
    // the answer behind it) that may still lack up to this many bytes; 0:
    // they are not, or there are none.
    int missing = 0;
};

// The answers in `count` bytes: from the front, each as long as its header
// says (an exception 5 bytes, a read's reply its byte count and 5, a write's
// acknowledgement 8) and sealed by its own CRC, passing over an echo of one
// of the requests written lately where an answer follows it; the first bytes
// that form no answer end the search, so whatever stands behind an answer,
// zero bytes included, never hides it. Bytes that no header explains but that
// are sealed as a whole (after an echo, if one stands in front) are one
// answer; an echo alone is none. Each answer is matched to the oldest request
// owed that it answers (address, function or its exception, for a read the
// register count, for a write the first register and count echoed), never
// to one older than the request the answer before it answered: a slave
// answers in order. An answer byte for byte the same as the one right before
// it answers nothing.
FoundAnswers findAnswers(const Asked &asked, const uint8_t *bytes, int count);

// How long the answer at `frame` says it is, CRC included, from its function
// code and, for a read, its byte count; 0 when `available` bytes do not tell.
int answerLength(const uint8_t *frame, int available);
