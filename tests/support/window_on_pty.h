#pragma once

// The real window on the real serial layer, talking over a pseudo-terminal to
// the virtual encoder, both on the test's event loop. Message boxes are
// recorded instead of shown; the encoder's trace is printed when a test fails.

#include "encodersim.h"
#include "form1.h"
#include "module1.h"
#include "selector.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

struct WindowOnPty {
    EncoderSim sim;
    Form1 w;
    QStringList messages; // the text of every box, in order
    QStringList traceLines;

    WindowOnPty()
    {
        w.setMessageBox([this](const QString &text, const QString &) { messages << text; });
        // E2E_TRACE=1 shows the line as the encoder sees it.
        const bool echo = qEnvironmentVariableIntValue("E2E_TRACE") == 1;
        sim.setTrace([this, echo](const QString &line) {
            traceLines << line;
            if (echo)
                std::fprintf(stderr, "%s\n", qPrintable(line));
        });
    }

    ~WindowOnPty()
    {
        if (QTest::currentTestFailed()) {
            std::fprintf(stderr, "--- the encoder's trace ---\n");
            for (const QString &line : traceLines)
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
        w.show();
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

    QStringList requestNames() const
    {
        QStringList names;
        for (const SimFrame &f : sim.received())
            names << requestName(f.bytes);
        return names;
    }

    int count(const QString &name) const { return int(requestNames().count(name)); }
};
