#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Where the answers stand in a run of received bytes that ended in silence,
// as findAnswers (src/rtu/answer_finder.h) finds them with nothing owed:
// answers one after another from the front, each by its own length and CRC,
// passing over the echo of a request written lately; the bytes behind the
// last answer that form none are dropped.
struct RunSplit {
    struct Answer {
        int offset = 0; // within the run
        int length = 0; // CRC included
    };
    std::vector<Answer> answers;
    int echo = 0;    // bytes of the echo of the request in front
    int dropped = 0; // bytes at the end that form no answer (0 when nothing was taken)
};

// `lastSent`: the request just written; `echoes`: the requests written
// lately. The echo of either may stand in front of an answer.
RunSplit splitRun(const uint8_t *run, int count, const uint8_t *lastSent, int lastSentLength,
                  const std::vector<QByteArray> &echoes = {});

struct Asked;
// What splitRun asks the answer finder, filled in place so that a question
// kept from poll to poll reuses its room.
void askAboutRun(Asked &asked, const uint8_t *lastSent, int lastSentLength,
                 const std::vector<QByteArray> &echoes);
RunSplit splitRun(const Asked &asked, const uint8_t *run, int count);
