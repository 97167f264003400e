/*
 * Splits a run of received bytes into answers by putting a question to findAnswers() and
 * translating what it returns. askAboutRun() fills the question; one splitRun() builds it for a
 * single use, the other takes one its caller keeps.
 */
#include "run_split.h"

#include "answer_finder.h"
#include "module1.h"

void askAboutRun(Asked &asked, const uint8_t *lastSent, int lastSentLength,
                 const std::vector<QByteArray> &echoes)
{
    // The window tells its answers apart by themselves: nothing is owed.
    asked.owed.clear();
    asked.anyAddress.reset();
    asked.previous.clear();
    asked.maxLength = Module1::kRxBufferSize;
    const std::size_t count = (lastSentLength > 0 ? 1 : 0) + echoes.size();
    // Sized once, then each entry is overwritten in place, the last request first when there is
    // one.
    asked.echoes.resize(count);
    std::size_t i = 0;
    if (lastSentLength > 0)
        asked.echoes[i++].assign(lastSent, lastSent + lastSentLength);
    for (const QByteArray &echo : echoes) {
        const auto *p = reinterpret_cast<const uint8_t *>(echo.constData());
        asked.echoes[i++].assign(p, p + echo.size());
    }
}

RunSplit splitRun(const uint8_t *run, int count, const uint8_t *lastSent, int lastSentLength,
                  const std::vector<QByteArray> &echoes)
{
    Asked asked;
    askAboutRun(asked, lastSent, lastSentLength, echoes);
    return splitRun(asked, run, count);
}

RunSplit splitRun(const Asked &asked, const uint8_t *run, int count)
{
    const FoundAnswers found = findAnswers(asked, run, count);
    RunSplit split;
    for (const FoundAnswer &a : found.answers)
        split.answers.push_back({a.offset, a.length});
    // Without an answer, echo and dropped stay 0, so an empty answers list is the only sign of it.
    // A run of 20 bytes whose answers end at 15 has 5 dropped.
    if (!split.answers.empty()) {
        split.echo = found.echo;
        split.dropped = count - found.end;
    }
    return split;
}
