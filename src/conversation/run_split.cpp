#include "run_split.h"

#include "answer_finder.h"
#include "module1.h"

namespace {
std::vector<uint8_t> bytesOf(const uint8_t *p, int n)
{
    return n > 0 ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}
} // namespace

RunSplit splitRun(const uint8_t *run, int count, const uint8_t *lastSent, int lastSentLength,
                  const std::vector<QByteArray> &echoes)
{
    // The window tells its answers apart by themselves: nothing is owed.
    Asked asked;
    asked.maxLength = Module1::kRxBufferSize;
    if (lastSentLength > 0)
        asked.echoes.push_back(bytesOf(lastSent, lastSentLength));
    for (const QByteArray &echo : echoes)
        asked.echoes.push_back(
            bytesOf(reinterpret_cast<const uint8_t *>(echo.constData()), int(echo.size())));
    const FoundAnswers found = findAnswers(asked, run, count);
    RunSplit split;
    for (const FoundAnswer &a : found.answers)
        split.answers.push_back({a.offset, a.length});
    if (!split.answers.empty()) {
        split.echo = found.echo;
        split.dropped = count - found.end;
    }
    return split;
}
