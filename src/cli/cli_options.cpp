/*
 * Turns the words of a command line into a CliOptions or one refusal message, and builds the help
 * texts. The table in cliCommands() drives the subcommands, their help and their argument counts.
 * parseCliOptions() first looks at the raw words for "=" forms CLI11 would misread, then lets
 * Parser, whose CLI11 options write straight into the CliOptions, take the words. After that it
 * copies the text values, gathers what CLI11 left over, and checks which options go with which
 * command. The first problem found ends the run with its message.
 */
#include "cli_options.h"

#include "config_keys.h"
#include "file_name.h"
#include "number_text.h"
#include "port_naming.h"

#include <QProcess>

#include <CLI/CLI.hpp>

#include <cctype>
#include <memory>

namespace {
constexpr int kMaxAddress = 247;
constexpr int kMaxTimeoutMs = 60000;
// Bounds both --retries and --retry-failed.
constexpr int kMaxRetries = 10;
constexpr int kMaxCount = 1000000;

// The keys (from config_keys.cpp), as many to a line as fit, then the exit status.
std::string keysFooter()
{
    // Counts the blank before a key too: a line of 75 characters still takes a key of 6 (75 + 1 +
    // 6 = 82), but one of 7 starts a new line.
    constexpr qsizetype kWidth = 82;
    const QString indent(6, QLatin1Char(' '));
    QString text = QStringLiteral("Keys:");
    qsizetype lineStart = 0;
    for (const QString &key : fieldKeyList(QStringLiteral(" ")).split(QLatin1Char(' '))) {
        if (text.size() - lineStart + 1 + key.size() > kWidth) {
            // Taken before the newline is added, so it points past it: with 80 characters so far,
            // the newline lands at index 80 and the new line starts at 81.
            lineStart = text.size() + 1;
            // Five blanks, not six, because each key brings its own leading blank; "Keys:" is five
            // characters too, so the keys of every line start in the same column.
            text += QLatin1Char('\n') + indent.left(5);
        }
        text += QLatin1Char(' ') + key;
    }
    text += QStringLiteral("\n%1(read also shows %2, %3 and %4; write ignores them)\n\n"
                           "Exit status: 0 done; 1 the port or the encoder failed; 2 bad input, "
                           "nothing sent.\nSee encoder-cli(1).")
                .arg(indent, QLatin1String(JsonKey::position), QLatin1String(JsonKey::check),
                     QLatin1String(JsonKey::version));
    return text.toStdString();
}

QStringList commandNames()
{
    QStringList names;
    for (const CliCommand &c : cliCommands())
        names << QLatin1String(c.name);
    return names;
}

// Null when no command has the name. A found pointer leads into the static table of cliCommands(),
// so it stays valid for the whole run.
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

// Builds a check for min to max, both accepted. The returned function keeps the pointer `what`,
// not a copy of its text, so pass a string literal or something that lives as long as the parser.
Check wholeNumber(int min, int max, const char *what)
{
    return [=](std::string &value) -> std::string {
        const QString text = QString::fromStdString(value);
        if (const auto problem = wholeNumberProblem(text, min, max, QLatin1String(what)))
            return problem->toStdString();
        // Dereferenced without a test: this relies on wholeNumberProblem() having reported any
        // text that textToWholeInt32() cannot read. CLI11 then converts the rewritten digits for
        // the bound option.
        value = std::to_string(*textToWholeInt32(text));
        return {};
    };
}

// A slave address: a whole number above the highest a request can name is
// said to be that, not "not a whole number".
Check slaveAddress()
{
    return [](std::string &value) -> std::string {
        const auto whole = textToWholeInt32(QString::fromStdString(value));
        // Only a readable number that is too high is answered here: 300 gets this message, while
        // "12x" goes on to wholeNumber() below, which also makes the final rewrite for a good
        // address.
        if (whole && *whole > kMaxAddress)
            return QStringLiteral("%1 is above %2, the highest address a MODBUS request can "
                                  "name; it takes 0 to %2 (0: the encoder whatever its own "
                                  "address, as the window asks)")
                .arg(quoted(QString::fromStdString(value)))
                .arg(kMaxAddress)
                .toStdString();
        return wholeNumber(0, kMaxAddress, "a whole number")(value);
    };
}

// Accepts a value by the field's own list and replaces it with its index there, so the bound
// option receives a position in the list, not the baud rate itself. `key` must name a known field,
// since the result of cliField() is dereferenced untested.
Check listEntry(const char *key)
{
    return [key](std::string &value) -> std::string {
        QString why;
        const auto index =
            parseFieldValue(*cliField(QLatin1String(key)), QString::fromStdString(value), &why);
        // The field's name is cut off because CLI11 puts the option's name in front of a
        // validator's message; otherwise the user would read "--baud: baud: ...".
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
    // Text options land in these members first; parseCliOptions() checks them and copies them to
    // CliOptions after the parse.
    std::vector<std::string> ports;
    // CLI11 keeps a reference to each command's list while later commands add theirs. A std::map
    // allows that, as inserting a key does not move the existing values.
    std::map<std::string, std::vector<std::string>> arguments; // per command
    std::string preset;
    std::string log;
    std::vector<std::string> tags;
    std::string onResult;

    // Registers every option and command. The options hold references to `o` and to the members
    // above, so `o` must outlive the parse, and a Parser must not be copied or moved: the copy's
    // options would still write into the first one.
    explicit Parser(CliOptions &o)
    {
        app.set_help_flag("-h,--help", "this text");
        app.allow_extras(); // refused below in the words of this program
        app.footer(keysFooter());
        app.formatter(std::make_shared<UsageFirst>());
        // Applies to the formatter set just before, so the two lines must keep their order.
        // make_subcommands() reads the same width to line up the command list with the options.
        app.get_formatter()->column_width(23);
        // A second use of such an option raises an ArgumentMismatch, which problemText() words as
        // "given more than once". --port and --tag are left out because they may be repeated.
        const auto once = [](CLI::Option *opt) {
            return opt->multi_option_policy(CLI::MultiOptionPolicy::Throw);
        };
        // The port names of this platform, as the error messages give them.
        app.add_option("--port", ports,
                       "COMn, " + otherPortForm().toStdString() +
                           ", tcp://HOST:PORT or rfc2217://HOST:PORT\n"
                           "(scan: may be repeated); default: the first port the window\n"
                           "would list (scan: every one)")
            ->type_name("PORT")
            ->allow_extra_args(false);
        // The validator's empty description keeps the help's value name a plain N; CLI11 would
        // append any other text to it.
        once(app.add_option("--baud", o.line.baudIndex,
                            "4800, 9600, 19200, 38400, 57600 or 115200 (default 115200)"))
            ->type_name("N")
            ->transform(CLI::Validator(listEntry(JsonKey::baud), ""));
        once(app.add_option("--parity", o.line.parityIndex,
                            "none, odd or even (or 无校验, ODD, EVEN; default none)"))
            ->type_name("P")
            ->transform(CLI::Validator(listEntry(JsonKey::parity), ""));
        once(app.add_option("--address", o.address,
                            "slave address 0 to 247 (default 0, as the window)"))
            ->type_name("N")
            ->transform(CLI::Validator(slaveAddress(), ""));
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
        once(app.add_flag("--trace", o.trace,
                          "every frame sent and every byte read, on standard error"));
        once(app.add_flag("--force-line-change", o.forceLineChange,
                          "write, set: write a new baud rate or parity even over tcp://,\n"
                          "whose device server keeps its own line settings (no read-back)"));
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
        // The lowest count accepted is 1, so a given count always shows as set when
        // parseCliOptions() refuses station options on other commands.
        once(app.add_option("--count", o.count,
                            "end after N encoders (default: at SIGINT or "
                            "SIGTERM)"))
            ->type_name("N")
            ->transform(CLI::Validator(wholeNumber(1, kMaxCount, "a whole number"), ""))
            ->group(station);
        // Only collected here; the KEY=VALUE form and repeated keys are checked after the parse.
        app.add_option("--tag", tags,
                       "put KEY=VALUE in every log line (operator, batch, ...);\n"
                       "may be given more than once")
            ->type_name("KEY=VALUE")
            ->group(station);
        once(app.add_option("--on-result", onResult,
                            "run PROGRAM after each encoder, its log line on standard\n"
                            "input (a program and its arguments; no shell)"))
            ->type_name("PROGRAM")
            ->group(station);
        once(app.add_flag("--on-result-stops", o.onResultStops,
                          "a failed --on-result ends the station"))
            ->group(station);
        // 0 is a valid value here, so the value cannot tell whether the option was given;
        // parseCliOptions() asks CLI11 for its count instead.
        once(app.add_option("--retry-failed", o.retryFailed,
                            "try a failed encoder again N times where it stands (default 0;\n"
                            "on a terminal Enter tries it again)"))
            ->type_name("N")
            ->transform(CLI::Validator(wholeNumber(0, kMaxRetries, "a whole number"), ""))
            ->group(station);

        for (const CliCommand &c : cliCommands()) {
            CLI::App *sub = app.add_subcommand(c.name, c.summary);
            sub->fallthrough(); // the options above stand before or after the command
            // Words that fit nowhere are kept in remaining(), of this command or of the program,
            // and parseCliOptions() reads both to refuse them in its own words.
            sub->allow_extras();
            sub->set_help_flag("-h,--help", "this command's arguments and options");
            // A command without arguments gets no positional at all. A stray word after it is then
            // left over, and the argument count check at the end of parseCliOptions() refuses it.
            if (c.maxArguments != 0) {
                // CLI11 marks a list with " ...": "KEY=VALUE ...".
                std::string name = c.arguments;
                // "KEY=VALUE..." loses its three dots here, or the help would show them twice.
                if (c.maxArguments < 0 && name.size() > 3 &&
                    name.compare(name.size() - 3, 3, "...") == 0)
                    name.resize(name.size() - 3);
                // Indexing the map creates the command's empty list, which CLI11 fills during the
                // parse.
                CLI::Option *argument =
                    sub->add_option(name, arguments[c.name], argumentHelp(c.name))
                        ->type_name("");
                // One argument is shown as one, not as a list ("FILE|- ..."); a second
                // is left over and refused in the command's words.
                if (c.maxArguments == 1)
                    argument->expected(1);
            }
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
        // commandHelp() prints the command's own --help line, so the program's is skipped here.
        // The rules below mirror the refusals at the end of parseCliOptions(); change both
        // together, or the help will offer an option that is refused.
        if (name == "--version" || name == "--help")
            return false;
        if (command == "scan" && (name == "--baud" || name == "--parity"))
            return false;
        if (name == "--force-line-change")
            return command == "write" || command == "set";
        if (name == "--no-record")
            return command == "write" || command == "set" || command == "preset";
        // A new station option must be added to this list as well as to the group in the
        // constructor, otherwise the help of every command would show it.
        const bool stationOwn = name == "--preset" || name == "--log" || name == "--count" ||
                                name == "--tag" || name == "--on-result" ||
                                name == "--on-result-stops" || name == "--retry-failed";
        return !stationOwn || command == "station";
    }

    // One command's help: its usage, what it does, its arguments and the
    // options that apply to it.
    std::string commandHelp(const CliCommand &c)
    {
        // get_subcommand() throws for a name it does not know; `c` comes from the table the
        // constructor registered, so the name exists.
        CLI::App *sub = app.get_subcommand(c.name);
        // make_option() belongs to CLI::Formatter, not to the base type the app hands out, hence
        // the cast; it succeeds because UsageFirst derives from that class.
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
        // The map sorts groups by name, so this list keeps them in the order their first option
        // was registered.
        std::vector<std::string> order;
        for (const CLI::Option *o : app.get_options()) {
            if (o->get_positional() || !appliesTo(o->get_name(), c.name))
                continue;
            // Must come before the push below, which creates the group's entry; the other way
            // round no group would ever count as new and `order` would stay empty.
            if (!groups.count(o->get_group()))
                order.push_back(o->get_group());
            groups[o->get_group()].push_back(o);
        }
        for (const std::string &group : order) {
            out += "\n" + group + ":\n";
            // The command's help flag belongs to the subcommand, so the loop over the program's
            // options does not meet it. It is put at the head of the first group.
            if (group == order.front())
                out += formatter->make_option(sub->get_help_ptr(), false);
            for (const CLI::Option *o : groups[group])
                out += formatter->make_option(o, false);
        }
        return out + "\n" + keysFooter() + "\n";
    }

    // "Usage: ..." first, then what the program is for, then the sections.
    class UsageFirst : public CLI::Formatter {
    public:
        // Empty because make_usage() already prints the description, which would otherwise appear
        // twice.
        std::string make_description(const CLI::App *) const override { return {}; }
        std::string make_usage(const CLI::App *app, std::string) const override
        {
            return "Usage: encoder-cli [OPTIONS] COMMAND [ARGUMENTS]\n" + app->get_description() +
                   "\n";
        }
        // Builds the list from the command table instead of CLI11's subcommands, so that each name
        // is shown with its arguments.
        std::string make_subcommands(const CLI::App *app, CLI::AppFormatMode) const override
        {
            std::string out = "\nCommands:\n";
            for (const CliCommand &c : cliCommands()) {
                const std::string name =
                    std::string(c.name) + (*c.arguments ? " " : "") + c.arguments;
                std::string summary = c.summary;
                // Indents the further lines of a summary to the summary column. The step skips the
                // newline and the blanks just inserted: with a width of 23 and a newline at 10,
                // the blanks fill 11 to 33 and the search goes on at 34.
                for (std::size_t at = 0; (at = summary.find('\n', at)) != std::string::npos;
                     at += 1 + get_column_width())
                    summary.insert(at + 1, std::string(get_column_width(), ' '));
                std::string line = "  " + name;
                // Pads to the column but always leaves at least one blank: "  read" grows from 6
                // to 23 characters, while an entry of 30 would become 31 and push its summary to
                // the right.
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
        // After a bare "--" the words are arguments, so a "--x=" there is not an option.
        if (word == QLatin1String("--"))
            break;
        if (!word.startsWith(QLatin1String("--")) || !word.contains(QLatin1Char('=')))
            continue;
        // In "--baud=9600" the '=' is at 6, so 4 characters from index 2 give "baud".
        const QString name = word.mid(2, word.indexOf(QLatin1Char('=')) - 2);
        if (name == QLatin1String("trace") || name == QLatin1String("json") ||
            name == QLatin1String("version") || name == QLatin1String("help") ||
            name == QLatin1String("force-line-change") || name == QLatin1String("no-record"))
            return QStringLiteral("--%1 takes no value").arg(name);
        if (word.endsWith(QLatin1Char('=')))
            return name == QLatin1String("port")
                       ? QStringLiteral("--port needs a port name (COMn or %1)").arg(otherPortForm())
                       : QStringLiteral("--%1 needs a value").arg(name);
    }
    return std::nullopt;
}

// A word CLI11 gave back, as the command line gave it (file names keep their bytes).
QString fromWord(const std::string &word)
{
    // Undoes argumentBytes(), which parseCliOptions() applies to each word before handing it to
    // CLI11.
    return argumentText(QByteArray::fromStdString(word));
}

// A CLI11 refusal in this program's words.
QString problemText(const CLI::ParseError &e)
{
    // CLI11 writes its refusals as "--baud: what is wrong", so the text before the first ": " is
    // taken as the option's name.
    QString what = QString::fromStdString(e.what());
    const qsizetype colon = what.indexOf(QLatin1String(": "));
    const QString name = colon > 0 ? what.left(colon) : QString();
    // The two cases are told apart by CLI11's English wording. Should the library word them
    // differently, the user gets its own message, as for every other error.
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
    // The numbers are the fewest and the most arguments, -1 meaning no upper limit. The last text
    // is the refusal for a wrong count; it is empty where no arguments are allowed, because
    // parseCliOptions() words that case itself. commandNamed() hands out pointers into this
    // vector, so it must not change once built.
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
    // Refers into `out`, so whatever the parser stores is already in the result that is returned.
    CliOptions &o = out.options;
    const auto fail = [&out](const QString &why) {
        out.ok = false;
        out.error = why;
        return out;
    };
    // Needs the raw words: once CLI11 has parsed them, "--log=" can no longer be told from other
    // forms.
    if (const auto problem = equalsFormProblem(args))
        return fail(*problem);
    Parser p(o);
    std::vector<std::string> words;
    for (qsizetype i = args.size() - 1; i >= 0; --i) // CLI11 takes them last first
        words.push_back(argumentBytes(args.at(i)).toStdString());
    try {
        // The help request is itself a kind of ParseError, so its handler has to stand first or
        // --help would be reported as a mistake.
        p.app.parse(words);
    } catch (const CLI::CallForHelp &) {
        // Returns before the checks below, so help is given even when the command lacks its
        // arguments.
        o.help = true;
        // "encoder-cli CMD --help": that command's own.
        for (const CLI::App *sub : p.app.get_subcommands())
            if (sub->get_help_ptr() && sub->get_help_ptr()->count() > 0)
                o.helpCommand = QString::fromStdString(sub->get_name());
        out.ok = true;
        return out;
    } catch (const CLI::ParseError &e) {
        // A command's one argument given twice: said as the command says it.
        for (const CLI::App *sub : p.app.get_subcommands())
            if (const CliCommand *c = commandNamed(QString::fromStdString(sub->get_name()));
                c && c->maxArguments == 1 && dynamic_cast<const CLI::ArgumentMismatch *>(&e))
                return fail(QLatin1String(c->argumentsNeeded));
        return fail(problemText(e));
    }
    for (const std::string &port : p.ports) {
        // Catches an empty value given as a word of its own (--port ""), which equalsFormProblem()
        // does not see.
        if (port.empty())
            return fail(QStringLiteral("--port needs a port name (COMn or %1)").arg(otherPortForm()));
        o.ports << fromWord(port);
    }
    // Counted rather than compared with the defaults, so that scan also refuses a --baud that
    // happens to name the default rate.
    o.lineGiven = p.app.count("--baud") + p.app.count("--parity") > 0;
    if (p.app.count("--preset") > 0)
        o.preset = fromWord(p.preset);
    if (p.app.count("--log") > 0) {
        // An empty name must not pass, because the station check below takes an empty o.log to
        // mean that --log was not given.
        if (p.log.empty())
            return fail(QStringLiteral("--log needs a file name"));
        o.log = fromWord(p.log);
    }
    for (const std::string &tag : p.tags) {
        const QString t = QString::fromStdString(tag);
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Covers both a missing '=' (-1) and an empty key (0, as in "=li"). The split is at the
        // first '=', so "note=a=b" gives the key "note" and the value "a=b".
        if (eq <= 0)
            return fail(QStringLiteral("--tag needs KEY=VALUE, such as operator=li, not %1")
                            .arg(quoted(t)));
        const QString key = t.left(eq);
        for (const auto &[k, v] : o.tags)
            if (k == key)
                return fail(QStringLiteral("--tag %1 is given twice").arg(key));
        o.tags.emplace_back(key, t.mid(eq + 1));
    }
    if (p.app.count("--on-result") > 0) {
        // Splits at blanks, with double quotes keeping words together, and yields an empty list
        // for a text of blanks only, which is then refused.
        o.onResult = QProcess::splitCommand(QString::fromStdString(p.onResult));
        if (o.onResult.isEmpty())
            return fail(QStringLiteral("--on-result needs a program"));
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
                            .arg(shortened(fromWord(w))));
    // Stands after the unknown option check but before a command is required: --version works
    // alone, while a misspelt option beside it is still refused.
    if (o.version) {
        out.ok = true;
        return out;
    }
    // A leftover word tells the two cases apart: "raed" is an unknown command, an empty command
    // line has none.
    if (chosen.empty())
        return fail(extra.empty() ? QStringLiteral("no command given; one of %1 (see --help)")
                                        .arg(commandNames().join(QStringLiteral(", ")))
                                  : QStringLiteral("unknown command %1; one of %2")
                                        .arg(quoted(fromWord(extra.front())),
                                             commandNames().join(QStringLiteral(", "))));
    o.command = QString::fromStdString(chosen.front()->get_name());
    // Never null here, since CLI11 knows only the subcommands made from the same table.
    const CliCommand &command = *commandNamed(o.command);
    for (const std::string &a : p.arguments[command.name])
        o.arguments << fromWord(a);
    // Leftovers are added as arguments so that the count check sees them: "preset 5 6" binds 5,
    // leaves 6, and is refused with 2 arguments where 1 is allowed.
    for (const std::string &w : extra)
        o.arguments << fromWord(w);
    const qsizetype n = o.arguments.size();
    // A negative maximum skips the upper test. With a maximum of 0 this point is reached only with
    // at least one argument, so first() has something to name.
    if (n < command.minArguments || (command.maxArguments >= 0 && n > command.maxArguments))
        return fail(command.maxArguments == 0 ? QStringLiteral("%1 takes no arguments, not %2")
                                                    .arg(o.command, quoted(o.arguments.first()))
                                              : QLatin1String(command.argumentsNeeded));
    if (o.command == QLatin1String("scan") && o.lineGiven)
        return fail(QStringLiteral("scan tries every baud rate and parity; --baud and --parity "
                                   "do not apply to it"));
    if (o.command != QLatin1String("scan") && o.ports.size() > 1)
        return fail(QStringLiteral("only scan takes more than one --port"));
    // Each of these tests means "was given": empty --log and --on-result values were refused
    // above, and --retry-failed is counted because 0 is a value it accepts.
    if (o.command != QLatin1String("station") &&
        (o.preset || !o.log.isEmpty() || o.count || !o.tags.empty() || !o.onResult.isEmpty() ||
         o.onResultStops || p.app.count("--retry-failed") > 0))
        return fail(QStringLiteral("--preset, --log, --count, --tag, --on-result, "
                                   "--on-result-stops and --retry-failed are options of station"));
    if (o.forceLineChange && o.command != QLatin1String("write") &&
        o.command != QLatin1String("set"))
        return fail(QStringLiteral("--force-line-change is an option of write and set"));
    if (o.noRecord && o.command != QLatin1String("write") && o.command != QLatin1String("set") &&
        o.command != QLatin1String("preset"))
        return fail(QStringLiteral("--no-record is an option of write, set and preset, which "
                                   "record the change they make"));
    out.ok = true;
    return out;
}

// The help of the named command, or the whole program's when the name is empty or unknown. The
// options object is there only for the parser to bind to; nothing is parsed.
QString usageText(const QString &command)
{
    CliOptions o;
    Parser p(o);
    if (const CliCommand *c = commandNamed(command))
        return QString::fromStdString(p.commandHelp(*c));
    return QString::fromStdString(p.app.help());
}
