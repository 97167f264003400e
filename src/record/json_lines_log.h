#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A record kept as JSON lines, one object a line, only ever appended to:
// each line is written whole, then flushed and synced to the disk, so a
// crash or a power cut loses at most the line being written. The objects
// are numbered by one member (`numberKey`, such as "unit"); a writer holds
// a lock on the file while it is open, so two writers never share one.
class JsonLinesLog {
public:
    // Where a record stood when a writer last held it: its size, the line it
    // ended with (line end included) and the highest number in it. Without
    // a line (or with a negative size) nothing is known.
    struct Known {
        qint64 size = 0;
        QByteArray lastLine;
        int highest = 0;
    };

    explicit JsonLinesLog(QString numberKey) : m_key(std::move(numberKey)) {}

    // Opens (or creates) `path` for appending and locks it. False, with a
    // reason for people, when it cannot be read or written, is anything but
    // a regular file (a device such as /dev/null, a directory, a pipe: none
    // can keep a record), or another writer holds it. A last line cut off
    // by a crash is ended at once (see endCutOffLine()). When the file still
    // holds `known.lastLine` where `known` says it ended, only what was
    // appended since is read; otherwise (rolled over, replaced, cut short)
    // the whole file is.
    bool open(const QString &path, QString *error, const Known &known);
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }
    void close() { m_file.close(); }
    // The number the next object takes: one after the highest in the file,
    // lines cut off by a crash included.
    int nextNumber() const { return m_last + 1; }
    // Takes the number nextNumber() showed.
    int takeNumber() { return ++m_last; }
    // Appends `line` (one JSON object, without its line end). False, with
    // the system's reason ("No space left on device"), when the line did
    // not reach the disk whole.
    bool append(const QByteArray &line, QString *error);
    // What open() did to a last line that was cut off, for people; empty
    // when the file ended in a whole line.
    QString repair() const { return m_repair; }
    // Where the record stands now, for the next open(); empty after an
    // append that failed, whose bytes are not known.
    Known known() const { return m_known; }
    // The bytes open() has read from files, for all opens of this object.
    qint64 bytesRead() const { return m_bytesRead; }

private:
    // Ends a last line that a crash cut off, its text kept; `text` is what
    // was read from `base` on, which is the start of a line.
    bool endLastLine(const QByteArray &text, qint64 base, QString *error);

    const QString m_key;
    QFile m_file;
    int m_last = 0;
    QString m_repair;
    Known m_known;
    qint64 m_bytesRead = 0;
};

// The highest number under `key` in a record's text; 0 when it holds none.
// A whole-number member of an object counts, and so does one that can be
// read in a line cut off by a crash, wrapped by endCutOffLine() or not.
int highestNumber(const QByteArray &text, const QString &key);

// The line that stands for `fragment`, the text after a record's last line
// end: the fragment itself when it is a whole JSON object (only its line
// end was lost), else {"cut_off": "<its text>"}, so that a JSON-lines reader
// such as jq reads every line.
QByteArray endCutOffLine(const QByteArray &fragment);
