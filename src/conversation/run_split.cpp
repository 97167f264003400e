/*
 * Finds the answers in a run of received bytes. splitRun first asks judgeRun whether the run as a
 * whole is one answer; failing that, takeBackToBack walks it from behind the last request's echo
 * and, if nothing turns up there, from index 0. The walk accepts a length from answerLength only
 * when that many bytes are present and their CRC matches. Nothing is copied: the result holds
 * offsets into the caller's run.
 */
#include "run_split.h"

#include "frame.h"
#include "module1.h"
#include "reply.h"
#include "rx_run.h"

#include <cstring>

namespace {
constexpr int kFunction = 1;
// Address, function, byte count, then the data and the CRC.
constexpr int kReadReplyFrame = kReplyData + 2;
// Address, function, first register, count and the CRC.
constexpr int kWriteAckLength = 8;

// The length of the answer at `at`, or 0 when none stands there.
int answerAt(const uint8_t *run, int count, int at)
{
    const int length = answerLength(run + at, count - at);
    // No answer of ours is longer than the receive buffer.
    if (length < kMinReplyLength || length > count - at || length > Module1::kRxBufferSize ||
        !crcMatches(run + at, length))
        return 0;
    return length;
}

// The length of an echo of one of `echoes` at `at` that an answer follows, or 0.
int echoAt(const uint8_t *run, int count, int at, const std::vector<QByteArray> &echoes)
{
    for (const QByteArray &echo : echoes) {
        const int length = static_cast<int>(echo.size());
        // Strictly less, because at least one byte must follow the echo; this also keeps memcmp
        // inside the run.
        if (length > 0 && length < count - at &&
            std::memcmp(run + at, echo.constData(), static_cast<size_t>(length)) == 0 &&
            answerAt(run, count, at + length) > 0)
            return length;
    }
    return 0;
}

void takeBackToBack(const uint8_t *run, int count, int from, const std::vector<QByteArray> &echoes,
                    RunSplit &split)
{
    int at = from;
    while (at < count) {
        int length = answerAt(run, count, at);
        if (length == 0) {
            const int echo = echoAt(run, count, at, echoes);
            if (echo == 0)
                break;
            // Only an echo at the very front is reported; one between two answers is just stepped
            // over.
            if (at == 0)
                split.echo = echo;
            at += echo;
            // Not 0 here, since echoAt has already found an answer at this place, so the walk
            // always advances.
            length = answerAt(run, count, at);
        }
        split.answers.push_back({at, length});
        at += length;
    }
    // An 8-byte echo, a 13-byte answer and 3 stray bytes move `at` from 0 to 8 to 21, so dropped
    // is 24 - 21 = 3.
    if (!split.answers.empty())
        split.dropped = count - at;
}
} // namespace

int answerLength(const uint8_t *frame, int available)
{
    if (available <= kReplyByteCount)
        return 0;
    const uint8_t function = frame[kFunction];
    if (function & kExceptionBit)
        return kMinReplyLength;
    switch (ModbusFunction(function)) {
    case ModbusFunction::ReadHoldingRegisters:
        // A byte count of 8 gives 5 + 8 = 13 bytes.
        return kReadReplyFrame + frame[kReplyByteCount];
    case ModbusFunction::WriteMultipleRegisters:
        return kWriteAckLength;
    }
    return 0;
}

RunSplit splitRun(const uint8_t *run, int count, const uint8_t *lastSent, int lastSentLength,
                  const std::vector<QByteArray> &echoes)
{
    RunSplit split;
    const RunVerdict whole = judgeRun(run, count, lastSent, lastSentLength);
    // The run can be longer than RxBuffer once answers were set aside, and RxCollector copies each
    // answer back into that buffer, so the length is limited here too.
    if (whole.accepted && whole.length <= Module1::kRxBufferSize) {
        split.answers.push_back({whole.offset, whole.length});
        split.echo = whole.offset;
        return split;
    }
    const bool echo = lastSentLength > 0 && count > lastSentLength &&
                      std::memcmp(run, lastSent, static_cast<size_t>(lastSentLength)) == 0;
    if (echo) {
        takeBackToBack(run, count, lastSentLength, echoes, split);
        if (!split.answers.empty()) {
            split.echo = lastSentLength;
            return split;
        }
    }
    split = RunSplit();
    takeBackToBack(run, count, 0, echoes, split);
    return split;
}
