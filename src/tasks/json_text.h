#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

// JSON as encoder-cli reads and writes it, on nlohmann::json.

// Text for output: members in the order they were added, two blanks of
// indent a level, or all on one line (for one line a record, as watch prints).
QString jsonText(const nlohmann::ordered_json &value, bool oneLine = false);

// One member of a flat object, with its value as written: a number keeps its
// own text, so it can be taken by the rules for typed numbers.
struct JsonMember {
    enum class Type { String, Number, Bool, Null };
    QString key;
    Type type = Type::Null;
    QString text; // the string's value, the number as written, "true"/"false"/"null"
};

struct JsonObject {
    bool ok = false;
    QList<JsonMember> members; // in file order
    QString error;             // with line and column, when not ok
};

// Reads one JSON object whose values are texts, numbers, true, false or null,
// which is all a configuration file holds. Refused, with the place: anything
// but an object, a key given twice, a nested object or list, anything after
// the object.
JsonObject parseFlatJsonObject(const QByteArray &utf8);
