#pragma once

// The window and the virtual encoder over the line of a table's row
// (lineRows()): the encoder's own device, or the same behind ser2net over
// RFC 2217, which sets each line setting on the box.

#include "ser2net_server.h"
#include "window_on_pty.h"

#include <QTest>

// The column "remote" and its two rows.
inline void lineRows()
{
    QTest::addColumn<bool>("remote");
    QTest::newRow("local line") << false;
    QTest::newRow("RFC 2217 through ser2net") << true;
}

// The row's column as `remote`; a remote row without ser2net is skipped, or
// failed where the test command needs it (REQUIRE_SER2NET).
#define FETCH_LINE_ROW(remote)                                                                     \
    QFETCH(bool, remote);                                                                          \
    if (remote)                                                                                    \
    REQUIRE_SER2NET()

// The window on a pty, and ser2net in front of the encoder's device on the
// remote row (ended before the encoder).
struct WindowOnLine : WindowOnPty {
    Ser2NetServer server;
    QString port; // the row's line, once started

    // Starts the window (port closed), then ser2net on the remote row. False,
    // with why, when either cannot start.
    bool startOn(bool remote, QString *why)
    {
        if (!start()) {
            *why = QStringLiteral("no pseudo-terminal for the encoder");
            return false;
        }
        port = sim.slavePath();
        if (!remote)
            return true;
        if (!server.start(sim.slavePath(), Ser2NetServer::Kind::Rfc2217, why))
            return false;
        port = server.url();
        return true;
    }
};
