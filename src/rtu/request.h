#pragma once

#include "frame.h"

#include <cstdint>
#include <optional>
#include <vector>

// Requests for any slave address and registers, and how an answer to one is
// recognised.

// Limits of one request in the MODBUS application protocol.
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxWriteRegisters = 123;

// Read `count` holding registers from `first`, CRC included.
std::vector<uint8_t> readRequest(uint8_t address, int first, int count);

// Write `values.size()` registers from `first`, each high byte first, CRC included.
std::vector<uint8_t> writeRequest(uint8_t address, int first, const std::vector<uint16_t> &values);

// The first bytes of a write of `count` registers from `first`, up to the
// data: address, function, first register, count and byte count.
std::vector<uint8_t> writeRequestHeader(uint8_t address, int first, int count);

enum class AnswerKind {
    None,      // the run holds no answer to the request
    Reply,     // the normal reply
    Exception, // the exception reply
};

struct Answer {
    AnswerKind kind = AnswerKind::None;
    int offset = 0; // first byte of the answer in the run (after an echo of the request)
    int length = 0;
    uint8_t exceptionCode = 0;
};

// The answer to `request` that a run of received bytes is, as a whole, after
// an echo of the request if one stands in front (see findAnswers in
// answer_finder.h, which says what an answer is). A slave that takes some address as "whoever you are" answers a
// request to it under its own address: with `anyAddress` that address, an
// answer under any address counts.
Answer findAnswer(const std::vector<uint8_t> &request, const uint8_t *run, int count,
                  std::optional<uint8_t> anyAddress = std::nullopt);

// Whether more bytes could still make `run` the answer to `request` (after an
// echo of the request, as findAnswer allows): findAnswers finds no answer in
// it and says the bytes so far are the start of one. An RTU master waits on for such a run; any
// other run is over at the inter-frame silence. `anyAddress` as for findAnswer.
bool couldBecomeAnswer(const std::vector<uint8_t> &request, const uint8_t *run, int count,
                       std::optional<uint8_t> anyAddress = std::nullopt);

// The length of the longest answer to `request`: the reply to a read of N
// registers is 5 + 2N bytes, a write's acknowledgement 8.
int longestAnswerLength(const std::vector<uint8_t> &request);

// The register values of a read reply found by findAnswer.
std::vector<uint16_t> replyRegisters(const uint8_t *reply, int length);
