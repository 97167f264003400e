/*
 * Carries file names between raw bytes and QString without loss and opens files by those bytes.
 * argumentText() escapes each byte that is not part of valid UTF-8, and argumentBytes() reverses
 * this just before a system call. Both depend on the same escape range, so a change to one needs
 * the matching change in the other.
 */
#include "file_name.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char16_t kEscapeBase = 0xDC00; // + a byte of 0x80 to 0xFF

// The length of the valid UTF-8 sequence at `p` (of `left` bytes), 0 when none starts there.
int utf8Length(const unsigned char *p, qsizetype left)
{
    const unsigned char c = p[0];
    int n = 0;
    // The smallest code point that needs n bytes; C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    char32_t min = 0;
    char32_t cp = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        n = 2, min = 0x80, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 3, min = 0x800, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 4, min = 0x10000, cp = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the word is not valid, and the caller then escapes its
    // bytes one at a time.
    if (left < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are no UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// A low surrogate behind a high one is half of a real character and no escape: U+10080 is stored
// as D800 DC80.
bool isEscape(const QString &text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF &&
           (i == 0 || !text.at(i - 1).isHighSurrogate());
}
} // namespace

QString argumentText(const QByteArray &word)
{
    QString out;
    const auto *p = reinterpret_cast<const unsigned char *>(word.constData());
    qsizetype i = 0;
    while (i < word.size()) {
        qsizetype run = i;
        while (run < word.size()) {
            const int n = utf8Length(p + run, word.size() - run);
            if (n == 0)
                break;
            run += n;
        }
        out += QString::fromUtf8(word.constData() + i, run - i);
        // Only one byte is escaped before the check for UTF-8 starts again. It is at least 0x80,
        // as smaller bytes are valid by themselves, so FF becomes U+DCFF.
        if (run < word.size())
            out += QChar(char16_t(kEscapeBase + p[run++]));
        i = run;
    }
    return out;
}

QByteArray argumentBytes(const QString &text)
{
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isEscape(text, i))
            continue;
        // The text between two escapes is converted in one piece, which keeps surrogate pairs
        // together.
        out += QStringView(text).mid(from, i - from).toUtf8();
        out += char(text.at(i).unicode() - kEscapeBase);
        from = i + 1;
    }
    return out + QStringView(text).mid(from).toUtf8();
}

bool openFileNamed(QFile &file, const QString &name, QIODevice::OpenMode mode, QString *error)
{
    int flags = O_CLOEXEC;
    const bool reads = mode & QIODevice::ReadOnly;
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (writes)
        flags |= O_CREAT;
    // Append comes first, so it never truncates; ReadWrite also keeps the existing content.
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    else if (writes && !reads)
        flags |= O_TRUNC;
    const int fd = ::open(argumentBytes(name).constData(), flags, 0666);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool existsButIsNoFile(const QString &name)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one. If stat fails, as for a
    // missing name, the answer is false.
    return ::stat(argumentBytes(name).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

QStringList commandLineWords(int argc, char **argv)
{
    QStringList words;
    // Reads argv itself, because the words from QCoreApplication::arguments() have already been
    // through Qt's conversion.
    for (int i = 1; i < argc; ++i)
        words << argumentText(QByteArray(argv[i]));
    return words;
}
