/*
 * Maps the command line's field names to the window's controls, and turns the values of those
 * fields from text to int and back. One table pairs each key with a control and an English gloss;
 * the control's name then leads to the field's kind, its list entries and any English names for
 * them. Parsing, the list of allowed values and the glosses all draw on these same tables, so what
 * an error message offers is also what the parser accepts. The tables are built on first use and
 * not changed afterwards, so references and pointers into them stay good until the program ends.
 */
#include "config_keys.h"

#include "number_text.h"

#include <QRegularExpression>

namespace {
// Plain English names accepted for list entries, besides the window's texts.
struct EntryNames {
    const char *control;
    std::vector<QStringList> names; // per entry; the first is the gloss shown
};

const std::vector<EntryNames> &englishNames()
{
    // Rows match the control's list entries by position, and there must be one for each entry:
    // readers take row i with at(i), which throws when the row is missing. An entry without an
    // English name still needs its empty row, as the last one of Combo3 has.
    static const std::vector<EntryNames> names = {
        {"Combo8", {{"none"}, {"odd"}, {"even"}}},
        {"Combo3", {{"active"}, {"passive"}, {}}},
        {"Combo4", {{"single-turn", "single"}, {"multi-turn", "multi"}}},
        {"Combo5", {{"reciprocating"}, {"cyclic", "cycle"}, {"speed measurement", "speed"}}},
        {"Combo6", {{"clockwise", "cw"}, {"counter-clockwise", "ccw", "counterclockwise"}}},
        {"Combo7", {{"six sets", "6"}, {"seven sets", "7"}}},
    };
    return names;
}

// Null for a control without English names, such as Combo2; callers then use the entry texts
// alone.
const std::vector<QStringList> *namesOf(const CliField &f)
{
    for (const EntryNames &e : englishNames())
        if (QLatin1String(e.control) == QLatin1String(f.control))
            return &e.names;
    return nullptr;
}

bool hasChinese(const QString &text)
{
    // U+2E80 is where the CJK blocks begin. Accented Latin, Greek and Cyrillic letters lie below
    // it and do not count.
    for (QChar c : text)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

// Only means something for number fields, so callers test isListField() first.
int maxOf(const ConfigField &c)
{
    return c.kind == FieldKind::Number16 ? kMax16 : kMax31;
}
} // namespace

QString shortened(const QString &text)
{
    constexpr qsizetype kShown = 40;
    if (text.size() <= kShown)
        return text;
    return QStringLiteral("%1... (%2 characters)").arg(text.left(kShown)).arg(text.size());
}

QString quoted(const QString &text)
{
    const QString shown = shortened(text);
    if (shown.size() == text.size())
        return QLatin1Char('"') + text + QLatin1Char('"');
    // The dots stay inside the quotes and the count goes outside: 41 letters a give "aaa…a..." (41
    // characters), with 40 of them shown.
    const qsizetype cut = shown.indexOf(QLatin1String("... ("));
    return QLatin1Char('"') + shown.left(cut + 3) + QLatin1Char('"') + shown.mid(cut + 3);
}

const std::vector<CliField> &cliFields()
{
    static const std::vector<CliField> fields = {
        {"address", "Text1", "communication address"},
        {"baud", "Combo2", "baud rate"},
        {"parity", "Combo8", "parity"},
        {"protocol", "Combo3", "communication protocol"},
        {"turn_mode", "Combo4", "turn-counting mode"},
        {"work_mode", "Combo5", "working mode"},
        {"direction", "Combo6", "direction of rotation"},
        {"resolution", "Text4", "resolution per turn"},
        {"gear", "Combo7", "gear selection"},
        {"current_max", "Text5", "current upper limit"},
        {"current_min", "Text6", "current lower limit"},
        {"cycle", "Text2", "cycle value"},
        {"reciprocating", "Text3", "reciprocating value"},
        {"upper_limit", "Text7", "upper limit position"},
        {"lower_limit", "Text8", "lower limit position"},
    };
    return fields;
}

// The match is exact, case included. Null for an unknown key, and also for the read-only ones,
// which have no row in the table.
const CliField *cliField(const QString &key)
{
    for (const CliField &f : cliFields())
        if (key == QLatin1String(f.key))
            return &f;
    return nullptr;
}

const ConfigField &configFieldOf(const CliField &f)
{
    return configField(f.control);
}

FieldNames cliFieldNames()
{
    // Fields are matched by register, not by address. The two functions below each hold a copy of
    // this lambda, because they are called after this function has returned.
    const auto cliFieldFor = [](const ConfigField &field) -> const CliField * {
        for (const CliField &f : cliFields())
            if (configFieldOf(f).reg == field.reg)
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

const QStringList &readOnlyKeys()
{
    static const QStringList keys = {"position", "check", "version"};
    return keys;
}

bool isListField(const CliField &f)
{
    const FieldKind k = configFieldOf(f).kind;
    return k == FieldKind::ListIndex || k == FieldKind::ProtocolCode;
}

QStringList entryTexts(const CliField &f)
{
    return listEntries(f.control);
}

QString entryGloss(const CliField &f, int index)
{
    const auto *names = namesOf(f);
    const QStringList entries = entryTexts(f);
    // The index is checked before either at() uses it. An entry without Chinese characters needs
    // no gloss and gets an empty one.
    if (!names || index < 0 || index >= entries.size() || !hasChinese(entries.at(index)) ||
        names->at(index).isEmpty())
        return QString();
    return names->at(index).first();
}

QString allowedValues(const CliField &f)
{
    if (!isListField(f))
        return QStringLiteral("a whole number from 0 to %1").arg(maxOf(configFieldOf(f)));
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

std::optional<int> parseFieldValue(const CliField &f, const QString &text, QString *error)
{
    const auto fail = [&]() -> std::optional<int> {
        if (error)
            *error =
                QStringLiteral("%1: %2 is not %3%4")
                    .arg(QLatin1String(f.key), quoted(text),
                         isListField(f) ? QStringLiteral("one of ") : QString(), allowedValues(f));
        return std::nullopt;
    };
    if (!isListField(f)) {
        // A script means the value it gives: a fraction is not rounded here.
        const QString t = text.trimmed();
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        // "2.5" is refused here, while "2.0" has no digit from 1 to 9 after the point and goes on
        // to the range check. Text that is no number at all gets the general message from fail().
        if (point >= 0 && textToInt32(t) &&
            t.mid(point + 1).contains(QRegularExpression(QStringLiteral("[1-9]")))) {
            if (error)
                *error = QStringLiteral("%1: %2 is a fraction; it takes %3")
                             .arg(QLatin1String(f.key), quoted(text), allowedValues(f));
            return std::nullopt;
        }
        const auto v = textToInt32(text);
        if (!v || *v < 0 || *v > maxOf(configFieldOf(f)))
            return fail();
        return *v;
    }
    const QStringList entries = entryTexts(f);
    const auto *names = namesOf(f);
    // The result is the entry's position, not a number read from the text: "6" for Combo7 is a
    // name of its first entry and gives 0. The first match wins.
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
    // value() gives an empty text for an index outside the list, where at() would not allow one.
    return isListField(f) ? entryTexts(f).value(value) : QString::number(value);
}
