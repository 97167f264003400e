#include "cli_options.h"

#include "config_keys.h"
#include "number_text.h"

namespace {
constexpr int kMaxAddress = 247;
constexpr int kMaxTimeoutMs = 60000;
constexpr int kMaxRetries = 10;
constexpr int kMaxCount = 1000000;

const QStringList &commands()
{
    static const QStringList c = {"read", "write", "set", "preset", "watch", "scan", "station"};
    return c;
}

bool isArgument(const QString &word)
{
    return word == QLatin1String("-") || !word.startsWith(QLatin1Char('-')) ||
           (word.size() > 1 && (word.at(1).isDigit() || word.at(1) == QLatin1Char('.')));
}

std::optional<int> numberIn(const QString &text, int min, int max)
{
    const auto v = textToInt32(text);
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return *v;
}
} // namespace

ParsedOptions parseCliOptions(const QStringList &args)
{
    ParsedOptions out;
    CliOptions &o = out.options;
    const auto fail = [&out](const QString &why) {
        out.ok = false;
        out.error = why;
        return out;
    };
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &word = args.at(i);
        if (optionsEnded || isArgument(word)) {
            positional << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            o.help = true;
            continue;
        }
        QString name = word.mid(2);
        std::optional<QString> value;
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        const auto flag = [&](bool &target) {
            if (value)
                return false;
            target = true;
            return true;
        };
        if (!word.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("unknown option %1; see --help").arg(word));
        if (name == QLatin1String("trace") || name == QLatin1String("json") ||
            name == QLatin1String("version")) {
            bool &target = name == QLatin1String("trace")  ? o.trace
                           : name == QLatin1String("json") ? o.json
                                                           : o.version;
            if (!flag(target))
                return fail(QStringLiteral("--%1 takes no value").arg(name));
            continue;
        }
        static const QStringList valued = {"port",    "baud",    "parity", "address",
                                           "timeout", "retries", "preset", "log",
                                           "count"};
        if (!valued.contains(name))
            return fail(QStringLiteral("unknown option --%1; see --help").arg(name));
        if (!value) {
            if (i + 1 >= args.size())
                return fail(QStringLiteral("--%1 needs a value").arg(name));
            value = args.at(++i);
        }
        const QString v = *value;
        if (name == QLatin1String("port")) {
            if (v.isEmpty())
                return fail(QStringLiteral("--port needs a port name (COMn or a device path)"));
            o.ports << v;
        } else if (name == QLatin1String("preset")) {
            o.preset = v;
        } else if (name == QLatin1String("log")) {
            if (v.isEmpty())
                return fail(QStringLiteral("--log needs a file name"));
            o.log = v;
        } else if (name == QLatin1String("baud") || name == QLatin1String("parity")) {
            const CliField &f =
                *cliField(QLatin1String(name == QLatin1String("baud") ? "baud" : "parity"));
            QString why;
            const auto index = parseFieldValue(f, v, &why);
            if (!index)
                return fail(QStringLiteral("--") + why);
            (name == QLatin1String("baud") ? o.line.baudIndex : o.line.parityIndex) = *index;
            o.lineGiven = true;
        } else {
            // The whole-number options: their range, and what the number counts.
            const struct {
                const char *name;
                int min, max;
                const char *what;
            } numbers[] = {{"address", 0, kMaxAddress, "a whole number"},
                           {"timeout", 1, kMaxTimeoutMs, "a whole number of milliseconds"},
                           {"retries", 0, kMaxRetries, "a whole number"},
                           {"count", 1, kMaxCount, "a whole number"}};
            for (const auto &n : numbers) {
                if (name != QLatin1String(n.name))
                    continue;
                const auto value = numberIn(v, n.min, n.max);
                if (!value)
                    return fail(QStringLiteral("--%1: \"%2\" is not %3 from %4 to %5")
                                    .arg(name, v, QLatin1String(n.what))
                                    .arg(n.min)
                                    .arg(n.max));
                if (name == QLatin1String("address"))
                    o.address = *value;
                else if (name == QLatin1String("timeout"))
                    o.timeoutMs = *value;
                else if (name == QLatin1String("count"))
                    o.count = *value;
                else
                    o.retries = *value;
            }
        }
    }
    if (o.help || o.version) {
        out.ok = true;
        return out;
    }
    if (positional.isEmpty())
        return fail(QStringLiteral("no command given; one of %1 (see --help)")
                        .arg(commands().join(QStringLiteral(", "))));
    o.command = positional.takeFirst();
    o.arguments = positional;
    if (!commands().contains(o.command))
        return fail(QStringLiteral("unknown command \"%1\"; one of %2")
                        .arg(o.command, commands().join(QStringLiteral(", "))));
    const qsizetype n = o.arguments.size();
    if ((o.command == QLatin1String("read") || o.command == QLatin1String("watch") ||
         o.command == QLatin1String("scan")) &&
        n != 0)
        return fail(QStringLiteral("%1 takes no arguments, not \"%2\"")
                        .arg(o.command, o.arguments.first()));
    if (o.command == QLatin1String("write") && n != 1)
        return fail(QStringLiteral("write takes one file, or - for standard input"));
    if (o.command == QLatin1String("preset") && n != 1)
        return fail(
            QStringLiteral("preset takes one value, a whole number from 0 to %1").arg(kMax31));
    if (o.command == QLatin1String("station") && n != 1)
        return fail(QStringLiteral("station takes one configuration file, or - for standard "
                                   "input"));
    if (o.command != QLatin1String("station") && (o.preset || !o.log.isEmpty() || o.count))
        return fail(QStringLiteral("--preset, --log and --count are options of station"));
    if (o.command == QLatin1String("set") && n == 0)
        return fail(QStringLiteral("set takes one or more KEY=VALUE"));
    if (o.command == QLatin1String("scan") && o.lineGiven)
        return fail(QStringLiteral("scan tries every baud rate and parity; --baud and --parity "
                                   "do not apply to it"));
    if (o.command != QLatin1String("scan") && o.ports.size() > 1)
        return fail(QStringLiteral("only scan takes more than one --port"));
    out.ok = true;
    return out;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: encoder-cli [OPTIONS] COMMAND [ARGUMENTS]\n"
        "Configure an absolute encoder on an RS485 line (MODBUS RTU) from a script.\n"
        "\n"
        "Commands:\n"
        "  read                 the configuration, check result, version and position\n"
        "  write FILE|-         write a configuration in read --json's form, then read it back\n"
        "  set KEY=VALUE...     change named fields: read, change, write all 19 registers,\n"
        "                       read back\n"
        "  preset VALUE         preset the position (0 to 2147483647), then read it back\n"
        "  watch                print the position five times a second until interrupted\n"
        "  scan                 find the encoder at any of its 6 baud rates x 3 parities\n"
        "  station FILE|-       a production station: wait for an encoder, write FILE, read\n"
        "                       it back, log it, wait for the next one (see Station options)\n"
        "\n"
        "Options:\n"
        "  --port PORT          COMn or a device path (scan: may be repeated); default: the\n"
        "                       first port the window would list (scan: every one)\n"
        "  --baud N             4800, 9600, 19200, 38400, 57600 or 115200 (default 115200)\n"
        "  --parity P           none, odd or even (or 无校验, ODD, EVEN; default none)\n"
        "  --address N          slave address 0 to 247 (default 0, as the window)\n"
        "  --timeout MS         wait for an answer to begin, per try (default 300)\n"
        "  --retries N          further tries of an unanswered request (default 2; scan 0)\n"
        "  --trace              every frame on standard error\n"
        "  --json               output for programs\n"
        "  -h, --help           this text\n"
        "  --version            the program's version\n"
        "\n"
        "Station options:\n"
        "  --preset VALUE       also preset each encoder's position, then read it back\n"
        "  --log FILE           append one JSON line per encoder (continued if it exists)\n"
        "  --count N            end after N encoders (default: at SIGINT or SIGTERM)\n"
        "\n"
        "Keys: address baud parity protocol turn_mode work_mode direction resolution gear\n"
        "      current_max current_min cycle reciprocating upper_limit lower_limit\n"
        "      (read also shows position, check and version; write ignores them)\n"
        "\n"
        "Exit status: 0 done; 1 the port or the encoder failed; 2 bad input, nothing sent.\n"
        "See encoder-cli(1).\n");
}
