#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Where the answers stand in a run of received bytes that ended in silence.
// A run with a valid CRC over all of it is one answer, behind the echo of
// the last request if it starts with that. Otherwise answers that follow one
// another with no silence between them are taken one by one from the front,
// each as long as its own header says and sealed by its own CRC; the first
// bytes that form no answer end the search, and they and all after them are
// dropped. On a line that echoes, a request written while an earlier answer
// was still coming in has its echo between the answers: such an echo, when
// an answer follows it, is passed over.
struct RunSplit {
    struct Answer {
        int offset = 0; // within the run
        int length = 0; // CRC included
    };
    std::vector<Answer> answers;
    int echo = 0;    // bytes of the echo of the request in front
    int dropped = 0; // bytes at the end that form no answer (0 when nothing was taken)
};

// `echoes`: the requests written lately, whose echo may stand in front of an answer.
RunSplit splitRun(const uint8_t *run, int count, const uint8_t *lastSent, int lastSentLength,
                  const std::vector<QByteArray> &echoes = {});

// How long the answer at `frame` says it is, CRC included, from its function
// code and, for a read, its byte count; 0 when `available` bytes do not tell.
int answerLength(const uint8_t *frame, int available);
