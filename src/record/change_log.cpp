/*
 * Builds one JSON line per change and appends it to a size-limited file that two programs share.
 * append() opens the current file through JsonLinesLog, rolls it over when it is full, settles the
 * next number, if need be from the file before, and only then writes. files() defines the order of
 * the record, and both readAll() and the search for the last number rely on it. Between appends
 * m_known is carried over, so that the next open can go on from there.
 */
#include "change_log.h"

#include "json_lines_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

const char *const ChangeLog::kFileName = "changes.jsonl";

namespace {
const QString kNumberKey = QStringLiteral("change");
// The other program may hold the file for as long as one line takes.
constexpr int kLockTries = 40;
// 40 tries have 39 waits between them, 975 ms in all, during which append() blocks its caller's
// thread.
constexpr int kLockWaitMs = 25;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

nlohmann::ordered_json nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(utf8(text));
}

QByteArray dumped(const nlohmann::ordered_json &o)
{
    // An indent of -1 keeps the entry on one line, and line breaks inside strings are escaped, so
    // one entry is one line of the file. Invalid UTF-8 is replaced, where the default handler
    // would throw.
    return QByteArray::fromStdString(
        o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
} // namespace

const char *changeResultText(ChangeEntry::Result result)
{
    switch (result) {
    case ChangeEntry::Result::Acknowledged:
        return "ACKNOWLEDGED";
    case ChangeEntry::Result::Refused:
        return "REFUSED";
    case ChangeEntry::Result::Unanswered:
        return "UNANSWERED";
    case ChangeEntry::Result::Failed:
        return "FAILED";
    }
    // Reached only by a value outside the enum; with no default case the compiler can warn when an
    // enumerator is added but not handled.
    return "FAILED";
}

nlohmann::ordered_json changeJson(const ChangeEntry &e)
{
    // ordered_json keeps the order of insertion, so the order of these assignments is the order of
    // members in the file.
    nlohmann::ordered_json o;
    // With its zone, as the station's log, so that records of machines in
    // other places can be merged.
    o["time"] = utf8(e.time.toOffsetFromUtc(e.time.offsetFromUtc()).toString(Qt::ISODateWithMs));
    o["program"] = utf8(e.program);
    o["action"] = utf8(e.action);
    o["port"] = utf8(e.port);
    o["result"] = changeResultText(e.result);
    o["exception"] = e.exception ? nlohmann::ordered_json(*e.exception) : nullptr;
    // A configuration that was never set is a default-constructed JSON value and is written as
    // null.
    o["before"] = e.before;
    o["after"] = e.after;
    o["read_back"] = e.readBack;
    o["preset"] = e.preset ? nlohmann::ordered_json(*e.preset) : nullptr;
    o["error"] = nullIfEmpty(e.error);
    return o;
}

namespace {
// A static inside a function is built on first use, so it is ready even for a caller that runs
// during static initialisation.
QString &defaultFolderSet()
{
    static QString folder;
    return folder;
}
} // namespace

// A ChangeLog that already exists keeps its folder: the constructor's default argument is
// evaluated once, when the object is made.
void ChangeLog::setDefaultFolder(const QString &folder)
{
    defaultFolderSet() = folder;
}

QString ChangeLog::defaultFolder()
{
    if (!defaultFolderSet().isEmpty())
        return defaultFolderSet();
    // Named after the window, so that encoder-cli finds the same folder.
    const QString was = QCoreApplication::applicationName();
    const QString window = QStringLiteral("encoder-config");
    if (was != window)
        QCoreApplication::setApplicationName(window);
    // AppDataLocation contains the application name, hence the switch before this call; the
    // program's own name is put back right after it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (was != window)
        QCoreApplication::setApplicationName(was);
    return folder;
}

ChangeLog::ChangeLog(QString folder, qint64 rollOverBytes)
    : m_folder(std::move(folder)), m_rollOverBytes(rollOverBytes)
{
}

QString ChangeLog::path() const
{
    return QDir(m_folder).filePath(QLatin1String(kFileName));
}

QStringList ChangeLog::files() const
{
    QDir dir(m_folder);
    // Their names hold the time they were rolled over, and "-N" after it for
    // the Nth in one millisecond: by that time, then by N, is oldest first
    // (by name alone "-2" would sort before the first, '-' before '.').
    QStringList names = dir.entryList({QStringLiteral("changes-*.jsonl")}, QDir::Files, QDir::Name);
    // "changes-20240102-030405-006-2.jsonl" gives ("changes-20240102-030405-006", 2), and the same
    // name without "-2" gives 1. Comparing N as a number also puts 10 after 9.
    const auto key = [](const QString &name) {
        const QString stem = name.chopped(int(qstrlen(".jsonl")));
        const QStringList parts = stem.split(QLatin1Char('-'));
        // changes, date, time, milliseconds[, N]
        const int n = parts.size() > 4 ? parts.at(4).toInt() : 1;
        return std::make_pair(parts.mid(0, 4).join(QLatin1Char('-')), n);
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return key(a) < key(b); });
    QStringList out;
    for (const QString &name : names)
        out << dir.filePath(name);
    // The current file must stay last: append() takes the entry before it as the newest one rolled
    // over.
    if (QFileInfo::exists(path()))
        out << path();
    return out;
}

std::vector<nlohmann::json> ChangeLog::readAll() const
{
    std::vector<nlohmann::json> out;
    for (const QString &name : files()) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            // The last argument turns exceptions off, so a broken line comes back as a discarded
            // value and is handled below instead of ending the read.
            auto o = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
            if (o.is_discarded() || !o.is_object())
                o = nlohmann::json::parse(endCutOffLine(line).toStdString(), nullptr, false);
            out.push_back(std::move(o));
        }
    }
    return out;
}

bool ChangeLog::rollOver(QString *error)
{
    // UTC with fixed-width fields makes the order of names the order of time, untouched by a
    // change to or from summer time.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString target = QDir(m_folder).filePath(QStringLiteral("changes-%1.jsonl").arg(stamp));
    // QFile::rename does not overwrite, so a free name is looked for first; the first file of a
    // millisecond has no suffix, which is why counting starts at 2.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(m_folder).filePath(QStringLiteral("changes-%1-%2.jsonl").arg(stamp).arg(n));
    if (!QFile::rename(path(), target)) {
        *error = QCoreApplication::translate("encoder-cli", "cannot roll the record %1 over to %2")
                     .arg(path(), target);
        return false;
    }
    return true;
}

bool ChangeLog::append(const nlohmann::ordered_json &change, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QCoreApplication::translate("encoder-cli",
                                             "cannot make the folder %1 for the record of changes")
                     .arg(m_folder);
        return false;
    }
    JsonLinesLog log(kNumberKey);
    // Whatever happens below, what is learnt of the file now is learnt anew.
    const JsonLinesLog::Known known = std::exchange(m_known, JsonLinesLog::Known{});
    const auto opened = [&](const JsonLinesLog::Known &from, QString *why) {
        // The same log may be opened several times in one append, so only the difference made by
        // this open is added, failed tries included.
        const qint64 before = log.bytesRead();
        const bool ok = log.open(path(), why, from);
        m_bytesRead += log.bytesRead() - before;
        return ok;
    };
    QString why;
    // Captures `why` by reference, so the message holds the reason of whichever step failed last.
    const auto cannotWrite = [&] {
        *error = QCoreApplication::translate("encoder-cli", "cannot write the record %1: %2")
                     .arg(path(), why);
        return false;
    };
    // Every failed open is tried again, whatever the reason; the last reason is the one reported.
    for (int attempt = 0; !opened(known, &why); ++attempt) {
        if (attempt + 1 >= kLockTries)
            return cannotWrite();
        QThread::msleep(kLockWaitMs);
    }
    std::optional<int> rolledHighest;
    // The size is tested before writing, so the line that crosses the limit stays in the old file:
    // with a limit of 4194304, a file of 4194303 bytes still takes a line and the next append
    // rolls it over.
    if (QFileInfo(path()).size() >= m_rollOverBytes) {
        const JsonLinesLog::Known full = log.known();
        // Closed before the rename because Windows does not normally let an open file be renamed;
        // the state is saved first for the reopening below.
        log.close();
        // A record that cannot be rolled over keeps growing: nothing is lost.
        QString rollError;
        const bool rolled = rollOver(&rollError);
        if (rolled)
            rolledHighest = full.highest;
        // After a rollover the path names a new file, for which the old position means nothing; if
        // the rename failed it is still the same file and the saved state applies.
        if (!opened(rolled ? JsonLinesLog::Known{} : full, &why))
            return cannotWrite();
    }
    // A 1 means that this file has given no number to go on from, so the file before it is
    // consulted below. Any higher number is used as it is.
    int number = log.nextNumber();
    if (number == 1 && rolledHighest) {
        // Just rolled over: the numbers go on from the file before.
        number = *rolledHighest + 1;
    } else if (number == 1) {
        // Rolled over by the other program, perhaps.
        const QStringList all = files();
        if (all.size() > 1) {
            QFile previous(all.at(all.size() - 2));
            if (previous.open(QIODevice::ReadOnly)) {
                const QByteArray text = previous.readAll();
                m_bytesRead += text.size();
                number = highestNumber(text, kNumberKey) + 1;
            }
        }
    }
    nlohmann::ordered_json line;
    for (auto it = change.begin(); it != change.end(); ++it) {
        // Copied member by member because ordered_json appends new keys at the end; this is how
        // the number gets its place behind the time.
        line[it.key()] = it.value();
        // The number right after the time, as the station's log has its unit.
        if (it.key() == "time")
            line[utf8(kNumberKey)] = number;
    }
    // A change without a "time" member still gets its number, as the last member.
    if (!line.contains(utf8(kNumberKey)))
        line[utf8(kNumberKey)] = number;
    if (!log.append(dumped(line), &why))
        return cannotWrite();
    m_known = log.known();
    m_last = number;
    return true;
}
