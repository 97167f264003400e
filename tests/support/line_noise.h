#pragma once

// Random bytes for a hostile line, shaped as the noise tests and the
// benchmark put them on it. One seed gives one sequence, so a run repeats.

#include <QByteArray>
#include <QRandomGenerator>

class LineNoise {
public:
    explicit LineNoise(quint32 seed) : m_random(seed) {}

    // What goes on the line at `now` ms, `intoPhase` ms into `phase`:
    // 0 continuous (`due` bytes), 1 the same in bursts of 300 ms in every
    // 500 ms, 2 bursts of 1 to 40 bytes at random gaps of 10 to 120 ms.
    QByteArray next(int phase, qint64 now, qint64 intoPhase, int due)
    {
        int count = due;
        if (phase == 1 && intoPhase % 500 >= 300)
            return {};
        if (phase == 2) {
            if (now < m_quietUntil)
                return {};
            count = int(m_random.bounded(1, 41));
            m_quietUntil = now + m_random.bounded(10, 120);
        }
        return bytes(count);
    }

    QByteArray bytes(int count)
    {
        QByteArray out(count, '\0');
        for (char &b : out)
            b = char(m_random.bounded(256));
        return out;
    }

private:
    QRandomGenerator m_random;
    qint64 m_quietUntil = 0;
};
