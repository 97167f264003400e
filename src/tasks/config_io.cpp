/*
 * Turns encoder configurations into text and back for the command line: a JSON file or KEY=VALUE
 * words become checked field values, and values that were read become a JSON object or an aligned
 * table. Both directions walk the field table of config_keys, whose order sets the order of the
 * output, and share its parsing and printing of single values. The readers carry on after a bad
 * entry, append a message to the caller's list and return nothing if they added one. Notes in the
 * JSON stay English, while the table is translated.
 */
#include "config_io.h"

#include "config_keys.h"
#include "reply_decode.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
QString unknownKey(const QString &key)
{
    // Both texts go into one arg() call, which replaces the markers in a single pass; with chained
    // calls a "%2" typed inside the key would be replaced too.
    return QCoreApplication::translate("encoder-cli", "unknown key %1; the keys are %2").arg(quoted(key), fieldKeyList(QStringLiteral(", ")));
}

QString fieldTitle(const CliField &f)
{
    const QString caption = QString::fromUtf8(configFieldOf(f).caption);
    // Translated into Chinese, the gloss is the caption, which says it all.
    const QString gloss = QCoreApplication::translate("encoder-cli", f.gloss);
    return gloss == caption ? caption : QStringLiteral("%1 (%2)").arg(caption, gloss);
}

// The gloss is empty for number fields and for entries whose own text is not Chinese, and the
// value then stands alone, without empty parentheses.
QString shownValue(const CliField &f, int value)
{
    const QString gloss = isListField(f) ? entryGloss(f, value) : QString();
    return gloss.isEmpty() ? valueText(f, value)
                           : QStringLiteral("%1 (%2)").arg(valueText(f, value), gloss);
}

// Pads by terminal columns, not by characters, so that Chinese and Latin cells line up. A text
// already wider than `width` is left whole: the count of spaces is never negative.
QString padded(const QString &text, int width)
{
    return text + QString(std::max(0, width - displayWidth(text)), QLatin1Char(' '));
}
// "0 to 2147483647", the range of a number field.
Phrase rangeOf(Field field)
{
    // The upper end depends only on the kind of the field; the lower end is 0 for every kind.
    return Phrase(QT_TRANSLATE_NOOP("encoder-cli", "0 to %1")).arg(maxOf(configField(field).kind));
}
} // namespace

// Stays a Phrase rather than a finished string because its users need different languages:
// configurationObject() takes the English form for the JSON, whatever language the program runs
// in.
Phrase heldOutsideNote(const EncoderLink::HeldOutside &held)
{
    return Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                    "%1 (registers %2) holds %3, outside %4, as the erased memory "
                                    "of a new unit does; no configuration write covers it: "
                                    "encoder-cli preset 0 repairs it, as does the station's "
                                    "--preset"))
        .arg(held.caption)
        .arg(held.registers)
        .arg(held.held)
        .arg(rangeOf(held.field));
}

// Counts UTF-16 units: one in the listed East Asian and full-width ranges takes two columns, any
// other takes one. "ab通讯" gives 1 + 1 + 2 + 2 = 6. The halves of a surrogate pair lie outside the
// ranges and count one each, so a character beyond U+FFFF takes two.
int displayWidth(const QString &text)
{
    int width = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

std::optional<Configuration> configurationFromJson(const QByteArray &utf8, QStringList *errors)
{
    const JsonObject object = parseFlatJsonObject(utf8);
    if (!object.ok) {
        *errors << QCoreApplication::translate("encoder-cli", "not a JSON object: %1").arg(object.error);
        return std::nullopt;
    }
    Configuration c;
    // The caller's list may already hold messages, so success is judged by whether it grew here,
    // not by whether it is empty.
    const qsizetype before = errors->size();
    for (const JsonMember &m : object.members) {
        // Skipped before the type check, so that a null position or version, as `read` writes for
        // a value it could not get, does not spoil the file.
        if (readOnlyKeys().contains(m.key))
            continue;
        const CliField *f = cliField(m.key);
        if (!f) {
            *errors << unknownKey(m.key);
            continue;
        }
        // A null ends up here as well: a saved configuration in which a field could not be read is
        // refused, not applied in part.
        if (m.type != JsonMember::Type::String && m.type != JsonMember::Type::Number) {
            *errors << QCoreApplication::translate("encoder-cli", "%1: %2 is not a value; it takes %3")
                           .arg(m.key, m.text, allowedValues(*f));
            continue;
        }
        QString why;
        // Strings and numbers take the same path as text, so a list field whose entries are
        // numerals accepts 9600 as well as "9600".
        const auto v = parseFieldValue(*f, m.text, &why);
        if (v)
            c[f->field] = *v;
        else
            *errors << why;
    }
    // Looks at the members of the object, not at `c`: a key that is there with a bad value has
    // been reported above and must not be called missing too.
    for (const CliField &f : cliFields())
        if (std::none_of(object.members.begin(), object.members.end(),
                         [&f](const JsonMember &m) { return m.key == QLatin1String(f.key); }))
            *errors << QCoreApplication::translate("encoder-cli", "missing key \"%1\" (%2, %3); a configuration names "
                                      "every field")
                           .arg(QLatin1String(f.key), QString::fromUtf8(configFieldOf(f).caption),
                                QLatin1String(f.gloss));
    if (errors->size() != before)
        return std::nullopt;
    return c;
}

std::optional<Configuration> configurationFromFile(const QByteArray &bytes, const QString &name,
                                                   QStringList *errors)
{
    // Exactly 1048576 bytes still pass. The message gives the limit and not the size of the file,
    // since the caller may have stopped reading one byte past the limit.
    if (bytes.size() > kMaxConfigurationBytes) {
        *errors << QCoreApplication::translate("encoder-cli", "%1 is larger than 1 MiB (%2 bytes); a configuration in "
                                  "read --json's form is about 500 bytes")
                       .arg(name)
                       .arg(kMaxConfigurationBytes);
        return std::nullopt;
    }
    return configurationFromJson(bytes, errors);
}

// Keeps the order of the words. No words at all give an empty list, which is a success and differs
// from the nothing returned after an error.
std::optional<QList<QPair<QString, int>>> parseAssignments(const QStringList &words,
                                                           QStringList *errors)
{
    QList<QPair<QString, int>> out;
    QStringList seen;
    const qsizetype before = errors->size();
    for (const QString &word : words) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        // -1 means there is no '=', 0 means the key before it is empty; neither names a field.
        if (eq <= 0) {
            *errors << QCoreApplication::translate("encoder-cli", "%1 is not KEY=VALUE").arg(quoted(word));
            continue;
        }
        const QString key = word.left(eq);
        const CliField *f = cliField(key);
        if (!f) {
            *errors << (readOnlyKeys().contains(key)
                            ? QCoreApplication::translate("encoder-cli", "%1 cannot be written%2")
                                  .arg(key, key == QLatin1String(JsonKey::position)
                                                ? QCoreApplication::translate("encoder-cli", "; preset sets the position")
                                                : QString())
                            : unknownKey(key));
            continue;
        }
        // The check is on keys that name a field; unknown and read-only ones have been reported by
        // now.
        if (seen.contains(key)) {
            *errors << QCoreApplication::translate("encoder-cli", "%1 is given twice").arg(key);
            continue;
        }
        // Noted before the value is parsed, so a second word for the same key is reported as a
        // repeat even when the first had a bad value.
        seen << key;
        QString why;
        // Only the first '=' separates: "address=5=6" gives the key "address" and the value "5=6",
        // which is then judged as a whole.
        const auto v = parseFieldValue(*f, word.mid(eq + 1), &why);
        if (v)
            out << qMakePair(key, *v);
        else
            *errors << why;
    }
    if (errors->size() != before)
        return std::nullopt;
    return out;
}

nlohmann::ordered_json configurationObject(const Configuration &c,
                                           const std::optional<EncoderState> &state)
{
    // The ordered variant keeps members as they are inserted; a plain nlohmann::json object would
    // sort them by key.
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const CliField &f : cliFields()) {
        // A list field is written as the text of its entry, not as its index, so the file stays
        // readable and parseFieldValue() finds the entry again. Number fields become JSON numbers.
        const FieldValue v = c[f.field];
        if (!v)
            o[f.key] = nullptr;
        else if (isListField(f))
            o[f.key] = valueText(f, *v).toStdString();
        else
            o[f.key] = *v;
    }
    // Without `state` these keys are left out altogether; with it, a value that was not read is
    // present as null. Scripts can thus tell "not asked for" from "not read".
    if (state) {
        o[JsonKey::position] =
            state->position ? nlohmann::ordered_json(*state->position) : nullptr;
        o[JsonKey::check] = state->check.isEmpty()
                                ? nlohmann::ordered_json()
                                : nlohmann::ordered_json(state->check.toStdString());
        o[JsonKey::version] = state->version ? nlohmann::ordered_json(*state->version) : nullptr;
        // These two members appear only when such a field is held outside its range. Both are
        // among readOnlyKeys(), so configurationFromJson() skips them when the output is read
        // back.
        for (const EncoderLink::HeldOutside &h : state->heldOutside)
            if (const HeldOutsideKeys *keys = heldOutsideKeys(h.field)) {
                o[keys->registers] = h.held.toStdString();
                o[keys->note] = heldOutsideNote(h).english().toStdString();
            }
    }
    return o;
}

QString configurationJson(const Configuration &c, const std::optional<EncoderState> &state)
{
    return jsonText(configurationObject(c, state));
}

// Collects all rows before laying out the text, since the column widths depend on the longest
// translated cell. A reason in `unreadable` is used only when `c` has no value for that field.
QString configurationTable(const Configuration &c, const std::optional<EncoderState> &state,
                           const QMap<QString, Phrase> &unreadable)
{
    const QString unknown = QStringLiteral("?");
    QList<QStringList> rows;
    for (const CliField &f : cliFields()) {
        const QString key = QLatin1String(f.key);
        rows << QStringList{key, fieldTitle(f),
                            c[f.field] ? shownValue(f, *c[f.field])
                            : unreadable.contains(key)
                                ? QCoreApplication::translate("encoder-cli", "? (unreadable: %1)")
                                      .arg(unreadable.value(key).translated())
                                : unknown};
    }
    if (state) {
        rows << QStringList{JsonKey::position, QCoreApplication::translate("encoder-cli", "当前位置 (current position)"),
                            state->position ? QString::number(*state->position) : unknown};
        rows << QStringList{JsonKey::check, QCoreApplication::translate("encoder-cli", "pass/fail"),
                            state->check.isEmpty() ? unknown : state->check};
        // Three cases: "?" when the version was not read, its text when there is one, and an empty
        // cell when the encoder refused the read.
        rows << QStringList{JsonKey::version, QCoreApplication::translate("encoder-cli", "version"),
                            !state->versionRead ? unknown
                            : state->version    ? versionText(*state->version)
                                                : QString()};
        for (const EncoderLink::HeldOutside &h : state->heldOutside)
            if (const HeldOutsideKeys *keys = heldOutsideKeys(h.field))
                rows << QStringList{
                    keys->registers,
                    QStringLiteral("%1 (%2)").arg(h.caption, QLatin1String(keys->gloss)),
                    QCoreApplication::translate("encoder-cli",
                                                "%1 (outside %2; encoder-cli preset 0 "
                                                "repairs it)")
                        .arg(h.held, rangeOf(h.field).translated())};
    }
    // The third column is not measured: it comes last, so nothing has to line up after it.
    int keyWidth = 0, titleWidth = 0;
    for (const QStringList &r : rows) {
        keyWidth = std::max(keyWidth, displayWidth(r[0]));
        titleWidth = std::max(titleWidth, displayWidth(r[1]));
    }
    QString out;
    // Each of the first two columns gets two spaces beyond its widest cell. trimmed() drops the
    // padding that would trail a row with an empty value, such as a refused version.
    for (const QStringList &r : rows)
        out += (padded(r[0], keyWidth + 2) + padded(r[1], titleWidth + 2) + r[2]).trimmed() +
               QLatin1Char('\n');
    return out;
}
