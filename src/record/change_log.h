#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "json_lines_log.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// One change written to an encoder: a save, a preset, an import saved, or
// encoder-cli's write, set or preset.
struct ChangeEntry {
    enum class Result {
        Acknowledged,
        Refused,    // an exception reply; `exception` holds its code
        Unanswered, // no answer came
        Failed,     // anything else that stopped it on the way (the port, a garbled answer)
    };

    QDateTime time;
    QString program; // "encoder-config", "encoder-cli"
    QString action;  // "save", "preset", "import", "write", "set"
    QString port;
    Result result = Result::Failed;
    std::optional<int> exception;
    // Configurations as JSON objects, or null: before, as last read; after,
    // as written; the read-back, when there is one.
    nlohmann::ordered_json before, after, readBack;
    std::optional<qint64> preset;
    QString error;
};

// "ACKNOWLEDGED", "REFUSED", "UNANSWERED", "FAILED".
const char *changeResultText(ChangeEntry::Result result);

// The entry as a line of the record (without its number), members in a
// fixed order; the names the station's log uses for the same things are
// used here too.
nlohmann::ordered_json changeJson(const ChangeEntry &e);

// The record of every change written to an encoder on this machine, by the
// window and encoder-cli alike: JSON lines in one folder, each numbered by
// "change". Each change is appended with the file opened and locked only
// while it is written, so both programs can keep the one record. Once the
// file has grown to its size it is renamed with the time it was rolled over
// and a new one is started; no file of the record is ever removed.
class ChangeLog {
public:
    static constexpr qint64 kRollOverBytes = 4 * 1024 * 1024;
    static const char *const kFileName; // "changes.jsonl"

    // The window's data folder (QStandardPaths::AppDataLocation of
    // "encoder-config"), from whichever program asks.
    static QString defaultFolder();
    // Where defaultFolder() points from then on instead; empty: the user's
    // folder again. Tests keep every record made without a folder of its own
    // out of the user's.
    static void setDefaultFolder(const QString &folder);

    explicit ChangeLog(QString folder = defaultFolder(), qint64 rollOverBytes = kRollOverBytes);

    QString folder() const { return m_folder; }
    QString path() const;

    // Numbers `change` on from the record's highest and appends it. False,
    // with a reason for people that names the file, when it could not be
    // written whole (a folder that cannot be made or written, a full disk).
    // Reads only what was appended to the file since this object's last
    // append (by another program too), so a long record costs no more.
    bool append(const nlohmann::ordered_json &change, QString *error);
    // The number the last append gave; 0 before one.
    int lastNumber() const { return m_last; }
    // The bytes of the record that appends have read back, all told.
    qint64 bytesRead() const { return m_bytesRead; }

    // The files of the record: those rolled over, oldest first, then the current one.
    QStringList files() const;
    // Every line of the record, oldest first; a line that is no JSON object
    // (cut off by a crash, not yet repaired) reads as {"cut_off": "<its text>"}.
    std::vector<nlohmann::json> readAll() const;

private:
    bool rollOver(QString *error);

    QString m_folder;
    qint64 m_rollOverBytes;
    int m_last = 0;
    // Where the current file stood after this object's last append.
    JsonLinesLog::Known m_known;
    qint64 m_bytesRead = 0;
};
