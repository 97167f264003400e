#pragma once

#include "encoder_link.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// What became of one encoder at the station.
struct UnitRecord {
    enum class Result {
        Ok,
        Failed,
        Interrupted,   // the station was stopped while the unit was in progress
        NotConfigured, // it answers at other line settings than the station's
        // Found when the station started, already holding the configuration:
        // left as it is.
        AlreadyConfigured,
    };

    int unit = 0;  // 0: none taken (one left plugged in over a restart)
    int tries = 1; // a failed unit tried again where it stands keeps its number
    QDateTime time; // when it answered
    QString port;
    Result result = Result::Failed;
    std::optional<Configuration> before;   // nothing when it held values outside its lists
    std::vector<uint16_t> beforeRegisters; // registers 0x00-0x14 as read; empty when unread
    std::optional<Configuration> after;    // as read back
    std::optional<int> version;
    std::optional<QString> check;  // "Pass", "Fail" or "Unknow"
    // The fields the encoder now holds differently from before ("baud
    // 9600→115200", "direction", ...); nothing when that is not known (a write
    // that was not acknowledged and could not be read back).
    std::optional<QStringList> changed = QStringList();
    std::optional<int32_t> preset; // as read back
    std::optional<qint64> ms;      // from its first answer to its result
    Phrase error;                  // why it is not OK: in English in the log
    std::vector<std::pair<QString, QString>> tags; // the station's --tag KEY=VALUE
};

// The version of the log line's members; docs/station-log.schema.json describes them.
constexpr int kStationLogSchema = 2;

// The fields whose value differs between the registers an encoder held
// before and those it holds now (0x00 onwards, at least the 19 a write
// covers; empty when either is shorter). Values are compared as the window
// shows them, so another code of the same entry is no change. Fields that
// decide where the encoder answers show both values ("baud 9600→115200"); a
// value outside its list shows as the register's number.
QStringList changedFields(const std::vector<uint16_t> &before, const std::vector<uint16_t> &now);

// The registers of a 47-byte configuration reply; empty for any other reply.
std::vector<uint16_t> configurationReplyRegisters(const QByteArray &reply);

// "OK", "FAILED", "INTERRUPTED", "NOT CONFIGURED", "ALREADY CONFIGURED": the
// log's words, which unitLine() translates.
const char *resultText(UnitRecord::Result result);

// The unit for people, in the language the program speaks, one line without its end:
// "#12  OK  Ver0034  Pass  3 fields changed: baud 9600→115200, direction, resolution".
QString unitLine(const UnitRecord &r);

// The unit as one line of the log, members in a fixed order.
nlohmann::ordered_json unitJson(const UnitRecord &r);

// The median of `ms`; 0 when empty.
qint64 medianMs(std::vector<qint64> ms);

// What the station's summary counts.
struct StationTally {
    int units = 0;
    int ok = 0;
    int failed = 0; // interrupted ones included
    int notConfigured = 0;
    int alreadyConfigured = 0;
    int notLogged = 0;
    std::vector<qint64> ms; // of the units configured, for the median

    // A unit tried again where it stands (tries > 1) is the one added last:
    // its new result takes the place of the one before.
    void add(const UnitRecord &r, bool logged);
    // The units that count towards --count: all but those found configured.
    int counted() const { return units - alreadyConfigured; }
    bool allOk() const { return failed == 0 && notConfigured == 0 && notLogged == 0; }

private:
    int &countOf(UnitRecord::Result result);
    std::optional<UnitRecord::Result> m_last;
};

// "5 units: 3 OK, 1 failed, 1 not configured; 21 ms per unit (median)": the
// counts that are not 0 after OK and failed, which are always said.
QString summaryLine(const StationTally &t);
nlohmann::ordered_json summaryJson(const StationTally &t);
