/*
 * Cuts a run of received bytes into answers, walking from its front. findAnswers() drives a
 * Finder: each round skips an echo that an answer follows, measures the answer by its header,
 * checks its CRC and looks for the request it belongs to, carrying the position and the next
 * request index forward. The first bytes that fit nothing stop the walk; if no answer was found by
 * then, the whole run is tried as one frame. Bytes still left are weighed for how many more could
 * complete them.
 */
#include "answer_finder.h"

#include "frame.h"
#include "reply.h"

#include <algorithm>
#include <cstddef>

namespace {
// Offsets in a request, and in a write acknowledgement, which echoes them.
enum RequestOffset { kAddress = 0, kFunction = 1, kFirstRegister = 2, kRegisterCount = 4 };
enum WriteOffset { kWriteByteCount = 6, kWriteData = 7, kExceptionCode = 2 };
enum Length { kCrcLength = 2, kReadRequestLength = 8, kWriteAckLength = 8, kExceptionLength = 5 };

// Guards the fixed offsets read later: a request that passes has at least 8 bytes. A write of two
// registers carries 4 data bytes, so it must be 7 + 4 + 2 = 13 long.
bool wellFormed(const std::vector<uint8_t> &request)
{
    return request.size() == kReadRequestLength ||
           (request.size() > kWriteData &&
            request.size() == std::size_t(kWriteData + request[kWriteByteCount] + kCrcLength));
}

// Whether an answer under `from` may answer a request to `to`.
bool fromAddress(uint8_t to, uint8_t from, std::optional<uint8_t> anyAddress)
{
    return from == to || (anyAddress && to == *anyAddress);
}

bool isRead(const std::vector<uint8_t> &request)
{
    return request[kFunction] == static_cast<uint8_t>(ModbusFunction::ReadHoldingRegisters);
}

// Whether the sealed frame `p` of `length` bytes answers `request`.
bool answers(const std::vector<uint8_t> &request, const uint8_t *p, int length,
             std::optional<uint8_t> anyAddress)
{
    if (!wellFormed(request) || !fromAddress(request[kAddress], p[kAddress], anyAddress))
        return false;
    const uint8_t function = request[kFunction];
    if (p[kFunction] == (function | kExceptionBit))
        return length == kExceptionLength;
    if (p[kFunction] != function)
        return false;
    if (isRead(request)) {
        // Two registers asked give 4 data bytes, so the reply must say 4 and be 3 + 4 + 2 = 9
        // bytes long.
        const int bytes = 2 * readU16(&request[kRegisterCount]);
        return p[kReplyByteCount] == bytes && length == kReplyData + bytes + kCrcLength;
    }
    return length == kWriteAckLength &&
           readU16(p + kFirstRegister) == readU16(&request[kFirstRegister]) &&
           readU16(p + kRegisterCount) == readU16(&request[kRegisterCount]);
}

// How many bytes `p` (`have` of them so far) still lacks to be an answer to
// `request`; 0 when it cannot become one.
int lacking(const std::vector<uint8_t> &request, const uint8_t *p, int have,
            std::optional<uint8_t> anyAddress)
{
    if (!wellFormed(request))
        return 0;
    const int longest = longestAnswerLength(request);
    if (have == 0)
        return longest;
    if (!fromAddress(request[kAddress], p[kAddress], anyAddress))
        return 0;
    if (have <= kFunction)
        return longest - have;
    const uint8_t function = request[kFunction];
    if (p[kFunction] == (function | kExceptionBit))
        return std::max(0, kExceptionLength - have);
    if (p[kFunction] != function)
        return 0;
    // A wrong byte count rules the request out as soon as the third byte is in, rather than
    // waiting for bytes that cannot help.
    if (isRead(request) && have > kReplyByteCount &&
        p[kReplyByteCount] != 2 * readU16(&request[kRegisterCount]))
        return 0;
    return std::max(0, longest - have);
}

// Tests one position at a time in the bytes of a single findAnswers() call. It keeps a reference
// and a bare pointer, so what was asked and the buffer must outlive it.
class Finder {
public:
    Finder(const Asked &asked, const uint8_t *bytes, int count)
        : m_asked(asked), m_bytes(bytes), m_count(count)
    {
    }

    // The length of the answer sealed at `at` by its own header, or 0.
    int sealedAt(int at) const
    {
        const int length = answerLength(m_bytes + at, m_count - at);
        // A length of 0, for an unknown function or too few bytes, fails the first test. The
        // bounds come before the CRC so that it never reads past the run.
        if (length < kMinReplyLength || length > m_asked.maxLength || length > m_count - at ||
            !crcMatches(m_bytes + at, length))
            return 0;
        return length;
    }

    // The length of an echo at `at`, as far as `upTo` bytes go, or 0.
    int echoAt(int at, int upTo) const
    {
        for (const std::vector<uint8_t> &echo : m_asked.echoes) {
            const int length = int(echo.size());
            if (length > 0 && length <= upTo - at &&
                std::equal(echo.begin(), echo.end(), m_bytes + at))
                return length;
        }
        return 0;
    }

    // The length of an echo at `at` that an answer follows, or 0.
    int echoBeforeAnswer(int at) const
    {
        for (const std::vector<uint8_t> &echo : m_asked.echoes) {
            const int length = int(echo.size());
            if (length > 0 && length < m_count - at &&
                std::equal(echo.begin(), echo.end(), m_bytes + at) && sealedAt(at + length) > 0)
                return length;
        }
        return 0;
    }

    FoundAnswer answerAt(int at, int length, int ownerFrom) const
    {
        FoundAnswer a;
        a.offset = at;
        a.length = length;
        const uint8_t function = m_bytes[at + kFunction];
        a.kind = (function & kExceptionBit) ? AnswerKind::Exception : AnswerKind::Reply;
        if (a.kind == AnswerKind::Exception && length == kExceptionLength)
            a.exceptionCode = m_bytes[at + kExceptionCode];
        // The oldest match wins, and requests before ownerFrom are passed over. With no match
        // owner stays -1, though the answer is still reported.
        for (int i = std::max(ownerFrom, 0); i < int(m_asked.owed.size()); ++i)
            if (answers(m_asked.owed[i], m_bytes + at, length, m_asked.anyAddress)) {
                a.owner = i;
                break;
            }
        return a;
    }

    // What the bytes from `at` on still lack to become an answer.
    int missingFrom(int at, int ownerFrom) const
    {
        const int have = m_count - at;
        if (have <= 0)
            return 0;
        int missing = 0;
        // The run may end inside an echo: with 3 of its 8 bytes in, 5 more are due and then at
        // least an exception, so 8 - 3 + 5 = 10 are missing.
        for (const std::vector<uint8_t> &echo : m_asked.echoes) {
            const int length = int(echo.size());
            if (length > 0 && have < length &&
                std::equal(m_bytes + at, m_bytes + m_count, echo.begin()))
                missing = std::max(missing, length - have + kExceptionLength);
        }
        const int echo = echoAt(at, m_count);
        const int from = at + echo;
        const int rest = m_count - from;
        if (m_asked.owed.empty()) {
            if (rest <= kReplyByteCount)
                return std::max(missing, kMinReplyLength - rest);
            const int length = std::min(answerLength(m_bytes + from, rest), m_asked.maxLength);
            return std::max(missing, length - rest);
        }
        // The largest lack among the requests still owed counts, since the bytes may yet answer
        // any of them.
        for (int i = std::max(ownerFrom, 0); i < int(m_asked.owed.size()); ++i)
            missing = std::max(missing,
                               lacking(m_asked.owed[i], m_bytes + from, rest, m_asked.anyAddress));
        return missing;
    }

    // Whether the `length` bytes at `at` are sealed as a whole, and not
    // because a shorter frame is sealed and zero bytes follow it (the CRC over
    // a frame and its CRC is 0, and stays 0 for each 0x00).
    bool sealedWhole(int at, int length) const
    {
        if (length < kMinReplyLength || length > m_asked.maxLength ||
            !crcMatches(m_bytes + at, length))
            return false;
        for (int shorter = kMinReplyLength; shorter < length; ++shorter)
            if (crc16(m_bytes + at, shorter) == 0)
                return false;
        return true;
    }

    // Bytes sealed as a whole that no header explains: one answer.
    void wholeRun(FoundAnswers &found) const
    {
        // A request carries a CRC of its own, so without this its lone echo could pass as an
        // answer.
        for (const std::vector<uint8_t> &echo : m_asked.echoes)
            if (int(echo.size()) == m_count && std::equal(echo.begin(), echo.end(), m_bytes))
                return;
        const int echo = echoAt(0, m_count);
        // Front 0 is the second try, for a frame whose first bytes merely look like an echo.
        for (const int front : {echo, 0}) {
            const int length = m_count - front;
            if (sealedWhole(front, length)) {
                found.answers.push_back(answerAt(front, length, 0));
                found.echo = front;
                found.end = m_count;
                return;
            }
        }
    }

private:
    const Asked &m_asked;
    const uint8_t *m_bytes;
    int m_count;
};
} // namespace

int answerLength(const uint8_t *frame, int available)
{
    // The byte count at offset 2 must be in before it is read; an exception waits for that third
    // byte too.
    if (available <= kReplyByteCount)
        return 0;
    const uint8_t function = frame[kFunction];
    if (function & kExceptionBit)
        return kExceptionLength;
    switch (ModbusFunction(function)) {
    case ModbusFunction::ReadHoldingRegisters:
        return kReplyData + frame[kReplyByteCount] + kCrcLength;
    case ModbusFunction::WriteMultipleRegisters:
        return kWriteAckLength;
    }
    return 0;
}

FoundAnswers findAnswers(const Asked &asked, const uint8_t *bytes, int count)
{
    FoundAnswers found;
    if (count <= 0)
        return found;
    const Finder finder(asked, bytes, count);
    int at = 0;
    int ownerFrom = 0;
    // Starts on the answer that came before this run, then moves to each one found in it, so a
    // repeat is caught across calls too.
    const uint8_t *previous = asked.previous.data();
    int previousLength = int(asked.previous.size());
    while (at < count) {
        const int echo = finder.echoBeforeAnswer(at);
        const int length = finder.sealedAt(at + echo);
        if (length == 0)
            break;
        // Later echoes are skipped as well, but show only as gaps between the answers' offsets.
        if (found.answers.empty())
            found.echo = echo;
        found.answers.push_back(finder.answerAt(at + echo, length, ownerFrom));
        const uint8_t *here = bytes + at + echo;
        // The owner is cleared before ownerFrom moves on. With two equal reads owed, the first
        // answer takes request 0 and its repeat would otherwise take request 1; with owner -1,
        // ownerFrom stays at 1.
        if (length == previousLength && std::equal(here, here + length, previous))
            found.answers.back().owner = -1;
        previous = here;
        previousLength = length;
        if (found.answers.back().owner >= 0)
            ownerFrom = found.answers.back().owner + 1;
        at += echo + length;
    }
    found.end = at;
    // A sealed whole run sets end to count, so the step below then finds nothing left to complete.
    if (found.answers.empty())
        finder.wholeRun(found);
    if (found.end < count)
        found.missing = finder.missingFrom(found.end, ownerFrom);
    return found;
}
