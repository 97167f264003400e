#pragma once

#include <cstdint>

// Where the reply stands in a received run, after the end-of-reply silence.
struct RunVerdict {
    bool accepted = false;
    int offset = 0; // first byte of the reply within the run
    int length = 0; // reply length, CRC included
};

// Decides what a run of `count` received bytes holds. A run of at least 5
// bytes with a valid CRC is a reply. Two-wire adapters that echo what is sent
// put the last request in front of the reply: when the run starts with exactly
// `lastSent` and the rest is a valid reply, the rest is taken. A run that is
// nothing but that echo is not a reply.
RunVerdict judgeRun(const uint8_t *run, int count, const uint8_t *lastSent, int lastSentLength);
