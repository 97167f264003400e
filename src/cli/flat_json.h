#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A reader and writer for one JSON object whose values are texts, numbers,
// true, false or null, which is all a configuration file holds. The reader
// keeps each number as it was written, so numbers can be taken by the same
// rules as typed ones; it refuses duplicate keys, nested objects and lists,
// and anything after the object.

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

JsonObject parseFlatJsonObject(const QByteArray &utf8);

// A JSON string literal: quotes, escapes for quote, backslash and control
// characters; everything else as UTF-8.
QString jsonString(const QString &text);
