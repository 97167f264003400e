#pragma once

// The real window on the real serial layer, talking over a pseudo-terminal to
// the virtual encoder, both on the test's event loop. Message boxes are
// recorded instead of shown; the window's line trace and the encoder's are
// kept and printed when a test fails.

#include "encodersim.h"
#include "form1.h"
#include "mainwindow.h"
#include "line_trace.h"
#include "module1.h"
#include "selector.h"

#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

#include <cstddef>
#include <cstdio>

// Which of the tool's requests a frame is.
inline QString requestName(const QByteArray &frame)
{
    Module1 m;
    m.buildFrames();
    const struct {
        const uint8_t *bytes;
        std::size_t size;
        int fixed; // leading bytes that never change
        const char *name;
    } kinds[] = {
        {m.FrameReadConfig.data(), m.FrameReadConfig.size(), 8, "config"},
        {m.FrameReadCheck.data(), m.FrameReadCheck.size(), 8, "check"},
        {m.FrameReadPosition.data(), m.FrameReadPosition.size(), 8, "position"},
        {m.FrameReadVersion.data(), m.FrameReadVersion.size(), 8, "version"},
        {m.FrameWriteConfig.data(), m.FrameWriteConfig.size(), 7, "save"},
        {m.FramePreset.data(), m.FramePreset.size(), 7, "preset"},
    };
    for (const auto &k : kinds)
        if (frame.size() == qsizetype(k.size) &&
            frame.left(k.fixed) == QByteArray(reinterpret_cast<const char *>(k.bytes), k.fixed))
            return QString::fromLatin1(k.name);
    return QStringLiteral("other:") + QString::fromLatin1(frame.toHex(' '));
}

// One line of a line trace taken apart; bytes is empty when it is none.
struct TraceLine {
    QString direction;
    QByteArray bytes;
    QString note;
};

inline TraceLine parseTraceLine(const QString &line)
{
    static const QRegularExpression form(
        QStringLiteral("^ *\\d+ ms  (rx|tx)  ([0-9A-F]{2}(?: [0-9A-F]{2})*)(?:  \\((.*)\\))?$"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return {};
    return {m.captured(1), QByteArray::fromHex(m.captured(2).toLatin1()), m.captured(3)};
}

struct WindowOnPty {
    EncoderSim sim;
    MainWindow window; // the program's window: the menus above the form
    Form1 &w = window.form();
    QStringList messages;    // the text of every box, in order
    QStringList details;     // the informative text of every box, in the same order
    QStringList traceLines;  // the encoder's trace
    QStringList windowTrace; // the window's, from its "encoder.line" category
    int windowRunsDropped = 0; // runs the window's trace says it dropped, ever
    QStringList questions;   // the text of every question asked before a step
    QStringList questionDetails; // their informative texts
    bool answer = true;      // how each question is answered

    WindowOnPty()
    {
        w.setMessageBox([this](const QString &text, const QString &informative) {
            messages << text;
            details << informative;
        });
        w.setQuestion([this](const QString &text, const QString &info, const QString &) {
            questions << text;
            questionDetails << info;
            return answer;
        });
        // E2E_TRACE=1 shows both traces as they are written.
        const bool echo = qEnvironmentVariableIntValue("E2E_TRACE") == 1;
        sim.setTrace([this, echo](const QString &line) {
            traceLines << line;
            if (echo)
                std::fprintf(stderr, "encoder: %s\n", qPrintable(line));
        });
        s_current = this;
        s_echo = echo;
        s_previous = qInstallMessageHandler(&WindowOnPty::onMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("encoder.line.debug=true"));
    }

    ~WindowOnPty()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
        if (QTest::currentTestFailed()) {
            // A box closes the port: without it a failure looks like silence.
            std::fprintf(stderr, "--- the window's boxes ---\n");
            for (qsizetype i = 0; i < messages.size(); ++i)
                std::fprintf(stderr, "%s: %s\n", qPrintable(messages.at(i)),
                             qPrintable(details.at(i)));
            std::fprintf(stderr, "--- the encoder's trace ---\n");
            for (const QString &line : traceLines)
                std::fprintf(stderr, "%s\n", qPrintable(line));
            std::fprintf(stderr, "--- the window's trace (last %d lines) ---\n",
                         int(windowTrace.size()));
            for (const QString &line : windowTrace)
                std::fprintf(stderr, "%s\n", qPrintable(line));
        }
    }

    WindowOnPty(const WindowOnPty &) = delete;
    WindowOnPty &operator=(const WindowOnPty &) = delete;

    // Gives the encoder a pseudo-terminal and starts the window, port closed.
    bool start()
    {
        QString error;
        if (!sim.open(&error)) {
            qWarning("no pseudo-terminal: %s", qPrintable(error));
            return false;
        }
        w.Form_Load();
        window.show();
        return true;
    }

    // Types `path` as the port and presses "打开串口"; true when it opened.
    bool openPort(const QString &path)
    {
        w.Combo1->setEditText(path);
        w.Command1->click();
        return w.MSComm1->portOpen() && w.Command1->text() == QStringLiteral("关闭串口");
    }

    // Starts the window and opens the encoder's device by its path.
    bool open() { return start() && openPort(sim.slavePath()); }

    // The same against an encoder with these faults, its position moving.
    bool open(const SimFaults &faults, int stepPerSecond = 1000)
    {
        sim.setFaults(faults);
        sim.setStepPerSecond(stepPerSecond);
        return open();
    }

    bool connected() const
    {
        return w.Command2->isEnabled() && w.Command3->isEnabled() && w.Command4->isEnabled() &&
               w.Label20->text().startsWith(QStringLiteral("Ver"));
    }

    // Waits on the event loop until the window has connected: the buttons on,
    // the position and the version shown. False when it has not within `ms`.
    bool waitConnected(int ms = kConnectWait)
    {
        return QTest::qWaitFor([this] { return connected(); }, ms);
    }

    // Starts the window, opens the encoder's device and waits until connected.
    bool openConnected() { return open() && waitConnected(); }
    bool openConnected(const SimFaults &faults) { return open(faults) && waitConnected(); }

    QStringList requestNames() const
    {
        QStringList names;
        for (const SimFrame &f : sim.received())
            names << requestName(f.bytes);
        return names;
    }

    int count(const QString &name) const { return int(requestNames().count(name)); }

    // What the encoder answers to `request` as its registers stand, without
    // asking it (which would count as a request).
    QByteArray replyTo(const QByteArray &request) const
    {
        EncoderSim probe;
        probe.setRegisters(sim.registers());
        return probe.reply(request);
    }

    // True when the window took exactly `reply`, as one run, for a reply.
    bool windowAccepted(const QByteArray &reply) const
    {
        for (const QString &line : windowTrace) {
            const TraceLine l = parseTraceLine(line);
            if (l.direction == QLatin1String("rx") && l.bytes == reply &&
                l.note.startsWith(QLatin1String("accepted")))
                return true;
        }
        return false;
    }

    // A run that holds `reply` was taken whole, alone or with answers around it.
    bool windowTookAnswer(const QByteArray &reply) const
    {
        for (const QString &line : windowTrace) {
            const TraceLine l = parseTraceLine(line);
            if (l.direction == QLatin1String("rx") && l.bytes.contains(reply) &&
                l.note.startsWith(QLatin1String("accepted")) &&
                !l.note.contains(QLatin1String("dropped")))
                return true;
        }
        return false;
    }

    // Generous: a connect takes well under a second, a loaded machine can stall.
    static constexpr int kConnectWait = 20000;

private:
    // Enough to see what went wrong, bounded so a flood cannot grow it.
    static constexpr int kWindowTraceKept = 400;

    static void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_current && qstrcmp(context.category, lcEncoderLine().categoryName()) == 0) {
            s_current->windowTrace << text;
            if (text.contains(QLatin1String("  rx  ")) && text.contains(QLatin1String("dropped")))
                ++s_current->windowRunsDropped;
            if (s_current->windowTrace.size() > kWindowTraceKept)
                s_current->windowTrace.removeFirst();
            if (s_echo)
                std::fprintf(stderr, "window:  %s\n", qPrintable(text));
            return;
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline WindowOnPty *s_current = nullptr;
    static inline bool s_echo = false;
    static inline QtMessageHandler s_previous = nullptr;
};
