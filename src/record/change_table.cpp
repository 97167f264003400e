/*
 * Turns parsed lines of the record into rows of text, reading values through member(), which makes
 * a missing and a null value the same empty string. shownChanges() picks the lines and reverses
 * them, changeColumns() makes ten cells of each, and csvText() writes such rows out. Nothing is
 * kept between calls.
 */
#include "change_table.h"

#include <QDateTime>

#include <algorithm>
#include <set>

namespace {
// Strings lose their JSON quotes and objects are flattened recursively: {"a":1,"b":null} becomes
// "a=1 b=". nlohmann::json sorts its keys, so members appear by name and not in the order of the
// file.
QString text(const nlohmann::json &v)
{
    if (v.is_null())
        return QString();
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_object()) {
        QStringList members;
        for (auto it = v.begin(); it != v.end(); ++it)
            members << QStringLiteral("%1=%2").arg(QString::fromStdString(it.key()),
                                                   text(it.value()));
        return members.join(QLatin1Char(' '));
    }
    return QString::fromStdString(v.dump());
}

QString member(const nlohmann::json &line, const char *key)
{
    // find() on a value that is no object returns end(), so callers need not check the type first.
    const auto it = line.find(key);
    return it == line.end() ? QString() : text(*it);
}

std::optional<QDate> dateOf(const nlohmann::json &line)
{
    const QDateTime t = QDateTime::fromString(member(line, "time"), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    // The date at the offset written in the line, not the viewer's: 2024-03-01T00:30:00.000+02:00
    // counts as 1 March although it is still 29 February in UTC.
    return t.date();
}
} // namespace

bool ChangeFilter::matches(const nlohmann::json &line) const
{
    if (!port.isEmpty() && member(line, "port") != port)
        return false;
    // Both ends are inclusive. Once either is set, a line without a readable time, such as a
    // cut-off one, is left out.
    if (from || to) {
        const auto date = dateOf(line);
        if (!date || (from && *date < *from) || (to && *date > *to))
            return false;
    }
    return true;
}

QStringList changeColumns(const nlohmann::json &line)
{
    // Nine empty cells and the text keep the row at the same ten columns as any other.
    if (!line.is_object())
        return {QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                QString(), QString(), text(line)};
    QString error = member(line, "error");
    if (line.contains("cut_off"))
        error = member(line, "cut_off");
    // The preset appears in the column of what was written only when "after" is missing, null or
    // otherwise empty.
    return {member(line, "change"), member(line, "time"),      member(line, "program"),
            member(line, "action"), member(line, "port"),      member(line, "result"),
            member(line, "exception"), member(line, "after").isEmpty() ? member(line, "preset")
                                                                        : member(line, "after"),
            member(line, "read_back"), error};
}

std::vector<nlohmann::json> shownChanges(const std::vector<nlohmann::json> &all,
                                         const ChangeFilter &filter)
{
    std::vector<nlohmann::json> out;
    // Reverses the order of the record; times are not compared.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (filter.matches(*it))
            out.push_back(*it);
    return out;
}

QStringList recordedPorts(const std::vector<nlohmann::json> &all)
{
    // The set removes duplicates and sorts by character code, so "COM10" comes before "COM2".
    std::set<QString> ports;
    for (const nlohmann::json &line : all)
        if (line.is_object() && !member(line, "port").isEmpty())
            ports.insert(member(line, "port"));
    return QStringList(ports.begin(), ports.end());
}

QByteArray csvText(const QStringList &header, const std::vector<QStringList> &rows)
{
    const auto field = [](const QString &f) {
        if (!f.contains(QLatin1Char(',')) && !f.contains(QLatin1Char('"')) &&
            !f.contains(QLatin1Char('\n')) && !f.contains(QLatin1Char('\r')))
            return f;
        QString quoted = f;
        // Inner quotes are doubled before the outer ones are added, or those would be doubled too:
        // a"b becomes "a""b".
        quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    };
    QByteArray out;
    const auto line = [&](const QStringList &cells) {
        QStringList fields;
        for (const QString &c : cells)
            fields << field(c);
        out += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    line(header);
    for (const QStringList &r : rows)
        line(r);
    return out;
}
