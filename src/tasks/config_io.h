#pragma once

#include "encoder_link.h"
#include "json_text.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// A configuration from `read --json`'s form. Every field must be there with
// a value it accepts; position, check and version are ignored; any other
// key, a value of another type or a field given twice is refused. Every
// problem goes into `errors`, one line each.
std::optional<Configuration> configurationFromJson(const QByteArray &utf8, QStringList *errors);

// A configuration file holds about 500 bytes; one larger than this is refused
// unread.
constexpr qint64 kMaxConfigurationBytes = 1 << 20;

// The same from a file's bytes (read up to one byte beyond
// kMaxConfigurationBytes), refused when it holds more; `name` names the file
// in that message.
std::optional<Configuration> configurationFromFile(const QByteArray &bytes, const QString &name,
                                                   QStringList *errors);

// KEY=VALUE words of `set`, checked as a whole.
std::optional<QList<QPair<QString, int>>> parseAssignments(const QStringList &words,
                                                           QStringList *errors);

// What `read` found besides the configuration.
struct EncoderState {
    std::optional<int32_t> position; // nothing: not read
    QString check;                   // "Pass", "Fail" or "Unknow"; empty: not read
    std::optional<int> version;      // nothing when the encoder refused the read
    bool versionRead = true;
    // Fields no key names that hold a value outside their range (a new unit's preset).
    QList<EncoderLink::HeldOutside> heldOutside{};
};

// What a field no key names holds outside its range, and the repair that
// works, for people: "置位值 (registers 0x13-0x14) holds 0xffffffff, ...;
// encoder-cli preset 0 repairs it, as does the station's --preset".
Phrase heldOutsideNote(const EncoderLink::HeldOutside &held);

// The JSON object of `read --json` (without `state`: the configuration only),
// in the order of cliFields(), then position, check and version; a field or
// a value that could not be read is null.
nlohmann::ordered_json configurationObject(const Configuration &c,
                                           const std::optional<EncoderState> &state);
// The same as text, one member a line.
QString configurationJson(const Configuration &c, const std::optional<EncoderState> &state);

// The same for people: caption, English gloss, value; each line ends with "\n".
// A field missing from `c` is shown as "?", with what is wrong with it from
// `unreadable` (by key).
QString configurationTable(const Configuration &c, const std::optional<EncoderState> &state,
                           const QMap<QString, Phrase> &unreadable = {});

// Columns a text takes on a terminal: CJK characters take two.
int displayWidth(const QString &text);
