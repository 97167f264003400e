/*
 * Turns text files into encoder register images and into batches of units. A unit's register file
 * goes through the same parser as a single one, and batch lines are cut into words the same way.
 * Results are built in a local copy and handed over only after the last line has passed, so a
 * failed call leaves the caller's data as it was. Error text gains context on the way up: line
 * number, then register file path, then the batch file's path and line.
 */
#include "register_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
bool parseNumber(const QString &text, int max, int &out)
{
    bool ok = false;
    // Only a 0x prefix selects hex: "0x10" is 16, while "010" is decimal 10. A bare "0x" or a
    // number too large for int clears ok.
    const int v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                      ? text.mid(2).toInt(&ok, 16)
                      : text.toInt(&ok, 10);
    if (!ok || v < 0 || v > max)
        return false;
    out = v;
    return true;
}
// The words of a line, without its '#' comment.
QStringList wordsOf(QString line)
{
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        line.truncate(hash);
    // simplified() turns tabs and a trailing carriage return into plain spaces, so "0x01\t5\r"
    // gives two words. A blank or comment-only line gives an empty list, which callers skip.
    return line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

bool parseRegisterText(const QString &text, EncoderSim::Registers &regs, QString *error)
{
    EncoderSim::Registers result = regs;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = wordsOf(lines[i]);
        if (fields.isEmpty())
            continue;
        int r = 0;
        int v = 0;
        // The size test comes first because fields[1] exists only after it.
        if (fields.size() != 2 || !parseNumber(fields[0], EncoderSim::kRegisterCount - 1, r) ||
            !parseNumber(fields[1], 0xFFFF, v)) {
            if (error)
                *error = QStringLiteral("line %1: expected \"REGISTER VALUE\" with a register "
                                        "0x00-0x1B and a value 0-65535: %2")
                             .arg(i + 1)
                             .arg(lines[i].trimmed());
            return false;
        }
        // When a register is named twice, the later line wins.
        result[r] = static_cast<uint16_t>(v);
    }
    regs = result;
    return true;
}

bool loadRegisterFile(const QString &path, EncoderSim::Registers &regs, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const bool ok = parseRegisterText(QString::fromUtf8(file.readAll()), regs, error);
    if (!ok && error)
        *error = path + QStringLiteral(", ") + *error;
    return ok;
}

bool loadUnitsFile(const QString &path, const SimUnit &base, QList<SimUnit> &units,
                   QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // With /a/b/units.txt, the word "u1.txt" loads /a/b/u1.txt whatever the working directory; an
    // absolute path is used unchanged.
    const QDir dir = QFileInfo(path).absoluteDir();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QList<SimUnit> result;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList words = wordsOf(lines[i]);
        if (words.isEmpty())
            continue;
        const auto bad = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("%1, line %2: %3").arg(path).arg(i + 1).arg(why);
            return false;
        };
        // Each line starts from a fresh copy of base, so one unit's faults do not carry over to
        // the next.
        SimUnit unit = base;
        QString why;
        if (!loadRegisterFile(dir.absoluteFilePath(words.first()), unit.registers, &why))
            return bad(why);
        for (const QString &word : words.mid(1)) {
            // "leave-after=" is 12 characters long, so mid(12) is the number: "leave-after=500"
            // gives 500. Above 3600000 ms (one hour) the word is refused like an unknown one.
            int ms = 0;
            if (word == QLatin1String("refuse-write"))
                unit.faults.refuseConfigWrite = true;
            else if (word.startsWith(QLatin1String("leave-after=")) &&
                     parseNumber(word.mid(12), 3600000, ms))
                unit.leaveAfterMs = ms;
            else
                return bad(QStringLiteral("\"%1\" is neither refuse-write nor leave-after=MS")
                               .arg(word));
        }
        result << unit;
    }
    // A file of blanks and comments fails too, so success means at least one unit.
    if (result.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 names no register file").arg(path);
        return false;
    }
    units = result;
    return true;
}
