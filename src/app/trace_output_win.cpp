#include "trace_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <windows.h>

#include <cstring>

namespace {

QtMessageHandler g_next = nullptr;
HANDLE g_stderr = nullptr;
bool g_console = false; // g_stderr is a console, not a file or a pipe
QFile *g_file = nullptr;

bool usable(HANDLE h)
{
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void write(const QString &text)
{
    if (g_stderr && g_console) {
        // A console reads bytes in its own code page; characters it shows as they are.
        DWORD n = 0;
        WriteConsoleW(g_stderr, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()),
                      &n, nullptr);
        return;
    }
    const QByteArray line = text.toUtf8();
    if (g_stderr) {
        DWORD n = 0;
        WriteFile(g_stderr, line.constData(), DWORD(line.size()), &n, nullptr);
        return;
    }
    if (!g_file) {
        g_file = new QFile(lineTraceFile());
        QDir().mkpath(QFileInfo(*g_file).absolutePath());
        if (!g_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return;
    }
    if (g_file->isOpen())
        g_file->write(line);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    for (const char *traced : {"encoder.line", "encoder.window"}) {
        if (context.category && std::strcmp(context.category, traced) == 0) {
            // The same line as on Unix, where Qt's default pattern prefixes the category.
            write(QLatin1String(traced) + QLatin1String(": ") + message + QLatin1Char('\n'));
            return;
        }
    }
    g_next(type, context, message);
}

} // namespace

// %LOCALAPPDATA%\encoder-config\line-trace.txt, as the manuals say, whatever
// organization name the program gives itself (Qt puts that in
// AppLocalDataLocation too).
QString lineTraceFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/encoder-config/line-trace.txt");
}

void routeLineTrace()
{
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    // Started from a console (cmd, PowerShell): write there, as a console program would.
    if (!usable(h) && AttachConsole(ATTACH_PARENT_PROCESS))
        h = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (usable(h)) {
        g_stderr = h;
        DWORD mode = 0;
        g_console = GetConsoleMode(h, &mode) != 0;
    }
    g_next = qInstallMessageHandler(handler);
}
