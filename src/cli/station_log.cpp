/*
 * Turns the record of one unit, and the tally of a whole run, into text for people and JSON for
 * machines. The text is translated, while the JSON keeps English words and puts null where
 * something is not known. The register helpers above them decode a configuration reply and compare
 * two register blocks field by field. StationTally::add() remembers just the last result, so the
 * tries of one unit must reach it one after another, with no other unit between.
 */
#include "station_log.h"

#include "config_io.h"
#include "config_keys.h"
#include "reply.h"
#include "reply_decode.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// The fields that decide where an encoder answers.
bool isLineField(const CliField &f)
{
    return f.field == Field::Baud || f.field == Field::Parity || f.field == Field::Address;
}

// A field's value as `held` shows it, by the window's decoding; nothing when
// it cannot be shown (outside its list, top bit set).
std::optional<int> heldValue(const CliField &f, const std::vector<uint16_t> &held)
{
    const ConfigField &c = configFieldOf(f);
    // List and protocol fields are decoded from the low byte alone: a register of 0x0103 reads as
    // 3, the same as 0x0003.
    const int low = held[c.reg] & 0xFF;
    switch (c.kind) {
    case FieldKind::Number16:
        return held[c.reg];
    case FieldKind::Number32:
        // With the top bit set the two words would not fit a non-negative int, so there is no
        // value to show.
        if (held[c.reg] & 0x8000)
            return std::nullopt;
        // High word first: 0x0001 followed by 0x0002 gives 0x00010002, that is 65538. The block
        // must reach one register past c.reg.
        return int(uint32_t(held[c.reg]) << 16 | held[c.reg + 1]);
    case FieldKind::ListIndex:
        if (low >= listEntries(c.field).size())
            return std::nullopt;
        return low;
    case FieldKind::ProtocolCode: {
        // The entry is returned, not the code, so two codes of one entry compare as equal.
        const int entry = protocolEntryForCode(low);
        return entry >= 0 ? std::optional<int>(entry) : std::nullopt;
    }
    }
    return std::nullopt;
}

// The field a change names, by its key ("baud 9600→115200" is baud's).
std::string fieldOfChange(const QString &change)
{
    for (const CliField &f : cliFields()) {
        const QLatin1String key(f.key);
        // The space after the key keeps a short key from matching a longer one that begins with
        // it. Text that fits no key is returned whole.
        if (change == key || change.startsWith(key + QLatin1Char(' ')))
            return f.key;
    }
    return change.toStdString();
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

template <typename T, typename F>
nlohmann::ordered_json orNull(const std::optional<T> &v, F &&convert)
{
    // Both arms are wrapped in the JSON type because the conditional needs one common type;
    // convert runs only when there is a value.
    return v ? nlohmann::ordered_json(convert(*v)) : nlohmann::ordered_json(nullptr);
}
} // namespace

QStringList changedFields(const std::vector<uint16_t> &before, const std::vector<uint16_t> &now)
{
    QStringList changed;
    const auto covers = [](const std::vector<uint16_t> &regs) {
        return regs.size() >= std::size_t(Reg::ConfigWriteCount);
    };
    // heldValue() indexes the registers without a bounds check, so short blocks have to be turned
    // away before the loop.
    if (!covers(before) || !covers(now))
        return changed;
    const auto shown = [](const CliField &f, const std::vector<uint16_t> &regs,
                          const std::optional<int> &value) {
        return value ? valueText(f, *value)
                     : QStringLiteral("(register %1)").arg(regs[configFieldOf(f).reg]);
    };
    for (const CliField &f : cliFields()) {
        const auto from = heldValue(f, before);
        const auto to = heldValue(f, now);
        // Two values that cannot be shown are both empty and so compare equal; then the raw
        // registers decide. Outside a list, 7 and 9 are a change, 7 and 7 are not.
        if (from == to && (from || before[configFieldOf(f).reg] == now[configFieldOf(f).reg]))
            continue;
        if (!isLineField(f)) {
            changed << QLatin1String(f.key);
            continue;
        }
        changed << QStringLiteral("%1 %2→%3")
                       .arg(QLatin1String(f.key), shown(f, before, from), shown(f, now, to));
    }
    return changed;
}

std::vector<uint16_t> configurationReplyRegisters(const QByteArray &reply)
{
    std::vector<uint16_t> regs;
    // The length must match exactly: 3 bytes before the data, 21 registers of 2 bytes and 2 bytes
    // after them make 47. Nothing but the length is tested here.
    if (reply.size() != kReplyData + 2 * Reg::ConfigReadCount + 2)
        return regs;
    // Read as unsigned bytes: where char is signed, a byte from 0x80 up would turn negative and
    // spoil the combined value.
    const auto *p = reinterpret_cast<const uint8_t *>(reply.constData()) + kReplyData;
    // High byte first: 0x12 then 0x34 becomes 0x1234.
    for (int i = 0; i < Reg::ConfigReadCount; ++i)
        regs.push_back(uint16_t(p[2 * i] << 8 | p[2 * i + 1]));
    return regs;
}

const char *resultText(UnitRecord::Result result)
{
    // QT_TRANSLATE_NOOP only marks the words for translation and yields them unchanged, which is
    // why the log can use them as they are.
    switch (result) {
    case UnitRecord::Result::Ok:
        return QT_TRANSLATE_NOOP("encoder-cli", "OK");
    case UnitRecord::Result::Failed:
        return QT_TRANSLATE_NOOP("encoder-cli", "FAILED");
    case UnitRecord::Result::Interrupted:
        return QT_TRANSLATE_NOOP("encoder-cli", "INTERRUPTED");
    case UnitRecord::Result::NotConfigured:
        return QT_TRANSLATE_NOOP("encoder-cli", "NOT CONFIGURED");
    case UnitRecord::Result::AlreadyConfigured:
        return QT_TRANSLATE_NOOP("encoder-cli", "ALREADY CONFIGURED");
    }
    return "FAILED";
}

namespace {
QString said(const char *source)
{
    // The context has to be the one in the QT_TRANSLATE_NOOP marks, or the lookup finds nothing
    // and the source text is shown.
    return QCoreApplication::translate("encoder-cli", source);
}
} // namespace

QString unitLine(const UnitRecord &r)
{
    // Unit 0 has no number to show, so its line begins with the result.
    QString line =
        (r.unit > 0 ? QStringLiteral("#%1  ").arg(r.unit) : QString()) + said(resultText(r.result));
    if (r.tries > 1)
        line += said(QT_TRANSLATE_NOOP("encoder-cli", "  try %1")).arg(r.tries);
    // Returns before the error branch below, since this result is not Ok either but has no failure
    // to explain.
    if (r.result == UnitRecord::Result::AlreadyConfigured)
        return line + QStringLiteral("  ") +
               (r.version ? versionText(*r.version) : QStringLiteral("Ver----")) +
               (r.check ? QStringLiteral("  ") + *r.check : QString()) +
               said(QT_TRANSLATE_NOOP("encoder-cli",
                                      "  holds the configuration; not written again"));
    // Any other result that is not Ok ends with its error; version, check and changes are left
    // out.
    if (r.result != UnitRecord::Result::Ok)
        return line + QStringLiteral("  ") + r.error.translated();
    line +=
        QStringLiteral("  ") + (r.version ? versionText(*r.version) : QStringLiteral("Ver----"));
    if (r.check)
        line += QStringLiteral("  ") + *r.check;
    const QStringList changed = r.changed.value_or(QStringList());
    const qsizetype n = changed.size();
    // One change has its own wording, without a count, so its %1 is the list; in the plural %1 is
    // the count and %2 the list.
    line += n == 0   ? said(QT_TRANSLATE_NOOP("encoder-cli", "  no field changed"))
            : n == 1 ? said(QT_TRANSLATE_NOOP("encoder-cli", "  1 field changed: %1"))
                           .arg(changed.join(QStringLiteral(", ")))
                     : said(QT_TRANSLATE_NOOP("encoder-cli", "  %1 fields changed: %2"))
                           .arg(n)
                           .arg(changed.join(QStringLiteral(", ")));
    if (r.preset)
        line += said(QT_TRANSLATE_NOOP("encoder-cli", "  preset %1")).arg(*r.preset);
    return line;
}

nlohmann::ordered_json unitJson(const UnitRecord &r)
{
    // ordered_json keeps members in the order they are first assigned, so the order of these
    // statements is the order in the log.
    nlohmann::ordered_json o;
    // With its zone, so that logs of stations in other places can be merged.
    o[JsonKey::schema] = kStationLogSchema;
    // ISO text of a plain local time carries no offset; converted to a fixed offset, it ends in
    // one such as +02:00.
    o[JsonKey::time] =
        utf8(r.time.toOffsetFromUtc(r.time.offsetFromUtc()).toString(Qt::ISODateWithMs));
    o[JsonKey::unit] =
        r.unit > 0 ? nlohmann::ordered_json(r.unit) : nlohmann::ordered_json(nullptr);
    o[JsonKey::tries] = r.tries;
    o[JsonKey::port] = utf8(r.port);
    // Made an object from the start, so that a station without tags logs {} and not null. A key
    // given twice keeps its last value.
    nlohmann::ordered_json tags = nlohmann::ordered_json::object();
    for (const auto &[key, value] : r.tags)
        tags[utf8(key)] = utf8(value);
    o[JsonKey::tags] = tags;
    o[JsonKey::result] = resultText(r.result);
    const auto configuration = [](const Configuration &c) {
        return configurationObject(c, std::nullopt);
    };
    o[JsonKey::before] = orNull(r.before, configuration);
    o[JsonKey::beforeRegisters] = r.beforeRegisters.empty()
                                      ? nlohmann::ordered_json(nullptr)
                                      : nlohmann::ordered_json(r.beforeRegisters);
    o[JsonKey::after] = orNull(r.after, configuration);
    o[JsonKey::version] = orNull(r.version, [](int v) { return v; });
    o[JsonKey::check] = orNull(r.check, utf8);
    // Only keys are logged: "baud 9600→115200" becomes "baud". An empty list stays [], which says
    // nothing changed, while null says it is not known.
    o[JsonKey::changed] = orNull(r.changed, [](const QStringList &fields) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString &c : fields)
            list.push_back(fieldOfChange(c));
        return list;
    });
    o[JsonKey::preset] = orNull(r.preset, [](int32_t v) { return v; });
    o[JsonKey::ms] = orNull(r.ms, [](qint64 v) { return v; });
    o[JsonKey::error] = r.error.isEmpty() ? nlohmann::ordered_json(nullptr)
                                          : nlohmann::ordered_json(utf8(r.error.english()));
    return o;
}

// Takes a copy because sorting reorders it; the caller's times stay as they were.
qint64 medianMs(std::vector<qint64> ms)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    // An even count averages the middle two in whole numbers: 10, 20, 25, 40 gives (20 + 25) / 2 =
    // 22.
    return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
}

// Gives a reference, so that add() can raise a counter or take a result back through the same
// mapping.
int &StationTally::countOf(UnitRecord::Result result)
{
    switch (result) {
    case UnitRecord::Result::Ok:
        return ok;
    case UnitRecord::Result::NotConfigured:
        return notConfigured;
    case UnitRecord::Result::AlreadyConfigured:
        return alreadyConfigured;
    case UnitRecord::Result::Failed:
    case UnitRecord::Result::Interrupted:
        break;
    }
    return failed; // interrupted ones included
}

void StationTally::add(const UnitRecord &r, bool logged)
{
    // A retry takes back the earlier result and leaves `units` alone: a unit that fails, then
    // succeeds on try 2, ends as units 1, failed 0, ok 1.
    if (r.tries > 1 && m_last)
        --countOf(*m_last);
    else
        ++units;
    m_last = r.result;
    ++countOf(r.result);
    // Counts records, not units: a first try that was not logged stays counted after a retry that
    // was.
    notLogged += logged ? 0 : 1;
    // The time a unit takes to configure: those found configured or elsewhere were not.
    if (r.ms && r.result != UnitRecord::Result::NotConfigured &&
        r.result != UnitRecord::Result::AlreadyConfigured)
        ms.push_back(*r.ms);
}

QString summaryLine(const StationTally &t)
{
    // The singular text does not take the number of units, so its %1 is the OK count, where the
    // plural has it as %2.
    QString line = t.units == 1
                       ? said(QT_TRANSLATE_NOOP("encoder-cli", "1 unit: %1 OK, %2 failed"))
                             .arg(t.ok)
                             .arg(t.failed)
                       : said(QT_TRANSLATE_NOOP("encoder-cli", "%1 units: %2 OK, %3 failed"))
                             .arg(t.units)
                             .arg(t.ok)
                             .arg(t.failed);
    if (t.notConfigured)
        line += said(QT_TRANSLATE_NOOP("encoder-cli", ", %1 not configured")).arg(t.notConfigured);
    if (t.alreadyConfigured)
        line += said(QT_TRANSLATE_NOOP("encoder-cli", ", %1 already configured"))
                    .arg(t.alreadyConfigured);
    if (t.notLogged)
        line += said(QT_TRANSLATE_NOOP("encoder-cli", ", %1 not logged")).arg(t.notLogged);
    // Without times medianMs() would give 0, which would read as a measured value.
    if (!t.ms.empty())
        line +=
            said(QT_TRANSLATE_NOOP("encoder-cli", "; %1 ms per unit (median)")).arg(medianMs(t.ms));
    return line;
}

// Unlike summaryLine(), writes the counts that are 0 too, so a reader finds the same members each
// time.
nlohmann::ordered_json summaryJson(const StationTally &t)
{
    nlohmann::ordered_json s;
    s[JsonKey::units] = t.units;
    s[JsonKey::ok] = t.ok;
    s[JsonKey::failed] = t.failed;
    s[JsonKey::notConfigured] = t.notConfigured;
    s[JsonKey::alreadyConfigured] = t.alreadyConfigured;
    s[JsonKey::notLogged] = t.notLogged;
    s[JsonKey::medianMs] =
        t.ms.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(medianMs(t.ms));
    return s;
}
