/*
 * Turns SIGINT, SIGTERM and SIGHUP into a normal end of the event loop: the handler writes one
 * byte to a pipe, and a notifier on its read end calls exit(0) from within the loop.
 */
#include "quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

// Only a write is safe in a signal handler: the event loop reads the pipe.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}
} // namespace

void quitOnSignal(QCoreApplication &app)
{
    if (::pipe(g_signalPipe) != 0) {
        std::fprintf(stderr, "encoder-sim: pipe failed\n");
        std::exit(2);
    }
    auto *quitter = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(quitter, &QSocketNotifier::activated, &app, [] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::exit(0);
    });
    // Installed last, because onSignal() needs the pipe to be open.
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, onSignal);
}
