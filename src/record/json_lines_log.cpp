#include "json_lines_log.h"

#include "file_lock.h"
#include "file_name.h"
#include "file_sync.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>

namespace {
// What a failed write leaves: bytes that may or may not have reached the file.
const JsonLinesLog::Known kUnknown{-1, {}, 0};

// The numbers under `key` that the text of a cut-off line shows; a quote
// escaped inside a string is not a member's.
int numberInFragment(const QString &text, const QString &key)
{
    const QRegularExpression member(QStringLiteral(R"re((?<!\\)"%1"\s*:\s*(\d{1,10}))re")
                                        .arg(QRegularExpression::escape(key)));
    int highest = 0;
    for (auto it = member.globalMatch(text); it.hasNext();) {
        const qlonglong n = it.next().captured(1).toLongLong();
        if (n <= INT_MAX)
            highest = std::max(highest, int(n));
    }
    return highest;
}

int numberInLine(const QByteArray &line, const QString &key)
{
    const auto o = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (o.is_discarded())
        return numberInFragment(QString::fromUtf8(line), key);
    if (!o.is_object())
        return 0;
    const auto n = o.find(key.toStdString());
    if (n != o.end())
        return n->is_number_integer() && *n > 0 && *n <= INT_MAX ? n->get<int>() : 0;
    const auto cut = o.find("cut_off");
    if (cut != o.end() && cut->is_string())
        return numberInFragment(QString::fromStdString(cut->get<std::string>()), key);
    return 0;
}
} // namespace

int highestNumber(const QByteArray &text, const QString &key)
{
    int highest = 0;
    for (const QByteArray &line : text.split('\n'))
        highest = std::max(highest, numberInLine(line, key));
    return highest;
}

QByteArray endCutOffLine(const QByteArray &fragment)
{
    const auto whole = nlohmann::json::parse(fragment.constBegin(), fragment.constEnd(), nullptr,
                                             false);
    if (!whole.is_discarded() && whole.is_object())
        return fragment;
    // A cut may fall inside a character: what cannot be read as UTF-8 is replaced.
    nlohmann::ordered_json wrapped;
    wrapped["cut_off"] = fragment.toStdString();
    return QByteArray::fromStdString(
        wrapped.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool JsonLinesLog::open(const QString &path, QString *error)
{
    return open(path, error, Known{});
}

bool JsonLinesLog::open(const QString &path, QString *error, const Known &known)
{
    // A device, a pipe or a directory cannot be read back or synced: reading
    // /dev/full never ends, and /dev/null cannot be synced.
    // By its bytes, whatever they are (see file_name.h).
    if (existsButIsNoFile(path)) {
        *error = QCoreApplication::translate(
            "encoder-cli", "it is not a regular file; the log must be a file, which is "
                           "created if it does not exist");
        return false;
    }
    // Unbuffered: a failed write reports the system's own reason.
    if (!openFileNamed(m_file, path,
                       QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, error))
        return false;
    QString why;
    switch (lockExclusively(m_file, &why)) {
    case FileLock::Taken:
        break;
    case FileLock::HeldElsewhere:
        *error = QCoreApplication::translate(
            "encoder-cli", "another program is writing to it (a second station on the "
                           "same log?); each must have a log of its own");
        m_file.close();
        return false;
    case FileLock::Failed:
        *error = QCoreApplication::translate("encoder-cli", "cannot lock it: %1").arg(why);
        m_file.close();
        return false;
    }
    m_known = kUnknown;
    m_repair.clear();
    // Read under the lock, so that what another writer appended meanwhile
    // is seen: from the end of the line it was known to end with, when that
    // line still stands there, else from the start.
    qint64 base = 0;
    int highest = 0;
    QByteArray text;
    const qint64 lineStart = known.size - known.lastLine.size();
    if (!known.lastLine.isEmpty() && lineStart >= 0 && m_file.size() >= known.size &&
        m_file.seek(lineStart)) {
        const QByteArray line = m_file.read(known.lastLine.size());
        m_bytesRead += line.size();
        if (line == known.lastLine) {
            base = known.size;
            highest = known.highest;
            text = m_file.readAll();
        }
    }
    if (base == 0) {
        m_file.seek(0);
        text = m_file.readAll();
    }
    m_bytesRead += text.size();
    if (m_file.error() != QFileDevice::NoError) {
        *error = m_file.errorString();
        m_file.close();
        return false;
    }
    m_last = std::max(highest, highestNumber(text, m_key));
    if (!text.isEmpty() && !text.endsWith('\n'))
        return endLastLine(text, base, error);
    if (text.isEmpty()) {
        m_known = base > 0 ? known : Known{0, {}, 0};
    } else {
        const qsizetype before = text.size() >= 2 ? text.lastIndexOf('\n', text.size() - 2) : -1;
        m_known = {base + text.size(), text.mid(before + 1), 0};
    }
    m_known.highest = m_last;
    return true;
}

bool JsonLinesLog::endLastLine(const QByteArray &text, qint64 base, QString *error)
{
    QString why;
    // A crash or a power cut in the middle of a line: the line is ended, its
    // text kept, before anything else is appended.
    const qsizetype start = text.lastIndexOf('\n') + 1;
    const QByteArray fragment = text.mid(start);
    const QByteArray ended = endCutOffLine(fragment);
    const bool wrapped = ended != fragment;
    // Only a line end lost: it is added; else the fragment is put in its wrapping.
    const QByteArray line = wrapped ? ended + '\n' : QByteArray("\n");
    if ((wrapped && !m_file.resize(base + start)) || m_file.write(line) != line.size() ||
        !syncToDisk(m_file, &why)) {
        *error = QCoreApplication::translate("encoder-cli",
                                             "cannot end its last line, which was cut off: %1")
                     .arg(m_file.error() != QFileDevice::NoError ? m_file.errorString() : why);
        m_file.close();
        return false;
    }
    m_repair =
        wrapped
            ? QCoreApplication::translate("encoder-cli",
                                          "its last line was cut off (%1 bytes, from a crash or a "
                                          "power cut); its text is kept on that line as "
                                          "{\"cut_off\": ...}, so that every line reads as JSON")
                  .arg(fragment.size())
            : QCoreApplication::translate("encoder-cli",
                                          "its last line had lost its line end, which was added");
    const QByteArray last = wrapped ? line : fragment + '\n';
    m_known = {base + start + last.size(), last, m_last};
    return true;
}

bool JsonLinesLog::append(const QByteArray &line, QString *error)
{
    const QByteArray whole = line + '\n';
    // A write the disk takes only part of goes on, so that the system says
    // why it takes no more.
    for (qint64 done = 0; done < whole.size();) {
        const qint64 n = m_file.write(whole.constData() + done, whole.size() - done);
        if (n <= 0) {
            *error = m_file.errorString();
            m_known = kUnknown;
            return false;
        }
        done += n;
    }
    if (!syncToDisk(m_file, error)) {
        m_known = kUnknown;
        return false;
    }
    if (m_known.size >= 0) {
        m_known.size += whole.size();
        m_known.lastLine = whole;
        m_known.highest = std::max({m_known.highest, m_last, numberInLine(line, m_key)});
    }
    return true;
}
