/*
 * Builds read and write requests as byte vectors and recognises their answers. Both kinds of
 * request start from the same six header bytes and get their CRC last, after any data. Recognition
 * is left to findAnswers: findAnswer and couldBecomeAnswer both hand it the request as the only
 * one owed, the first to judge a run as a whole, the second to tell whether waiting for more bytes
 * makes sense.
 */
#include "request.h"

#include "answer_finder.h"
#include "frame.h"
#include "reply.h"

namespace {
// Offsets in a request, and in a write acknowledgement, which echoes them.
enum RequestOffset { kAddress = 0, kFunction = 1, kFirstRegister = 2, kRegisterCount = 4 };
enum Length { kCrcLength = 2, kWriteAckLength = 8 };

std::vector<uint8_t> sealed(std::vector<uint8_t> body)
{
    // Taken before the resize: sealFrame gets the length without the two CRC bytes.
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

// `request` owed, and its echo possible.
Asked askedOnly(const std::vector<uint8_t> &request, std::optional<uint8_t> anyAddress)
{
    Asked asked;
    asked.owed = {request};
    asked.echoes = {request};
    asked.anyAddress = anyAddress;
    return asked;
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
    // Two bytes per register, held in one byte: 123 registers give 246, but 128 would wrap to 0.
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
    const FoundAnswers found = findAnswers(askedOnly(request, anyAddress), run, count);
    // Owner 0 is the sole entry of `owed`. Several answers, or a result that ends short of
    // `count`, give the default Answer, whose kind is None.
    if (found.answers.size() != 1 || found.answers.front().owner != 0 || found.end != count)
        return {};
    const FoundAnswer &a = found.answers.front();
    return {a.kind, a.offset, a.length, a.exceptionCode};
}

int longestAnswerLength(const std::vector<uint8_t> &request)
{
    // The count is read only when both its bytes are there. A read of 10 registers gives 3 + 20 +
    // 2 = 25; any other request, or one cut short, gets the 8 of a write.
    if (request.size() > kFunction &&
        request[kFunction] == static_cast<uint8_t>(ModbusFunction::ReadHoldingRegisters) &&
        request.size() >= kRegisterCount + 2)
        return kReplyData + 2 * readU16(&request[kRegisterCount]) + kCrcLength;
    return kWriteAckLength;
}

bool couldBecomeAnswer(const std::vector<uint8_t> &request, const uint8_t *run, int count,
                       std::optional<uint8_t> anyAddress)
{
    if (count <= 0)
        return true;
    const FoundAnswers found = findAnswers(askedOnly(request, anyAddress), run, count);
    // A run that already holds a complete answer gives false too.
    return found.answers.empty() && found.missing > 0;
}

std::vector<uint16_t> replyRegisters(const uint8_t *reply, int length)
{
    std::vector<uint16_t> values;
    // Whole pairs only, stopping before the CRC: for length 9, i is 3 and then 5, so two
    // registers.
    for (int i = kReplyData; i + 1 < length - kCrcLength; i += 2)
        values.push_back(static_cast<uint16_t>(readU16(reply + i)));
    return values;
}
