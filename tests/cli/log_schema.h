/*
 * Walks a JSON value and a schema side by side and collects the mismatches as text, so that a test
 * can show several problems of a log line at once. The public entry starts at the schema's root; a
 * step tests one value against one schema object, then hands arrays and objects to helpers that
 * call back into the walk for their items and members. The steps append to one list the caller
 * owns and pass down a path such as $.a[2], which puts a place before each message. The schema is
 * only read after construction, and nothing is kept between two checks.
 */
#pragma once

// A small JSON Schema checker for the station's log: the keywords its
// schema (docs/station-log.schema.json) uses, and no others, which it names.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

class LogSchema {
public:
    explicit LogSchema(QJsonObject root) : m_root(std::move(root)) {}

    // What in `v` breaks the schema, one problem a line; empty when none.
    QStringList problems(const QJsonValue &v) const
    {
        QStringList out;
        check(m_root, v, QStringLiteral("$"), &out);
        return out;
    }

private:
    static QString typeOf(const QJsonValue &v)
    {
        // JSON has one number type, so a whole value counts as an integer however it was written:
        // 3.0 gives "integer", 3.5 gives "number".
        if (v.isDouble())
            return v.toDouble() == double(qint64(v.toDouble())) ? QStringLiteral("integer")
                                                                : QStringLiteral("number");
        switch (v.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("boolean");
        case QJsonValue::String:
            return QStringLiteral("string");
        case QJsonValue::Array:
            return QStringLiteral("array");
        case QJsonValue::Object:
            return QStringLiteral("object");
        // Reached by an undefined value, which is what QJsonObject::value() returns for an absent
        // key.
        default:
            return QStringLiteral("undefined");
        }
    }

    // Keywords are tested one after another and none ends the test, so one value can add several
    // lines. `at` is the path of `v`, not of the schema object.
    void check(const QJsonObject &s, const QJsonValue &v, const QString &at, QStringList *out) const
    {
        static const QStringList known = {
            "$schema", "$id",   "title",      "description", "type",     "const",
            "enum",    "oneOf", "$ref",       "required",    "properties", "additionalProperties",
            "items",   "minItems", "maxItems", "minimum",    "maximum",  "$defs"};
        // An unknown keyword is a problem like the others, so a schema that starts to use a new
        // one fails here instead of being half checked in silence.
        for (const QString &k : s.keys())
            if (!known.contains(k))
                *out << QStringLiteral("%1: the checker does not know the keyword %2").arg(at, k);
        if (s.contains("$ref")) {
            // The last part of the reference is looked up in the root's $defs: "#/$defs/entry"
            // becomes "entry". Keywords beside $ref are still tested below.
            const QString ref = s.value("$ref").toString();
            check(m_root.value("$defs").toObject().value(ref.section('/', -1)).toObject(), v, at,
                  out);
        }
        if (s.contains("type")) {
            const QJsonValue t = s.value("type");
            const QStringList types = t.isArray() ? t.toVariant().toStringList()
                                                  : QStringList{t.toString()};
            const QString got = typeOf(v);
            // An integer also satisfies "number", as 3 is a number too; 3.5 does not satisfy
            // "integer".
            if (!types.contains(got) && !(got == "integer" && types.contains("number")))
                *out << QStringLiteral("%1: %2, not %3").arg(at, got, types.join('|'));
        }
        if (s.contains("const") && s.value("const") != v)
            *out << QStringLiteral("%1: not the constant").arg(at);
        if (s.contains("enum") && !s.value("enum").toArray().contains(v))
            *out << QStringLiteral("%1: %2 is none of its values").arg(at, v.toVariant().toString());
        // Alternatives write into lists of their own, so the problems of one that was merely tried
        // do not reach `out`. With misses of 4, 1 and 2 problems the second is kept; on a tie the
        // earlier one stays.
        if (s.contains("oneOf")) {
            int matching = 0;
            std::optional<QStringList> nearest; // the problems of the nearest miss
            for (const QJsonValue &alt : s.value("oneOf").toArray()) {
                QStringList p;
                check(alt.toObject(), v, at, &p);
                matching += p.isEmpty() ? 1 : 0;
                if (!p.isEmpty() && (!nearest || p.size() < nearest->size()))
                    nearest = p;
            }
            // Without a match the nearest miss says more than a count. Two matches, or an empty
            // oneOf with no miss to show, are reported by number.
            if (matching == 0 && nearest)
                *out << *nearest;
            else if (matching != 1)
                *out << QStringLiteral("%1: matches %2 of oneOf, not 1").arg(at).arg(matching);
        }
        // Both limits are inclusive. A value that is no number passes here and is left to "type".
        if (v.isDouble() && s.contains("minimum") && v.toDouble() < s.value("minimum").toDouble())
            *out << QStringLiteral("%1: below its minimum").arg(at);
        if (v.isDouble() && s.contains("maximum") && v.toDouble() > s.value("maximum").toDouble())
            *out << QStringLiteral("%1: above its maximum").arg(at);
        if (v.isArray())
            checkArray(s, v.toArray(), at, out);
        if (v.isObject())
            checkObject(s, v.toObject(), at, out);
    }

    void checkArray(const QJsonObject &s, const QJsonArray &a, const QString &at,
                    QStringList *out) const
    {
        if (s.contains("minItems") && a.size() < s.value("minItems").toInt())
            *out << QStringLiteral("%1: too few items").arg(at);
        if (s.contains("maxItems") && a.size() > s.value("maxItems").toInt())
            *out << QStringLiteral("%1: too many items").arg(at);
        // The index goes into the path: item 2 of $.a is checked as $.a[2].
        if (s.contains("items"))
            for (qsizetype i = 0; i < a.size(); ++i)
                check(s.value("items").toObject(), a.at(i), QStringLiteral("%1[%2]").arg(at).arg(i),
                      out);
    }

    void checkObject(const QJsonObject &s, const QJsonObject &o, const QString &at,
                     QStringList *out) const
    {
        // Without "required" the value is undefined, toArray() gives an empty array and the loop
        // does nothing.
        for (const QJsonValue &r : s.value("required").toArray())
            if (!o.contains(r.toString()))
                *out << QStringLiteral("%1: %2 is missing").arg(at, r.toString());
        const QJsonObject props = s.value("properties").toObject();
        const QJsonValue extra = s.value("additionalProperties");
        // A member named in "properties" is checked by its own schema. For others
        // additionalProperties decides: false refuses them, an object checks them, true or absent
        // lets them pass.
        for (const QString &k : o.keys()) {
            const QString here = at + '.' + k;
            if (props.contains(k))
                check(props.value(k).toObject(), o.value(k), here, out);
            else if (extra.isBool() && !extra.toBool())
                *out << QStringLiteral("%1: not a member the schema names").arg(here);
            else if (extra.isObject())
                check(extra.toObject(), o.value(k), here, out);
        }
    }

    // Kept whole because $ref is resolved from the root at whatever depth it appears.
    QJsonObject m_root;
};
