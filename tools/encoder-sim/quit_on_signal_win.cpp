#include "quit_on_signal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {
// Called on a thread of its own: the quit is posted to the event loop.
BOOL WINAPI onConsoleEvent(DWORD)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                              Qt::QueuedConnection);
    return TRUE;
}
} // namespace

void quitOnSignal(QCoreApplication &)
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
