#pragma once

// A window on the in-memory serial control, with message boxes recorded
// instead of shown. Handlers are called directly; no timer is waited for.

#include "form1.h"
#include "memoryserialcomm.h"
#include "replies.h"
#include "selector.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace rig {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The four fixed read frames as they go on the wire.
inline QByteArray readPosition()
{
    return hex("0003001500 02d41e");
}
inline QByteArray readConfig()
{
    return hex("0003000000 1585d4");
}
inline QByteArray readCheck()
{
    return hex("0003001700 03b41e");
}
inline QByteArray readVersion()
{
    return hex("0003001b00 01f5dc");
}

// An encoder's configuration, as register values.
struct EncoderConfig {
    int address = 1;
    int baud = 5;     // "115200"
    int parity = 0;   // "无校验"
    int protocol = 3; // "主动"
    int turns = 1;    // "多圈"
    int mode = 0;     // "往复"
    int direction = 0;
    int resolution = 3600;
    int gear = 0;
    int currentHigh = 3276;
    int currentLow = 0;
    uint32_t cycle = 4096;
    uint32_t reciprocation = 4096;
    uint32_t upper = 4096;
    uint32_t lower = 0;
    uint32_t preset = 0;

    // Registers 0x00-0x14, high byte first: the 42 data bytes of the reply.
    QByteArray registers() const
    {
        QByteArray r;
        const auto u16 = [&r](int v) { r.append(char(v >> 8)).append(char(v & 0xFF)); };
        const auto u32 = [&u16](uint32_t v) {
            u16(int(v >> 16));
            u16(int(v & 0xFFFF));
        };
        u16(address);
        u16(baud);
        u16(parity);
        u16(protocol);
        u16(turns);
        u16(mode);
        u16(direction);
        u16(resolution);
        u16(gear);
        u16(currentHigh);
        u16(currentLow);
        u32(cycle);
        u32(reciprocation);
        u32(upper);
        u32(lower);
        u32(preset);
        return r;
    }
    QByteArray reply() const { return replies::config(registers()); }
};

// Sets a reply's byte at `position` (counted from the address byte) and
// seals it again.
inline QByteArray withByte(QByteArray reply, int position, int value)
{
    reply.chop(2);
    reply[position] = char(value);
    return replies::seal(reply);
}

struct Window {
    MemorySerialComm *comm;
    Form1 w;
    QStringList texts;
    QStringList informative;
    std::function<void()> duringMessage; // runs while a box would be open
    QStringList questions, questionDetails; // asked before a save that cuts the line
    bool answer = true;                     // how each question is answered
    std::function<void()> duringQuestion;   // runs while a question would be open

    explicit Window(const QStringList &devices = {QStringLiteral("COM3")},
                    const QStringList &busy = {})
        : Window(new MemorySerialComm, devices, busy)
    {
    }

    // Takes ownership of `serial`, which may be a test's own subclass.
    Window(MemorySerialComm *serial, const QStringList &devices, const QStringList &busy = {})
        : comm(serial), w(std::unique_ptr<SerialComm>(serial))
    {
        for (const QString &d : devices)
            comm->addDevice(d);
        for (const QString &d : busy)
            comm->setBusy(d);
        w.setMessageBox([this](const QString &text, const QString &info) {
            texts << text;
            informative << info;
            if (duringMessage)
                duringMessage();
        });
        w.setQuestion([this](const QString &text, const QString &info, const QString &) {
            questions << text;
            questionDetails << info;
            if (duringQuestion)
                duringQuestion();
            return answer;
        });
        w.Form_Load();
    }

    Module1 &m() { return w.module(); }

    // Opens the port named in Combo1 and forgets what the probe did.
    void open()
    {
        w.Command1_Click();
        comm->clearSent();
    }

    // Bytes from the line, then the end-of-reply silence.
    void feed(const QByteArray &bytes)
    {
        comm->receive(bytes);
        w.Timer1_Timer();
    }

    // The frames sent by one scheduler tick.
    QList<QByteArray> tick()
    {
        comm->clearSent();
        w.Timer2_Timer();
        return comm->sent();
    }

    // Ticks through the wait for an answer that has not come, one tick short
    // of its end; true when none of them sent anything.
    bool waitForAnswer()
    {
        for (int i = 1; i < Session::kAnswerWaitTicks; ++i)
            if (!tick().isEmpty())
                return false;
        return true;
    }

    QList<QPushButton *> commands() const
    {
        return {w.Command2, w.Command3, w.Command4, w.Command5};
    }
    bool commandsEnabled() const
    {
        for (QPushButton *b : commands())
            if (!b->isEnabled())
                return false;
        return true;
    }
    bool commandsDisabled() const
    {
        for (QPushButton *b : commands())
            if (b->isEnabled())
                return false;
        return true;
    }

    // Open, configuration, check, position, version: the connected window.
    void connectWith(const EncoderConfig &config = {})
    {
        open();
        tick();
        feed(config.reply());
        feed(replies::check({0, 0, 0, 0, 0, 1}));
        tick();
        feed(replies::position(0));
        tick();
        feed(replies::version(22));
        comm->clearSent();
    }
};

// Waits, without handling events, until `timer` has run for a while, so that
// a restart shows as a jump of remainingTime().
inline int letRun(QTimer *timer, int below)
{
    QElapsedTimer clock;
    clock.start();
    while (timer->remainingTime() >= below && clock.elapsed() < 10000) {
    }
    return timer->remainingTime();
}

} // namespace rig
