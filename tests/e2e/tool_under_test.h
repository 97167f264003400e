#pragma once

// The real window on the real serial layer, talking over a pseudo-terminal to
// the virtual encoder, both on the test's event loop.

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

#include <cstdio>

// Which of the tool's requests a frame is.
inline QString requestName(const QByteArray &frame)
{
    Module1 m;
    m.buildFrames();
    const auto is = [&frame](const auto &array, int prefix) {
        return frame.size() == qsizetype(array.size()) &&
               frame.left(prefix) ==
                   QByteArray(reinterpret_cast<const char *>(array.data()), prefix);
    };
    if (is(m.FrameReadConfig, 8))
        return QStringLiteral("config");
    if (is(m.FrameReadCheck, 8))
        return QStringLiteral("check");
    if (is(m.FrameReadPosition, 8))
        return QStringLiteral("position");
    if (is(m.FrameReadVersion, 8))
        return QStringLiteral("version");
    if (is(m.FrameWriteConfig, 7))
        return QStringLiteral("save");
    if (is(m.FramePreset, 7))
        return QStringLiteral("preset");
    return QStringLiteral("other:") + QString::fromLatin1(frame.toHex(' '));
}

struct ToolUnderTest {
    EncoderSim sim;
    Form1 w;
    QStringList messages;
    QStringList traceLines;

    ToolUnderTest()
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

    ~ToolUnderTest()
    {
        if (QTest::currentTestFailed()) {
            std::fprintf(stderr, "--- the encoder's trace ---\n");
            for (const QString &line : traceLines)
                std::fprintf(stderr, "%s\n", qPrintable(line));
        }
    }

    // Starts the window and opens the encoder's device by its path.
    bool open()
    {
        QString error;
        if (!sim.open(&error)) {
            qWarning("no pseudo-terminal: %s", qPrintable(error));
            return false;
        }
        w.Form_Load();
        w.show();
        w.Combo1->setEditText(sim.slavePath());
        w.Command1->click();
        return w.Command1->text() == QStringLiteral("关闭串口");
    }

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
