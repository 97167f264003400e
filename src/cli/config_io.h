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

// KEY=VALUE words of `set`, checked as a whole.
std::optional<QList<QPair<QString, int>>> parseAssignments(const QStringList &words,
                                                           QStringList *errors);

// What `read` found besides the configuration.
struct EncoderState {
    int32_t position = 0;
    QString check;              // "Pass", "Fail" or "Unknow"
    std::optional<int> version; // nothing when the encoder refused the read
};

// The JSON object of `read --json` (without `state`: the configuration only),
// in the order of cliFields(), then position, check and version.
nlohmann::ordered_json configurationObject(const Configuration &c,
                                           const std::optional<EncoderState> &state);
// The same as text, one member a line.
QString configurationJson(const Configuration &c, const std::optional<EncoderState> &state);

// The same for people: caption, English gloss, value; each line ends with "\n".
QString configurationTable(const Configuration &c, const std::optional<EncoderState> &state);

// Columns a text takes on a terminal: CJK characters take two.
int displayWidth(const QString &text);
