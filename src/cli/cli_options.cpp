#include "cli_options.h"

#include "config_keys.h"
#include "number_text.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <memory>

namespace {
constexpr int kMaxAddress = 247;
constexpr int kMaxTimeoutMs = 60000;
constexpr int kMaxRetries = 10;
constexpr int kMaxCount = 1000000;

const char *const kKeysFooter =
    "Keys: address baud parity protocol turn_mode work_mode direction resolution gear\n"
    "      current_max current_min cycle reciprocating upper_limit lower_limit\n"
    "      (read also shows position, check and version; write ignores them)\n"
    "\n"
    "Exit status: 0 done; 1 the port or the encoder failed; 2 bad input, nothing sent.\n"
    "See encoder-cli(1).";

QStringList commandNames()
{
    QStringList names;
    for (const CliCommand &c : cliCommands())
        names << QLatin1String(c.name);
    return names;
}

const CliCommand *commandNamed(const QString &name)
{
    for (const CliCommand &c : cliCommands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// CLI11 checks a value with a function that may rewrite it and returns
// what is wrong with it ("" when nothing is).
using Check = std::function<std::string(std::string &)>;

Check wholeNumber(int min, int max, const char *what)
{
    return [=](std::string &value) -> std::string {
        const QString text = QString::fromStdString(value);
        if (const auto problem = wholeNumberProblem(text, min, max, QLatin1String(what)))
            return problem->toStdString();
        value = std::to_string(*textToWholeInt32(text));
        return {};
    };
}

Check listEntry(const char *key)
{
    return [key](std::string &value) -> std::string {
        QString why;
        const auto index =
            parseFieldValue(*cliField(QLatin1String(key)), QString::fromStdString(value), &why);
        if (!index) // the message names the field: "baud: ..."
            return why.mid(why.indexOf(QLatin1String(": ")) + 2).toStdString();
        value = std::to_string(*index);
        return {};
    };
}

// The whole command line as CLI11 sees it, bound to `o`.
struct Parser {
    CLI::App app{"Configure an absolute encoder on an RS485 line (MODBUS RTU) from a script.",
                 "encoder-cli"};
    std::vector<std::string> ports;
    std::map<std::string, std::vector<std::string>> arguments; // per command
    std::string preset;
    std::string log;

    explicit Parser(CliOptions &o)
    {
        app.set_help_flag("-h,--help", "this text");
        app.allow_extras(); // refused below in the words of this program
        app.footer(kKeysFooter);
        app.formatter(std::make_shared<UsageFirst>());
        app.get_formatter()->column_width(23);
        const auto once = [](CLI::Option *opt) {
            return opt->multi_option_policy(CLI::MultiOptionPolicy::Throw);
        };
        app.add_option("--port", ports,
                       "COMn, a device path, tcp://HOST:PORT or rfc2217://HOST:PORT\n"
                       "(scan: may be repeated); default: the first port the window\n"
                       "would list (scan: every one)")
            ->type_name("PORT")
            ->allow_extra_args(false);
        once(app.add_option("--baud", o.line.baudIndex,
                            "4800, 9600, 19200, 38400, 57600 or 115200 (default 115200)"))
            ->type_name("N")
            ->transform(CLI::Validator(listEntry("baud"), ""));
        once(app.add_option("--parity", o.line.parityIndex,
                            "none, odd or even (or 无校验, ODD, EVEN; default none)"))
            ->type_name("P")
            ->transform(CLI::Validator(listEntry("parity"), ""));
        once(app.add_option("--address", o.address,
                            "slave address 0 to 247 (default 0, as the window)"))
            ->type_name("N")
            ->transform(CLI::Validator(wholeNumber(0, kMaxAddress, "a whole number"), ""));
        once(app.add_option("--timeout", o.timeoutMs,
                            "wait for an answer to begin, per try (default: the time the\n"
                            "request and its answer take on the line, plus 100; on a network\n"
                            "line 1000 more and twice the connect's round trip)"))
            ->type_name("MS")
            ->transform(CLI::Validator(
                wholeNumber(1, kMaxTimeoutMs, "a whole number of milliseconds"), ""));
        once(app.add_option("--retries", o.retries,
                            "further tries of an unanswered request (default 2; scan 0)"))
            ->type_name("N")
            ->transform(CLI::Validator(wholeNumber(0, kMaxRetries, "a whole number"), ""));
        once(app.add_flag("--trace", o.trace, "every frame on standard error"));
        once(app.add_flag("--json", o.json, "output for programs"));
        once(app.add_flag("--no-record", o.noRecord,
                          "keep no record of the change in the record the window keeps too"));
        once(app.add_flag("--version", o.version, "the program's version"));
        // The station's own: on the program, like the others, so that they may stand anywhere.
        const char *const station = "Station options";
        once(app.add_option("--preset", preset,
                            "also preset each encoder's position, then read it back"))
            ->type_name("VALUE")
            ->group(station);
        once(app.add_option("--log", log,
                            "append one JSON line per encoder (continued if it exists)"))
            ->type_name("FILE")
            ->group(station);
        once(app.add_option("--count", o.count,
                            "end after N encoders (default: at SIGINT or "
                            "SIGTERM)"))
            ->type_name("N")
            ->transform(CLI::Validator(wholeNumber(1, kMaxCount, "a whole number"), ""))
            ->group(station);

        for (const CliCommand &c : cliCommands()) {
            CLI::App *sub = app.add_subcommand(c.name, c.summary);
            sub->fallthrough(); // the options above stand before or after the command
            sub->allow_extras();
            sub->set_help_flag("-h,--help", "this command's arguments and options");
            if (c.maxArguments != 0)
                sub->add_option(c.arguments, arguments[c.name], argumentHelp(c.name))
                    ->type_name("");
        }
    }

    // What the arguments of a command are, for its own --help.
    static std::string argumentHelp(const std::string &command)
    {
        if (command == "write")
            return "a configuration in read --json's form; - reads standard input";
        if (command == "set")
            return "the fields to change, each as KEY=VALUE (see Keys), such as\n"
                   "baud=9600 parity=even";
        if (command == "preset")
            return "the position the encoder takes now, a whole number from 0 to\n"
                   "2147483647";
        if (command == "station")
            return "the configuration every encoder gets, in read --json's form;\n"
                   "- reads standard input";
        return {};
    }

    // Whether the option `name` of the program applies to `command`.
    static bool appliesTo(const std::string &name, const std::string &command)
    {
        if (name == "--version" || name == "--help")
            return false;
        if (command == "scan" && (name == "--baud" || name == "--parity"))
            return false;
        const bool stationOwn = name == "--preset" || name == "--log" || name == "--count";
        if (name == "--no-record")
            return command == "write" || command == "set" || command == "preset";
        return !stationOwn || command == "station";
    }

    // One command's help: its usage, what it does, its arguments and the
    // options that apply to it.
    std::string commandHelp(const CliCommand &c)
    {
        CLI::App *sub = app.get_subcommand(c.name);
        const auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app.get_formatter());
        const std::string summary = c.summary;
        std::string out = std::string("Usage: encoder-cli [OPTIONS] ") + c.name +
                          (*c.arguments ? std::string(" ") + c.arguments : std::string()) + "\n" +
                          summary + "\n";
        const auto positionals =
            sub->get_options([](const CLI::Option *o) { return o->get_positional(); });
        if (!positionals.empty()) {
            out += "\nArguments:\n";
            for (const CLI::Option *o : positionals)
                out += formatter->make_option(o, true);
        }
        std::map<std::string, std::vector<const CLI::Option *>> groups;
        std::vector<std::string> order;
        for (const CLI::Option *o : app.get_options()) {
            if (o->get_positional() || !appliesTo(o->get_name(), c.name))
                continue;
            if (!groups.count(o->get_group()))
                order.push_back(o->get_group());
            groups[o->get_group()].push_back(o);
        }
        for (const std::string &group : order) {
            out += "\n" + group + ":\n";
            if (group == order.front())
                out += formatter->make_option(sub->get_help_ptr(), false);
            for (const CLI::Option *o : groups[group])
                out += formatter->make_option(o, false);
        }
        return out + "\n" + kKeysFooter + "\n";
    }

    // "Usage: ..." first, then what the program is for, then the sections.
    class UsageFirst : public CLI::Formatter {
    public:
        std::string make_description(const CLI::App *) const override { return {}; }
        std::string make_usage(const CLI::App *app, std::string) const override
        {
            return "Usage: encoder-cli [OPTIONS] COMMAND [ARGUMENTS]\n" + app->get_description() +
                   "\n";
        }
        std::string make_subcommands(const CLI::App *app, CLI::AppFormatMode) const override
        {
            std::string out = "\nCommands:\n";
            for (const CliCommand &c : cliCommands()) {
                const std::string name =
                    std::string(c.name) + (*c.arguments ? " " : "") + c.arguments;
                std::string summary = c.summary;
                for (std::size_t at = 0; (at = summary.find('\n', at)) != std::string::npos;
                     at += 1 + get_column_width())
                    summary.insert(at + 1, std::string(get_column_width(), ' '));
                std::string line = "  " + name;
                line.resize(std::max<std::size_t>(line.size() + 1, get_column_width()), ' ');
                out += line + summary + "\n";
            }
            (void)app;
            return out;
        }
    };
};

// The options of the "=" form that CLI11 would read otherwise: a flag given a
// value, and an empty value (which CLI11 takes as no value, and then takes the
// next word).
std::optional<QString> equalsFormProblem(const QStringList &args)
{
    for (const QString &word : args) {
        if (word == QLatin1String("--"))
            break;
        if (!word.startsWith(QLatin1String("--")) || !word.contains(QLatin1Char('=')))
            continue;
        const QString name = word.mid(2, word.indexOf(QLatin1Char('=')) - 2);
        if (name == QLatin1String("trace") || name == QLatin1String("json") ||
            name == QLatin1String("no-record") ||
            name == QLatin1String("version") || name == QLatin1String("help"))
            return QStringLiteral("--%1 takes no value").arg(name);
        if (word.endsWith(QLatin1Char('=')))
            return name == QLatin1String("port")
                       ? QStringLiteral("--port needs a port name (COMn or a device path)")
                       : QStringLiteral("--%1 needs a value").arg(name);
    }
    return std::nullopt;
}

// A CLI11 refusal in this program's words.
QString problemText(const CLI::ParseError &e)
{
    QString what = QString::fromStdString(e.what());
    const qsizetype colon = what.indexOf(QLatin1String(": "));
    const QString name = colon > 0 ? what.left(colon) : QString();
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&e)) {
        if (what.contains(QLatin1String("missing")))
            return QStringLiteral("%1 needs a value").arg(name);
        if (what.contains(QLatin1String("At Most")))
            return QStringLiteral("%1 is given more than once; give it once").arg(name);
    }
    return what;
}
} // namespace

const std::vector<CliCommand> &cliCommands()
{
    static const std::vector<CliCommand> commands = {
        {"read", "", "the configuration, check result, version and position", 0, 0, ""},
        {"write", "FILE|-", "write a configuration in read --json's form, then read it back", 1, 1,
         "write takes one file, or - for standard input"},
        {"set", "KEY=VALUE...",
         "change named fields: read, change, write all 19 registers,\nread back", 1, -1,
         "set takes one or more KEY=VALUE"},
        {"preset", "VALUE", "preset the position (0 to 2147483647), then read it back", 1, 1,
         "preset takes one value, a whole number from 0 to 2147483647"},
        {"watch", "", "print the position five times a second until interrupted", 0, 0, ""},
        {"scan", "", "find the encoder at any of its 6 baud rates x 3 parities", 0, 0, ""},
        {"station", "FILE|-",
         "a production station: wait for an encoder, write FILE, read it\nback, log it, wait "
         "for the next one (see Station options)",
         1, 1, "station takes one configuration file, or - for standard input"},
    };
    return commands;
}

ParsedOptions parseCliOptions(const QStringList &args)
{
    ParsedOptions out;
    CliOptions &o = out.options;
    const auto fail = [&out](const QString &why) {
        out.ok = false;
        out.error = why;
        return out;
    };
    if (const auto problem = equalsFormProblem(args))
        return fail(*problem);
    Parser p(o);
    std::vector<std::string> words;
    for (qsizetype i = args.size() - 1; i >= 0; --i) // CLI11 takes them last first
        words.push_back(args.at(i).toStdString());
    try {
        p.app.parse(words);
    } catch (const CLI::CallForHelp &) {
        o.help = true;
        // "encoder-cli CMD --help": that command's own.
        for (const CLI::App *sub : p.app.get_subcommands())
            if (sub->get_help_ptr() && sub->get_help_ptr()->count() > 0)
                o.helpCommand = QString::fromStdString(sub->get_name());
        out.ok = true;
        return out;
    } catch (const CLI::ParseError &e) {
        return fail(problemText(e));
    }
    for (const std::string &port : p.ports) {
        if (port.empty())
            return fail(QStringLiteral("--port needs a port name (COMn or a device path)"));
        o.ports << QString::fromStdString(port);
    }
    o.lineGiven = p.app.count("--baud") + p.app.count("--parity") > 0;
    if (p.app.count("--preset") > 0)
        o.preset = QString::fromStdString(p.preset);
    if (p.app.count("--log") > 0) {
        if (p.log.empty())
            return fail(QStringLiteral("--log needs a file name"));
        o.log = QString::fromStdString(p.log);
    }
    const std::vector<CLI::App *> chosen = p.app.get_subcommands();
    // What CLI11 did not take: unknown options, or words where none belong.
    std::vector<std::string> extra = p.app.remaining();
    for (const CLI::App *sub : chosen)
        for (const std::string &w : sub->remaining())
            if (w != "--")
                extra.push_back(w);
    // A word of "-" and a digit is a (negative) number, an argument.
    for (const std::string &w : extra)
        if (w.size() > 1 && w[0] == '-' && !std::isdigit(static_cast<unsigned char>(w[1])) &&
            w[1] != '.')
            return fail(QStringLiteral("unknown option %1; see --help")
                            .arg(shortened(QString::fromStdString(w))));
    if (o.version) {
        out.ok = true;
        return out;
    }
    if (chosen.empty())
        return fail(extra.empty() ? QStringLiteral("no command given; one of %1 (see --help)")
                                        .arg(commandNames().join(QStringLiteral(", ")))
                                  : QStringLiteral("unknown command %1; one of %2")
                                        .arg(quoted(QString::fromStdString(extra.front())),
                                             commandNames().join(QStringLiteral(", "))));
    o.command = QString::fromStdString(chosen.front()->get_name());
    const CliCommand &command = *commandNamed(o.command);
    for (const std::string &a : p.arguments[command.name])
        o.arguments << QString::fromStdString(a);
    for (const std::string &w : extra)
        o.arguments << QString::fromStdString(w);
    const qsizetype n = o.arguments.size();
    if (n < command.minArguments || (command.maxArguments >= 0 && n > command.maxArguments))
        return fail(command.maxArguments == 0 ? QStringLiteral("%1 takes no arguments, not %2")
                                                    .arg(o.command, quoted(o.arguments.first()))
                                              : QLatin1String(command.argumentsNeeded));
    if (o.command == QLatin1String("scan") && o.lineGiven)
        return fail(QStringLiteral("scan tries every baud rate and parity; --baud and --parity "
                                   "do not apply to it"));
    if (o.command != QLatin1String("scan") && o.ports.size() > 1)
        return fail(QStringLiteral("only scan takes more than one --port"));
    if (o.command != QLatin1String("station") && (o.preset || !o.log.isEmpty() || o.count))
        return fail(QStringLiteral("--preset, --log and --count are options of station"));
    if (o.noRecord && o.command != QLatin1String("write") && o.command != QLatin1String("set") &&
        o.command != QLatin1String("preset"))
        return fail(QStringLiteral("--no-record is an option of write, set and preset, which "
                                   "record the change they make"));
    out.ok = true;
    return out;
}

QString usageText(const QString &command)
{
    CliOptions o;
    Parser p(o);
    if (const CliCommand *c = commandNamed(command))
        return QString::fromStdString(p.commandHelp(*c));
    return QString::fromStdString(p.app.help());
}
