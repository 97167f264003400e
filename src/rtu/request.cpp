/*
 * Builds read and write requests and matches received bytes against them. Both kinds of request
 * start from the same six-byte header and end with the CRC. On the receiving side,
 * couldBecomeAnswer tells whether an incomplete run is worth waiting for, while findAnswer lets
 * judgeRun locate a frame with a valid CRC and then compares that frame with the request's own
 * fields. The request bytes are the only context, so nothing is kept between calls.
 */
#include "request.h"

#include "frame.h"
#include "reply.h"
#include "rx_run.h"

#include <algorithm>
#include <cstddef>

namespace {
// Offsets in a request, and in a write acknowledgement, which echoes them.
enum RequestOffset { kAddress = 0, kFunction = 1, kFirstRegister = 2, kRegisterCount = 4 };
// A write request then gives its byte count and the values; an exception reply its code.
enum WriteOffset { kWriteByteCount = 6, kWriteData = 7, kExceptionCode = 2 };
enum Length { kCrcLength = 2, kReadRequestLength = 8, kWriteAckLength = 8, kExceptionLength = 5 };

std::vector<uint8_t> sealed(std::vector<uint8_t> body)
{
    // The length is taken before the resize, because sealFrame needs the count without the CRC and
    // writes into the two bytes added behind it.
    const int n = static_cast<int>(body.size());
    body.resize(body.size() + kCrcLength);
    sealFrame(body.data(), n);
    return body;
}

std::vector<uint8_t> header(uint8_t address, ModbusFunction function, int first, int count)
{
    std::vector<uint8_t> body(6);
    body[kAddress] = address;
    body[kFunction] = static_cast<uint8_t>(function);
    writeU16(&body[kFirstRegister], first);
    writeU16(&body[kRegisterCount], count);
    return body;
}

// Whether an answer under `from` may answer a request to `to`.
bool fromAddress(uint8_t to, uint8_t from, std::optional<uint8_t> anyAddress)
{
    // The wildcard looks at the address the request went to; a request to another address still
    // needs an exact match.
    return from == to || (anyAddress && to == *anyAddress);
}

// Expects at least kMinReplyLength bytes, which judgeRun ensures, so offsets 0 to 2 can be read
// before the length is checked. The answer is changed only when the frame matches.
bool isAnswer(const std::vector<uint8_t> &request, const uint8_t *p, int length,
              std::optional<uint8_t> anyAddress, Answer &answer)
{
    const uint8_t function = request[kFunction];
    if (!fromAddress(request[kAddress], p[kAddress], anyAddress))
        return false;
    if (p[kFunction] == (function | kExceptionBit)) {
        if (length != kExceptionLength)
            return false;
        answer.kind = AnswerKind::Exception;
        answer.exceptionCode = p[kExceptionCode];
        return true;
    }
    if (p[kFunction] != function)
        return false;
    if (function == static_cast<uint8_t>(ModbusFunction::ReadHoldingRegisters)) {
        // A read of 2 registers must come back with byte count 4 and 3 + 4 + 2 = 9 bytes in all.
        const int bytes = 2 * readU16(&request[kRegisterCount]);
        if (p[kReplyByteCount] != bytes || length != kReplyData + bytes + kCrcLength)
            return false;
    } else if (length != kWriteAckLength ||
               readU16(p + kFirstRegister) != readU16(&request[kFirstRegister]) ||
               readU16(p + kRegisterCount) != readU16(&request[kRegisterCount])) {
        return false;
    }
    answer.kind = AnswerKind::Reply;
    return true;
}
} // namespace

std::vector<uint8_t> readRequest(uint8_t address, int first, int count)
{
    return sealed(header(address, ModbusFunction::ReadHoldingRegisters, first, count));
}

std::vector<uint8_t> writeRequestHeader(uint8_t address, int first, int count)
{
    std::vector<uint8_t> body =
        header(address, ModbusFunction::WriteMultipleRegisters, first, count);
    // The byte count is a single byte on the wire; kMaxWriteRegisters keeps it at 246 or less.
    body.push_back(static_cast<uint8_t>(2 * count));
    return body;
}

std::vector<uint8_t> writeRequest(uint8_t address, int first, const std::vector<uint16_t> &values)
{
    std::vector<uint8_t> body = writeRequestHeader(address, first, static_cast<int>(values.size()));
    for (uint16_t v : values) {
        body.push_back(static_cast<uint8_t>(v >> 8));
        body.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return sealed(body);
}

Answer findAnswer(const std::vector<uint8_t> &request, const uint8_t *run, int count,
                  std::optional<uint8_t> anyAddress)
{
    // A write must be as long as its own byte count says: 2 registers give 7 + 4 + 2 = 13 bytes.
    // The size is tested before that byte is read, and a request that passes is long enough for
    // the offsets isAnswer uses.
    const bool wellFormed =
        (request.size() == kReadRequestLength ||
         (request.size() > kWriteData &&
          request.size() == std::size_t(kWriteData + request[kWriteByteCount] + kCrcLength)));
    if (!wellFormed)
        return {};
    const RunVerdict verdict =
        judgeRun(run, count, request.data(), static_cast<int>(request.size()));
    Answer answer;
    if (!verdict.accepted ||
        !isAnswer(request, run + verdict.offset, verdict.length, anyAddress, answer))
        return {};
    answer.offset = verdict.offset;
    answer.length = verdict.length;
    return answer;
}

int longestAnswerLength(const std::vector<uint8_t> &request)
{
    // A read request cut off before the end of its register count falls through to the fixed
    // length below.
    if (request.size() > kFunction &&
        request[kFunction] == static_cast<uint8_t>(ModbusFunction::ReadHoldingRegisters) &&
        request.size() >= kRegisterCount + 2)
        return kReplyData + 2 * readU16(&request[kRegisterCount]) + kCrcLength;
    return kWriteAckLength;
}

bool couldBecomeAnswer(const std::vector<uint8_t> &request, const uint8_t *run, int count,
                       std::optional<uint8_t> anyAddress)
{
    const int sent = static_cast<int>(request.size());
    // The register count ends at offset 5, so a shorter request cannot be compared.
    if (sent <= kRegisterCount + 1)
        return false;
    if (count <= 0)
        return true;
    // An echo of the request, so far or whole, may stand in front.
    if (count <= sent && std::equal(run, run + count, request.begin()))
        return true;
    // The count is strictly greater here, so at least one byte is left after the echo is skipped
    // and the address can be read.
    if (count > sent && std::equal(request.begin(), request.end(), run)) {
        run += sent;
        count -= sent;
    }
    const uint8_t function = request[kFunction];
    if (!fromAddress(request[kAddress], run[kAddress], anyAddress))
        return false;
    if (count <= kFunction)
        return true;
    // An exception reply is complete at 5 bytes, so only a shorter one is waited for.
    if (run[kFunction] == (function | kExceptionBit))
        return count < kExceptionLength;
    if (run[kFunction] != function)
        return false;
    // The byte count is compared once it has arrived; later bytes cannot mend a wrong one.
    if (function == static_cast<uint8_t>(ModbusFunction::ReadHoldingRegisters) &&
        count > kReplyByteCount && run[kReplyByteCount] != 2 * readU16(&request[kRegisterCount]))
        return false;
    // At full length the wait ends whether or not the CRC is right; findAnswer decides that.
    return count < longestAnswerLength(request);
}

std::vector<uint16_t> replyRegisters(const uint8_t *reply, int length)
{
    std::vector<uint16_t> values;
    // Stops short of the CRC: for a 9-byte reply i takes the values 3 and 5, giving two registers.
    for (int i = kReplyData; i + 1 < length - kCrcLength; i += 2)
        values.push_back(static_cast<uint16_t>(readU16(reply + i)));
    return values;
}
