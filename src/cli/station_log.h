#pragma once

#include "encoder_link.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// What became of one encoder at the station.
struct UnitRecord {
    enum class Result {
        Ok,
        Failed,
        Interrupted,   // the station was stopped while the unit was in progress
        NotConfigured, // it answers at other line settings than the station's
    };

    int unit = 0;
    QDateTime time; // when it answered
    QString port;
    Result result = Result::Failed;
    std::optional<Configuration> before;   // nothing when it held values outside its lists
    std::vector<uint16_t> beforeRegisters; // registers 0x00-0x14 as read; empty when unread
    std::optional<Configuration> after;    // as read back
    std::optional<int> version;
    std::optional<QString> check;  // "Pass", "Fail" or "Unknow"
    QStringList changed;           // "baud 9600→115200", "direction", ...
    std::optional<int32_t> preset; // as read back
    std::optional<qint64> ms;      // from its first answer to its result
    QString error;                 // why it is not OK
};

// The fields `written` changes against the registers an encoder held (all
// 21 of the configuration read): a field whose registers differ. Fields that
// decide where the encoder answers show both values ("baud 9600→115200"); a
// value outside its list shows as the register's number.
QStringList changedFields(const std::vector<uint16_t> &held, const Configuration &written);

// The registers of a 47-byte configuration reply; empty for any other reply.
std::vector<uint16_t> configurationReplyRegisters(const QByteArray &reply);

// "OK", "FAILED", "INTERRUPTED", "NOT CONFIGURED".
const char *resultText(UnitRecord::Result result);

// The unit for people, one line without its end:
// "#12  OK  Ver0034  Pass  3 fields changed: baud 9600→115200, direction, resolution".
QString unitLine(const UnitRecord &r);

// The unit as one line of the log, members in a fixed order.
nlohmann::ordered_json unitJson(const UnitRecord &r);

// The highest unit number in a log's text; 0 when it holds none. Lines that
// are not JSON objects with a whole-number "unit" (a line cut off by a crash)
// are passed over.
int lastUnitNumber(const QByteArray &log);

// The median of `ms`; 0 when empty.
qint64 medianMs(std::vector<qint64> ms);

// A log that is only ever appended to: each line is written whole, then
// flushed and synced to the disk, so a crash or power cut loses at most the
// line being written.
class StationLog {
public:
    // Opens (or creates) `path` for appending. False, with a reason, when it
    // cannot be read or written.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }
    // The number the next unit takes: one after the log's last.
    int nextUnit() const { return m_lastUnit + 1; }
    // False, with a reason, when the line did not reach the disk.
    bool append(const QByteArray &line, QString *error);

private:
    QFile m_file;
    int m_lastUnit = 0;
    bool m_needsNewline = false; // the log ends in a line cut off
};
