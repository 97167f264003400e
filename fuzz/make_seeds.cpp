// Writes the seed corpus: one script per kind of valid reply, each sent in
// the state that expects it, plus an echoed reply, an over-long run, and the
// timeout's box held up while the device goes or the configuration comes.
// Usage: make_seeds DIR

#include "fuzz_script.h"
#include "poll_state.h"
#include "replies.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {
// Flag bits of a script's second byte, with the values fuzz_window.cpp tests; they are ORed
// together, so each must stay a separate bit.
constexpr uint8_t kLoad = 1;
constexpr uint8_t kOpen = 2;
constexpr uint8_t kBoxesHold = 4;

// Starts a script with its two header bytes. The targets take a state below 0x80 modulo 10, so
// only 0 to 9 arrive unchanged.
QByteArray script(uint8_t state, uint8_t flags)
{
    return QByteArray().append(char(state)).append(char(flags));
}

// A received run in receive events of at most 255 bytes, then its end.
QByteArray receiveRun(const QByteArray &run)
{
    QByteArray out;
    // OpReceive carries its length in one byte, so a longer run is cut: 300 bytes become events of
    // 255 and 45. An empty run yields no event, only the closing OpTimer1.
    for (qsizetype at = 0; at < run.size(); at += 255) {
        const QByteArray piece = run.mid(at, 255);
        out.append(char(OpReceive)).append(char(piece.size())).append(piece);
    }
    return out.append(char(OpTimer1));
}

QByteArray configRegisters()
{
    // Registers are two bytes each, high byte first, so 42 bytes make 21 registers; bytes 14 and
    // 15 hold 0x0E10 = 3600.
    QByteArray regs(42, '\0');
    regs[7] = 3;           // protocol code
    regs[14] = char(0x0E); // resolution 3600, high byte
    regs[15] = char(0x10);
    return regs;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QByteArray readPosition =
        replies::bytes({0x00, 0x03, 0x00, 0x15, 0x00, 0x02, 0xD4, 0x1E});
    // In the two timeout_box seeds the byte after OpTimer3 is read by the message box as the
    // number of ops to run while it is up. It must match what follows: 3 covers OpTimer2 plus the
    // OpReceive and OpTimer1 that receiveRun() makes of a reply this short. In echoed_position the
    // OpTimer2 comes first so that the request has been sent before its echo arrives.
    const struct {
        const char *name;
        QByteArray bytes;
    } seeds[] = {
        {"position", script(StatePoll, kOpen | kLoad) + receiveRun(replies::position(12345))},
        {"config",
         script(StateConnectLoad, kOpen | kLoad) + receiveRun(replies::config(configRegisters()))},
        {"check",
         script(StateConnectCheck, kOpen | kLoad) + receiveRun(replies::check({0, 1, 0, 0, 0, 0}))},
        {"version", script(StateVersionRequest, kOpen | kLoad) + receiveRun(replies::version(21))},
        {"write_ack", script(StatePoll, kOpen) + QByteArray(1, char(OpCommand3)) +
                          QByteArray(1, char(OpTimer2)) + receiveRun(replies::writeAck(0, 19))},
        {"exception", script(StateReadCheck, kOpen | kLoad) + receiveRun(replies::exception())},
        {"echoed_position", script(StatePoll, kOpen) + QByteArray(1, char(OpTimer2)) +
                                receiveRun(readPosition + replies::position(7))},
        {"overlong_run", script(StatePoll, kOpen) + receiveRun(QByteArray(100, char(0x55)))},
        {"timeout_box_unplug", script(StateConnectLoad, kOpen | kLoad | kBoxesHold) +
                                   QByteArray(1, char(OpTimer3)) + QByteArray(1, char(2)) +
                                   QByteArray(1, char(OpLoseDevice)) +
                                   QByteArray(1, char(OpTimer2)) + QByteArray(1, char(0))},
        {"config_behind_timeout_box", script(StateConnectLoad, kOpen | kLoad | kBoxesHold) +
                                          QByteArray(1, char(OpTimer3)) + QByteArray(1, char(3)) +
                                          QByteArray(1, char(OpTimer2)) +
                                          receiveRun(replies::config(configRegisters()))},
    };
    for (const auto &seed : seeds) {
        QFile file(dir.filePath(QString::fromLatin1(seed.name)));
        // The folder must already exist, since opening a file does not create it. A short write
        // counts as failure too, and seeds written before it stay.
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
