/*
 * Turns what the station learned about one encoder into text, and keeps the log file that text
 * goes to. Raw replies become register lists, two such lists are compared field by field, and the
 * result travels in a UnitRecord that is rendered once for people and once as JSON.
 * StationLog::open() has to succeed before append() is used: it reads the existing log, takes the
 * highest unit number from it and ends an unfinished last line, so that new lines start on a line
 * of their own.
 */
#include "station_log.h"

#include "config_io.h"
#include "config_keys.h"
#include "file_sync.h"
#include "reply.h"
#include "reply_decode.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// The fields that decide where an encoder answers.
bool isLineField(const CliField &f)
{
    const QLatin1String key(f.key);
    return key == QLatin1String("baud") || key == QLatin1String("parity") ||
           key == QLatin1String("address");
}

// A field's value as `held` shows it, by the window's decoding; nothing when
// it cannot be shown (outside its list, top bit set).
std::optional<int> heldValue(const CliField &f, const std::vector<uint16_t> &held)
{
    // Number fields use whole registers, while lists and protocol codes use the low byte alone:
    // 0x0103 in a list field reads as entry 3. `held` is indexed without a bounds check, so the
    // caller must have tested its length.
    const ConfigField &c = configFieldOf(f);
    const int low = held[c.reg] & 0xFF;
    switch (c.kind) {
    case FieldKind::Number16:
        return held[c.reg];
    case FieldKind::Number32:
        // The high word comes first: 0x0001 then 0x0000 gives 65536. With the top bit set the
        // value would not fit a non-negative int.
        if (held[c.reg] & 0x8000)
            return std::nullopt;
        return int(uint32_t(held[c.reg]) << 16 | held[c.reg + 1]);
    case FieldKind::ListIndex:
        if (low >= listEntries(c.field).size())
            return std::nullopt;
        return low;
    case FieldKind::ProtocolCode: {
        const int entry = protocolEntryForCode(low);
        return entry >= 0 ? std::optional<int>(entry) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The value passed through `convert`, or JSON null for an empty optional, so a member stays in the
// log line even when its value was never learned.
template <typename T, typename F>
nlohmann::ordered_json orNull(const std::optional<T> &v, F &&convert)
{
    return v ? nlohmann::ordered_json(convert(*v)) : nlohmann::ordered_json(nullptr);
}
} // namespace

QStringList changedFields(const std::vector<uint16_t> &before, const std::vector<uint16_t> &now)
{
    QStringList changed;
    // Guards the unchecked indexing in heldValue() and below.
    const auto covers = [](const std::vector<uint16_t> &regs) {
        return regs.size() >= std::size_t(Reg::ConfigWriteCount);
    };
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
        // Two values that cannot be shown compare equal as empty optionals, so the raw registers
        // decide for them: in a list of 4 entries, 9 before and 12 now is a change, 9 and 9 is
        // not.
        if (from == to && (from || before[configFieldOf(f).reg] == now[configFieldOf(f).reg]))
            continue;
        if (!isLineField(f)) {
            changed << QLatin1String(f.key);
            continue;
        }
        // One arg() call with all three texts fills the places in a single pass, so a percent sign
        // inside a value is not taken for a place.
        changed << QStringLiteral("%1 %2→%3")
                       .arg(QLatin1String(f.key), shown(f, before, from), shown(f, now, to));
    }
    return changed;
}

std::vector<uint16_t> configurationReplyRegisters(const QByteArray &reply)
{
    std::vector<uint16_t> regs;
    // Header, 21 registers of two bytes and the CRC make 47 bytes. Length is the only test here;
    // the CRC and the kind of reply are not looked at.
    if (reply.size() != kReplyData + 2 * Reg::ConfigReadCount + 2)
        return regs;
    // Read as unsigned bytes, high byte first: 0x12 0x34 becomes 0x1234. A plain char may be
    // signed, and 0x80 or above would then spoil the combined value.
    const auto *p = reinterpret_cast<const uint8_t *>(reply.constData()) + kReplyData;
    for (int i = 0; i < Reg::ConfigReadCount; ++i)
        regs.push_back(uint16_t(p[2 * i] << 8 | p[2 * i + 1]));
    return regs;
}

const char *resultText(UnitRecord::Result result)
{
    switch (result) {
    case UnitRecord::Result::Ok:
        return "OK";
    case UnitRecord::Result::Failed:
        return "FAILED";
    case UnitRecord::Result::Interrupted:
        return "INTERRUPTED";
    case UnitRecord::Result::NotConfigured:
        return "NOT CONFIGURED";
    case UnitRecord::Result::AlreadyConfigured:
        return "ALREADY CONFIGURED";
    }
    return "FAILED";
}

QString unitLine(const UnitRecord &r)
{
    QString line = QStringLiteral("#%1  %2").arg(r.unit).arg(QLatin1String(resultText(r.result)));
    // Nothing was written to such a unit, so its line ends before the changed fields and the
    // preset.
    if (r.result == UnitRecord::Result::AlreadyConfigured)
        return line + QStringLiteral("  ") +
               (r.version ? versionText(*r.version) : QStringLiteral("Ver----")) +
               (r.check ? QStringLiteral("  ") + *r.check : QString()) +
               QStringLiteral("  holds the configuration; not written again");
    if (r.result != UnitRecord::Result::Ok)
        return line + QStringLiteral("  ") + r.error;
    line +=
        QStringLiteral("  ") + (r.version ? versionText(*r.version) : QStringLiteral("Ver----"));
    if (r.check)
        line += QStringLiteral("  ") + *r.check;
    const QStringList changed = r.changed.value_or(QStringList());
    const qsizetype n = changed.size();
    // The count is filled into the plural text alone; the other two have no place for it.
    line += n == 0   ? QStringLiteral("  no field changed")
            : n == 1 ? QStringLiteral("  1 field changed: ")
                     : QStringLiteral("  %1 fields changed: ").arg(n);
    line += changed.join(QStringLiteral(", "));
    if (r.preset)
        line += QStringLiteral("  preset %1").arg(*r.preset);
    return line;
}

nlohmann::ordered_json unitJson(const UnitRecord &r)
{
    // ordered_json keeps members in the order they are assigned, so moving a line below changes
    // the layout of the log.
    nlohmann::ordered_json o;
    // With its zone, so that logs of stations in other places can be merged.
    o["time"] = utf8(r.time.toOffsetFromUtc(r.time.offsetFromUtc()).toString(Qt::ISODateWithMs));
    o["unit"] = r.unit;
    o["port"] = utf8(r.port);
    o["result"] = resultText(r.result);
    const auto configuration = [](const Configuration &c) {
        return configurationObject(c, std::nullopt);
    };
    o["before"] = orNull(r.before, configuration);
    o["before_registers"] = r.beforeRegisters.empty() ? nlohmann::ordered_json(nullptr)
                                                      : nlohmann::ordered_json(r.beforeRegisters);
    o["after"] = orNull(r.after, configuration);
    o["version"] = orNull(r.version, [](int v) { return v; });
    o["check"] = orNull(r.check, utf8);
    // Null and an empty list differ here: null means the changes are not known, [] that no field
    // changed.
    o["changed"] = orNull(r.changed, [](const QStringList &fields) {
        // Made an array explicitly, since a default-constructed value with nothing pushed would be
        // written as null.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString &c : fields)
            list.push_back(utf8(c));
        return list;
    });
    o["preset"] = orNull(r.preset, [](int32_t v) { return v; });
    o["ms"] = orNull(r.ms, [](qint64 v) { return v; });
    o["error"] =
        r.error.isEmpty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(utf8(r.error));
    return o;
}

int lastUnitNumber(const QByteArray &log)
{
    int last = 0;
    for (const QByteArray &line : log.split('\n')) {
        // With exceptions turned off, bad text gives a discarded value instead of a throw; the
        // empty piece after the last line end is passed over this way too.
        const auto o = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        if (o.is_discarded() || !o.is_object())
            continue;
        const auto unit = o.find("unit");
        // The highest number counts, not the last one: units 3, 7, 5 give 7, so the next unit is
        // 8.
        if (unit != o.end() && unit->is_number_integer())
            last = std::max(last, unit->get<int>());
    }
    return last;
}

qint64 medianMs(std::vector<qint64> ms)
{
    if (ms.empty())
        return 0;
    // `ms` is the function's own copy, so sorting leaves the caller's order alone. 900, 1200, 1000
    // gives 1000; with 1100 added, the middle pair gives 1050.
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
}

QByteArray endCutOffLine(const QByteArray &fragment)
{
    const auto whole = nlohmann::json::parse(fragment.constBegin(), fragment.constEnd(), nullptr,
                                             false);
    // Being valid JSON is not enough: a fragment such as 12 parses, but is wrapped because it is
    // no object.
    if (!whole.is_discarded() && whole.is_object())
        return fragment;
    // A cut may fall inside a character: what cannot be read as UTF-8 is replaced.
    nlohmann::ordered_json wrapped;
    wrapped["cut_off"] = fragment.toStdString();
    // Indent -1 keeps the object on one line, and dump() escapes quotes in the fragment. The
    // default error handler would throw on broken UTF-8.
    return QByteArray::fromStdString(
        wrapped.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool StationLog::open(const QString &path, QString *error)
{
    // A device, a pipe or a directory cannot be read back or synced: reading
    // /dev/full never ends, and /dev/null cannot be synced.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("it is not a regular file; the log must be a file, which is "
                                "created if it does not exist");
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        *error = m_file.errorString();
        return false;
    }
    // Append mode opens at the end, so reading has to go back to the start first.
    m_file.seek(0);
    const QByteArray text = m_file.readAll();
    // readAll() returns whatever it got, and a log read in part could give a unit number already
    // used.
    if (m_file.error() != QFileDevice::NoError) {
        *error = m_file.errorString();
        // Closed so that isOpen() is false after this failure.
        m_file.close();
        return false;
    }
    // Taken before the mending; a last line that lost only its line end still counts with its
    // unit.
    m_lastUnit = lastUnitNumber(text);
    m_repair.clear();
    if (text.isEmpty() || text.endsWith('\n'))
        return true;
    // A crash or a power cut in the middle of a line: the line is ended, its
    // text kept, before anything else is appended.
    const qsizetype start = text.lastIndexOf('\n') + 1;
    // Without any line end in the log, lastIndexOf() gives -1, `start` is 0 and the whole text is
    // the fragment.
    const QByteArray fragment = text.mid(start);
    const QByteArray ended = endCutOffLine(fragment);
    const bool wrapped = ended != fragment;
    // Only a line end lost: it is added; else the fragment is put in its wrapping.
    const QByteArray line = wrapped ? ended + '\n' : QByteArray("\n");
    // The fragment is cut away before its wrapped form is written, or both would stand in the log.
    // With the last line end at byte 149 of 200, the file shrinks to 150 bytes and the new line
    // goes there. A failed step stops the ones after it.
    if ((wrapped && !m_file.resize(start)) || m_file.write(line) != line.size() ||
        !m_file.flush() || !syncToDisk(m_file)) {
        *error = QStringLiteral("cannot end its last line, which was cut off: %1")
                     .arg(m_file.errorString());
        m_file.close();
        return false;
    }
    m_repair = wrapped ? QStringLiteral("its last line was cut off (%1 bytes, from a crash or a "
                                        "power cut); its text is kept on that line as "
                                        "{\"cut_off\": ...}, so that every line reads as JSON")
                             .arg(fragment.size())
                       : QStringLiteral("its last line had lost its line end, which was added");
    return true;
}

bool StationLog::append(const QByteArray &line, QString *error)
{
    // `line` must hold no line end of its own. m_lastUnit is not moved here, so nextUnit() keeps
    // answering from what open() found.
    const QByteArray whole = line + '\n';
    // A short write counts as a failure. flush() hands Qt's buffer to the system, so it has to
    // come before the sync.
    if (m_file.write(whole) != whole.size() || !m_file.flush() || !syncToDisk(m_file)) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}
