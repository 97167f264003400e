/*
 * Holds the command line's vocabulary for the encoder's fields: it ties each English key to a
 * field of the register map, and converts single values between text and the number or list index
 * kept for them. The key table drives lookups, key lists and the names given to the encoder link,
 * while the lists of entries come from the window's own texts, with English names laid over them
 * by position. Messages quote what the user typed through one shortening and escaping step. The
 * tables are function-local statics, so pointers and references to them stay valid.
 */
#include "config_keys.h"

#include "number_text.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {
// Plain English names accepted for list entries, besides the window's texts.
struct EntryNames {
    Field field;
    // The position is the link to the window's list: names[i] belongs to entry i of
    // listEntries(field).
    std::vector<QStringList> names; // per entry; the first is the gloss shown
};

// Rows are read with at(), which throws when the index is too large, so each list here needs a row
// for every entry of the window's list. An entry without an English name still gets an empty row,
// as the third one of Protocol does. A field missing here is matched by the window's texts alone.
const std::vector<EntryNames> &englishNames()
{
    static const std::vector<EntryNames> names = {
        {Field::Parity, {{"none"}, {"odd"}, {"even"}}},
        {Field::Protocol, {{"active"}, {"passive"}, {}}},
        {Field::TurnMode, {{"single-turn", "single"}, {"multi-turn", "multi"}}},
        {Field::WorkMode, {{"reciprocating"}, {"cyclic", "cycle"}, {"speed measurement", "speed"}}},
        {Field::Direction, {{"clockwise", "cw"}, {"counter-clockwise", "ccw", "counterclockwise"}}},
        {Field::Gear, {{"six sets", "6"}, {"seven sets", "7"}}},
    };
    return names;
}

const std::vector<QStringList> *namesOf(const CliField &f)
{
    for (const EntryNames &e : englishNames())
        if (e.field == f.field)
            return &e.names;
    return nullptr;
}

// A rough test: every UTF-16 unit from U+2E80 up counts, which takes in other East Asian scripts
// and full-width forms too. It only decides whether an entry needs a gloss.
bool hasChinese(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

// Any kind but Number16 gets the 31-bit limit, list kinds included, so callers here ask
// isListField() first.
int maxOf(const ConfigField &c)
{
    return c.kind == FieldKind::Number16 ? kMax16 : kMax31;
}
} // namespace

namespace {
// Control characters as escapes, so that a NUL or an ESC from the input never
// reaches the terminal: "\n", "\t", "\r", else "\x1b" or "\u0085".
QString escapedControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A byte of a file name that is no UTF-8 (see file_name.h), as the byte.
        if (c.isLowSurrogate() && c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF &&
            (i == 0 || !text.at(i - 1).isHighSurrogate())) {
            // Lone units U+DC80 to U+DCFF stand for the raw bytes 0x80 to 0xFF: U+DCE9 minus
            // 0xDC00 is 0xE9, shown as "\xe9". After a high surrogate the same unit is half of a
            // real character and is kept.
            out += QStringLiteral("\\x%1").arg(c.unicode() - 0xDC00, 2, 16, QLatin1Char('0'));
            continue;
        }
        if (c.category() != QChar::Other_Control) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            // Padded with zeros to a fixed width, so that a NUL reads "\x00" and an ESC "\x1b".
            out += c.unicode() < 0x100
                       ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

// Counted in UTF-16 units of the input, before escaping: 40 are shown whole, 41 are cut to 40 with
// "(41 characters)" added. Escapes can make the shown text longer than this.
constexpr qsizetype kShown = 40;
} // namespace

// Cuts first and escapes afterwards, so an escape is never split and only the part shown is
// processed, however long the input is.
QString shortened(const QString &text)
{
    if (text.size() <= kShown)
        return escapedControls(text);
    return QStringLiteral("%1... (%2 characters)")
        .arg(escapedControls(text.left(kShown)), QString::number(text.size()));
}

QString quoted(const QString &text)
{
    if (text.size() <= kShown)
        return QLatin1Char('"') + escapedControls(text) + QLatin1Char('"');
    return QStringLiteral("\"%1...\" (%2 characters)")
        .arg(escapedControls(text.left(kShown)), QString::number(text.size()));
}

// The order here is also that of fieldKeyList() and of the messages about missing keys.
// Field::Preset has no row, so it cannot be set by key; heldOutsideKeys() covers it for display.
const std::vector<CliField> &cliFields()
{
    static const std::vector<CliField> fields = {
        {"address", Field::Address, QT_TRANSLATE_NOOP("encoder-cli", "communication address")},
        {"baud", Field::Baud, QT_TRANSLATE_NOOP("encoder-cli", "baud rate")},
        {"parity", Field::Parity, QT_TRANSLATE_NOOP("encoder-cli", "parity")},
        {"protocol", Field::Protocol, QT_TRANSLATE_NOOP("encoder-cli", "communication protocol")},
        {"turn_mode", Field::TurnMode, QT_TRANSLATE_NOOP("encoder-cli", "turn-counting mode")},
        {"work_mode", Field::WorkMode, QT_TRANSLATE_NOOP("encoder-cli", "working mode")},
        {"direction", Field::Direction, QT_TRANSLATE_NOOP("encoder-cli", "direction of rotation")},
        {"resolution", Field::Resolution, QT_TRANSLATE_NOOP("encoder-cli", "resolution per turn")},
        {"gear", Field::Gear, QT_TRANSLATE_NOOP("encoder-cli", "gear selection")},
        {"current_max", Field::CurrentMax, QT_TRANSLATE_NOOP("encoder-cli", "current upper limit")},
        {"current_min", Field::CurrentMin, QT_TRANSLATE_NOOP("encoder-cli", "current lower limit")},
        {"cycle", Field::Cycle, QT_TRANSLATE_NOOP("encoder-cli", "cycle value")},
        {"reciprocating", Field::Reciprocating, QT_TRANSLATE_NOOP("encoder-cli", "reciprocating value")},
        {"upper_limit", Field::UpperLimit, QT_TRANSLATE_NOOP("encoder-cli", "upper limit position")},
        {"lower_limit", Field::LowerLimit, QT_TRANSLATE_NOOP("encoder-cli", "lower limit position")},
    };
    return fields;
}

// Case matters for keys, unlike for the values of list fields: "Baud" is not found. Returns
// nullptr for an unknown key, which callers must check.
const CliField *cliField(const QString &key)
{
    for (const CliField &f : cliFields())
        if (key == QLatin1String(f.key))
            return &f;
    return nullptr;
}

const ConfigField &configFieldOf(const CliField &f)
{
    return configField(f.field);
}

// Parses the text twice, once rounding and once accepting whole numbers only; the difference
// between the results tells a fraction from other bad input. With 1 to 10 allowed, "2.5" is called
// a fraction, while "99.5" and "abc" are just said not to be a number in the range.
std::optional<QString> wholeNumberProblem(const QString &text, int min, int max,
                                          const QString &what)
{
    const auto rounded = textToInt32(text);
    const auto whole = textToWholeInt32(text);
    const QString range =
        QCoreApplication::translate("encoder-cli", "%1 from %2 to %3").arg(what).arg(min).arg(max);
    // Out of range whole or not, it is said as such.
    if (rounded && !whole && *rounded >= min && *rounded <= max)
        return QCoreApplication::translate("encoder-cli", "%1 is a fraction; it takes %2")
            .arg(quoted(text), range);
    if (!whole || *whole < min || *whole > max)
        return QCoreApplication::translate("encoder-cli", "%1 is not %2").arg(quoted(text), range);
    return std::nullopt;
}

// The functions it returns look the field up at each call. A field without a key, such as the
// preset, gets an empty key and the window's caption alone.
FieldNames cliFieldNames()
{
    const auto cliFieldFor = [](const ConfigField &field) -> const CliField * {
        for (const CliField &f : cliFields())
            if (f.field == field.field)
                return &f;
        return nullptr;
    };
    FieldNames names;
    names.key = [cliFieldFor](const ConfigField &field) {
        const CliField *f = cliFieldFor(field);
        return f ? QString::fromLatin1(f->key) : QString();
    };
    names.caption = [cliFieldFor](const ConfigField &field) {
        const CliField *f = cliFieldFor(field);
        return f ? QStringLiteral("%1 (%2, %3)")
                       .arg(QLatin1String(f->key), QString::fromUtf8(field.caption),
                            QLatin1String(f->gloss))
                 : QString::fromUtf8(field.caption);
    };
    return names;
}

namespace JsonKey {
// Constants at namespace scope are private to their source file unless declared extern first; the
// declarations in the header included above are what lets other files link to these.
const char *const position = "position";
const char *const check = "check";
const char *const version = "version";
const char *const time = "time";
const char *const preset = "preset";
const char *const presetRegisters = "preset_registers";
const char *const presetNote = "preset_note";
const char *const port = "port";
const char *const baud = "baud";
const char *const parity = "parity";
const char *const configuration = "configuration";
const char *const configurationError = "configuration_error";
const char *const schema = "schema";
const char *const unit = "unit";
const char *const tries = "tries";
const char *const tags = "tags";
const char *const result = "result";
const char *const before = "before";
const char *const beforeRegisters = "before_registers";
const char *const after = "after";
const char *const changed = "changed";
const char *const ms = "ms";
const char *const error = "error";
const char *const units = "units";
const char *const ok = "ok";
const char *const failed = "failed";
const char *const notConfigured = "not_configured";
const char *const alreadyConfigured = "already_configured";
const char *const notLogged = "not_logged";
const char *const medianMs = "median_ms";
} // namespace JsonKey

// The two readers treat these differently: configurationFromJson() skips them, so that the output
// of `read --json` can be fed back, while parseAssignments() refuses them, because there the user
// asked for a write.
const QStringList &readOnlyKeys()
{
    static const QStringList keys = {JsonKey::position, JsonKey::check, JsonKey::version,
                                     JsonKey::presetRegisters, JsonKey::presetNote};
    return keys;
}

const HeldOutsideKeys *heldOutsideKeys(Field field)
{
    // Static because the caller gets a pointer to it.
    static const HeldOutsideKeys preset{JsonKey::presetRegisters, JsonKey::presetNote,
                                        "preset value"};
    return field == Field::Preset ? &preset : nullptr;
}

QString fieldKeyList(const QString &separator)
{
    QStringList keys;
    for (const CliField &f : cliFields())
        keys << QLatin1String(f.key);
    return keys.join(separator);
}

// For both kinds the int that passes through this interface is the position in entryTexts(), not a
// number the user typed; parsing, printing and the allowed values all branch on this.
bool isListField(const CliField &f)
{
    const FieldKind k = configFieldOf(f).kind;
    return k == FieldKind::ListIndex || k == FieldKind::ProtocolCode;
}

QStringList entryTexts(const CliField &f)
{
    return listEntries(f.field);
}

// The index is checked before either list is read, so a value outside the list gives an empty
// gloss. Of several names the first is the gloss: a Chinese second entry of Direction shows
// "counter-clockwise", not "ccw".
QString entryGloss(const CliField &f, int index)
{
    const auto *names = namesOf(f);
    const QStringList entries = entryTexts(f);
    if (!names || index < 0 || index >= entries.size() || !hasChinese(entries.at(index)) ||
        names->at(index).isEmpty())
        return QString();
    return names->at(index).first();
}

// For a list, each entry is followed by its other accepted names after slashes, as in
// "TEXT/clockwise/cw", where TEXT is the window's text. A name that differs from that text only in
// case is left out, since parsing ignores case anyway.
QString allowedValues(const CliField &f)
{
    if (!isListField(f))
        return QCoreApplication::translate("encoder-cli", "a whole number from 0 to %1")
            .arg(maxOf(configFieldOf(f)));
    const QStringList entries = entryTexts(f);
    const auto *names = namesOf(f);
    QStringList shown;
    for (int i = 0; i < entries.size(); ++i) {
        QStringList all{entries.at(i)};
        if (names)
            for (const QString &n : names->at(i))
                if (n.compare(entries.at(i), Qt::CaseInsensitive) != 0)
                    all << n;
        shown << all.join(QLatin1Char('/'));
    }
    return shown.join(QStringLiteral(", "));
}

// `error` may be null when only the result matters; it is written on failure alone.
std::optional<int> parseFieldValue(const CliField &f, const QString &text, QString *error)
{
    const auto fail = [&]() -> std::optional<int> {
        if (error)
            *error = (isListField(f)
                          ? QCoreApplication::translate("encoder-cli", "%1: %2 is not one of %3")
                          : QCoreApplication::translate("encoder-cli", "%1: %2 is not %3"))
                         .arg(QLatin1String(f.key), quoted(text), allowedValues(f));
        return std::nullopt;
    };
    if (!isListField(f)) {
        // A script means the value it gives: a fraction is not rounded here.
        const QString t = text.trimmed();
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        // Refuses only text that is a number and has a digit other than 0 after the point: "5.0"
        // passes as 5, "5.2" is refused as a fraction, and "5.2x" goes on to the general message
        // below.
        if (point >= 0 && textToInt32(t) &&
            t.mid(point + 1).contains(QRegularExpression(QStringLiteral("[1-9]")))) {
            if (error)
                *error =
                    QCoreApplication::translate("encoder-cli", "%1: %2 is a fraction; it takes %3")
                        .arg(QLatin1String(f.key), quoted(text), allowedValues(f));
            return std::nullopt;
        }
        const auto v = textToInt32(text);
        // Both ends are checked here because the conversion accepts any 32-bit integer; 0 and the
        // maximum itself are allowed.
        if (!v || *v < 0 || *v > maxOf(configFieldOf(f)))
            return fail();
        return *v;
    }
    const QStringList entries = entryTexts(f);
    const auto *names = namesOf(f);
    // The first match in list order wins, with the window's text tried before the English names of
    // the same entry. "CCW" for Direction gives 1. The text is not trimmed here, so a blank around
    // it prevents a match.
    for (int i = 0; i < entries.size(); ++i) {
        if (text.compare(entries.at(i), Qt::CaseInsensitive) == 0)
            return i;
        if (names)
            for (const QString &n : names->at(i))
                if (text.compare(n, Qt::CaseInsensitive) == 0)
                    return i;
    }
    return fail();
}

QString valueText(const CliField &f, int value)
{
    // value() gives an empty string for an index outside the list, where at() would assert, so an
    // unexpected value shows as blank.
    return isListField(f) ? entryTexts(f).value(value) : QString::number(value);
}
