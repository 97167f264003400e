/*
 * Writes UTF-8 to a Windows console as UTF-16, so the console's code page plays no part.
 * consoleDevice hands out the device only when the stream's handle answers GetConsoleMode, which
 * files and pipes do not; each write is then decoded and passed to WriteConsoleW.
 */
#include "console_output.h"

#include <QIODevice>
#include <QStringDecoder>

#include <windows.h>

#include <io.h>

#include <algorithm>

namespace {
class ConsoleDevice : public QIODevice {
public:
    ConsoleDevice(HANDLE console, QObject *parent) : QIODevice(parent), m_console(console)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        // The decoder keeps a character cut between two writes for the next.
        const QString text = m_decoder.decode(QByteArrayView(data, size));
        const auto *next = reinterpret_cast<const wchar_t *>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const auto piece = DWORD(std::min<qsizetype>(left, 8192));
            // A call that takes nothing counts as a failure too, or the loop would never end.
            if (!WriteConsoleW(m_console, next, piece, &written, nullptr) || written == 0)
                return -1;
            next += written;
            left -= written;
        }
        // Counts the bytes given, not the UTF-16 units written; a character cut at the end counts
        // as taken.
        return size;
    }

private:
    HANDLE m_console;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
} // namespace

QIODevice *consoleDevice(FILE *stream, QObject *parent)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return new ConsoleDevice(handle, parent);
}
