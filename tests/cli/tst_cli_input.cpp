// encoder-cli's input: options, configuration files and KEY=VALUE, each
// taken by the window's rules, and everything bad refused before a port is
// even made.

#include "cli_env.h"
#include "config_io.h"
#include "config_keys.h"
#include "file_name.h"
#include "memoryserialcomm.h"

#include <QTest>

// Qt Test needs this to carry a Configuration in a data column and fetch it again.
Q_DECLARE_METATYPE(Configuration)

namespace {
// A serial control that counts its opens.
struct CountingComm : MemorySerialComm {
    // Shared with the test, so the count can still be read after the program has let go of its
    // control.
    std::shared_ptr<int> opens;
    explicit CountingComm(std::shared_ptr<int> o) : opens(std::move(o)) {}
    void setPortOpen(bool open) override
    {
        // Closing passes through here as well and must not count as an open.
        if (open)
            ++*opens;
        MemorySerialComm::setPortOpen(open);
    }
};

// A configuration unlike the encoder's start-up values in every field.
// A configuration by encoder-cli's keys.
Configuration byKeys(std::initializer_list<std::pair<const char *, int>> values)
{
    // Takes the numbers a Configuration stores, so a list field is given as its place in the list:
    // baud 2 means 19200. Keys must be ones cliField() knows; fields not named keep the value a
    // new Configuration has.
    Configuration c;
    for (const auto &[key, value] : values)
        c[cliField(QLatin1String(key))->field] = value;
    return c;
}

// List fields are places in their lists: parity 1 is ODD, gear 1 is 7组, work_mode 2 is 测速. Many
// rows below edit the text made from these numbers, so changing one here can leave their
// replacements without a match.
Configuration sample()
{
    return byKeys({{"address", 9},
                   {"baud", 2},
                   {"parity", 1},
                   {"protocol", 1},
                   {"turn_mode", 0},
                   {"work_mode", 2},
                   {"direction", 1},
                   {"resolution", 1024},
                   {"gear", 1},
                   {"current_max", 500},
                   {"current_min", 20},
                   {"cycle", 123456},
                   {"reciprocating", 0},
                   {"upper_limit", 2147483647},
                   {"lower_limit", 10}});
}

QByteArray sampleJson()
{
    // The state adds the read-only members position 77, check "Pass" and version 22, in that order
    // after the fields.
    return configurationJson(sample(), EncoderState{77, "Pass", 22}).toUtf8();
}

// sampleJson() with one member's value replaced (its text as JSON), or the member dropped.
QByteArray withValue(const char *key, const char *json)
{
    // Works on the text, line by line, so that broken JSON can be put in as well. It relies on one
    // member a line, indented by two blanks.
    QList<QByteArray> lines = sampleJson().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The pattern includes the closing quote and the colon, so a key cannot match a longer one
        // that starts the same way.
        if (!lines[i].startsWith(QByteArray("  \"") + key + "\":"))
            continue;
        if (!json) {
            lines.removeAt(i);
            // If the last member was removed, the line before it now ends the object and its comma
            // must go, or the file would fail for a trailing comma instead of the missing key.
            if (lines[i - 1].endsWith(',') && lines[i] == "}")
                lines[i - 1].chop(1);
        } else {
            // The last member has no comma; the replaced line keeps whatever the old one had.
            const bool comma = lines[i].endsWith(',');
            lines[i] = QByteArray("  \"") + key + "\": " + json + (comma ? "," : "");
        }
        break;
    }
    return lines.join('\n');
}

// A null value text is how withValue() is told to drop the line.
QByteArray without(const char *key)
{
    return withValue(key, nullptr);
}
} // namespace

// Some slots run the whole program inside a CliTestEnv and look at its exit code and messages;
// others call the parsers directly and compare the values they give. A rule is often shown from
// both sides, once in the refused rows and once in the accepted ones.
class TestCliInput : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void acceptedFiles_data();
    void acceptedFiles();
    void readOutputIsWriteInput_data();
    void readOutputIsWriteInput();
    void assignments_data();
    void assignments();
    void options_data();
    void options();
    void helpNeedsNoPort();
    void eachCommandHasItsOwnHelp_data();
    void eachCommandHasItsOwnHelp();
    void controlCharactersAreShownEscaped_data();
    void controlCharactersAreShownEscaped();
    void manyProblemsAreCutToTen();
#ifndef Q_OS_WIN
    void commandLineWordsKeepTheirBytes_data();
    void commandLineWordsKeepTheirBytes();
#endif
};

void TestCliInput::refusedBeforeAnythingIsSent_data()
{
    // The third column holds pieces of the message, not the whole of it; the error output must
    // contain each piece.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file"); // what "cfg.json" holds
    QTest::addColumn<QStringList>("said");

    const QStringList write = {"--port", "/dev/null", "write", "cfg.json"};
    const QStringList station = {"--port", "/dev/null", "station", "cfg.json"};
    // The station refuses a configuration exactly as write does.
    const auto file = [&](const char *name, const QByteArray &bytes, QStringList said) {
        // One call makes two rows with the same bytes, one for write and one for station, and
        // expects the same words of both.
        QTest::newRow(name) << write << bytes << said;
        QTest::addRow("station: %s", name) << station << bytes << said;
    };
    // The file as a whole.
    file("empty file", "", {"the file is empty"});
    file("only blanks", " \n\t ", {"the file is empty"});
    file("a list, not an object", "[1, 2]", {"must start with {"});
    file("a bare number", "42", {"must start with {"});
    // The text is 13 characters long, so the place reported, column 14, is just past its end.
    file("unclosed object", "{\"address\": 1", {"line 1, column 14", "comma or }"});
    file("missing comma", "{\"address\": 1\n \"baud\": \"9600\"}", {"line 2", "comma or }"});
    file("trailing comma", "{\"address\": 1,}", {"key in double quotes"});
    file("missing colon", "{\"address\" 1}", {"colon was expected after \"address\""});
    file("key without quotes", "{address: 1}", {"key in double quotes"});
    file("single quotes", "{'address': 1}", {"key in double quotes"});
    file("unclosed text", "{\"parity\": \"EVEN}", {"not closed"});
    // C++ turns \t into a real tab here, which JSON allows in a text only as an escape.
    file("control character in a text", "{\"parity\": \"EV\tEN\"}", {"control character"});
    file("unknown escape", "{\"parity\": \"\\x45\"}", {"unknown escape \\x"});
    file("short \\u escape", "{\"parity\": \"\\u00\"}", {"four hex digits"});
    // The first object is complete and good, so what is refused is the text that follows it.
    file("something after the object", sampleJson() + "{}", {"nothing may follow"});
    file("two objects", sampleJson() + sampleJson(), {"nothing may follow"});
    // The bytes 0xFF and 0xFE occur nowhere in UTF-8.
    file("not UTF-8", "{\"parity\": \"\xff\xfe\"}", {"not valid UTF-8"});
    file("a comment", "{// the address\n\"address\": 1}", {"key in double quotes"});
    // Values.
    file("leading zero", withValue("resolution", "0100"), {"may not start with 0"});
    file("sign without digits", withValue("resolution", "-"), {"digit was expected"});
    // JSON needs a digit after the point. On the command line "250." is taken, as the options rows
    // show.
    file("point without digits", withValue("resolution", "1."), {"after the decimal point"});
    file("exponent without digits", withValue("resolution", "1e"), {"in the exponent"});
    file("a word", withValue("resolution", "many"), {"a value was expected"});
    file("nested object", withValue("gear", "{\"sets\": 6}"),
         {"\"gear\" must be a text or a number"});
    file("list value", withValue("baud", "[9600]"), {"\"baud\" must be a text or a number"});
    file("true", withValue("direction", "true"), {"direction: true is not a value"});
    file("null for a field", withValue("cycle", "null"), {"cycle: null is not a value"});
    // Renaming gear leaves two members named cycle. The repeated key is refused rather than one
    // value winning over the other.
    file("duplicate key", sampleJson().replace("\"gear\"", "\"cycle\""),
         {"the key \"cycle\" appears twice"});
    // Keys.
    file("unknown key", withValue("gear", "\"6组\"").replace("\"gear\"", "\"gears\""),
         {"unknown key \"gears\"", "missing key \"gear\""});
    // Keys must match in case, although the entries of a list field need not.
    file("key in another case", sampleJson().replace("\"baud\"", "\"Baud\""),
         {"unknown key \"Baud\"", "missing key \"baud\""});
    // The message must hold the field's Chinese name beside its key.
    file("missing field", without("lower_limit"), {"missing key \"lower_limit\"", "下限位置"});
    // Every field is missing: the first ten are named, and the five others counted.
    file("empty object", "{}",
         {"missing key \"address\"", "missing key \"current_max\"", "encoder-cli: and 5 more\n"});
    // Numbers by the window's rules.
    file("16-bit above its range", withValue("resolution", "65536"),
         {"resolution: \"65536\" is not a whole number from 0 to 65535"});
    file("negative", withValue("current_min", "-1"), {"current_min: \"-1\""});
    // One above the largest 32-bit signed value, 2147483647, which the accepted rows show to be
    // taken.
    file("32-bit above its range", withValue("cycle", "2147483648"),
         {"cycle: \"2147483648\" is not a whole number from 0 to 2147483647"});
    // 1e3 is a good JSON number worth 1000, yet it is refused by the rules for typed numbers, both
    // bare and as a text.
    file("exponent", withValue("resolution", "1e3"), {"resolution: \"1e3\""});
    file("exponent as text", withValue("resolution", "\"1E3\""), {"resolution: \"1E3\""});
    file("hexadecimal", withValue("address", "\"0x10\""), {"address: \"0x10\""});
    file("group separator", withValue("cycle", "\"123,456\""), {"cycle: \"123,456\""});
    file("decimal comma", withValue("cycle", "\"12,5\""), {"cycle: \"12,5\""});
    file("empty text", withValue("address", "\"\""), {"address: \"\""});
    file("digits then letters", withValue("current_max", "\"12ab\""), {"current_max: \"12ab\""});
    file("full-width digits", withValue("address", "\"１２\""), {"address: \"１２\""});
    // A script means the value it gives: fractions are refused, not rounded.
    file("half, once rounded to even below", withValue("resolution", "1024.5"),
         {"resolution: \"1024.5\" is a fraction; it takes a whole number from 0 to 65535"});
    // Rounding halves to even would turn 1024.5 into 1024 and 1025.5 into 1026; with both rows
    // neither direction can slip through.
    file("half, once rounded to even above", withValue("resolution", "1025.5"),
         {"resolution: \"1025.5\" is a fraction"});
    file("fraction as text", withValue("cycle", "\"99.7\""), {"cycle: \"99.7\" is a fraction"});
    // gear takes entries of a list, so the message names the list and does not speak of a
    // fraction.
    file("a fraction of the gear", withValue("gear", "2.5"), {"gear: \"2.5\" is not one of"});
    // A huge value is quoted in part, with its length.
    file("a 100000-digit number", withValue("cycle", QByteArray(100000, '7').constData()),
         {"cycle: \"7777777777777777777777777777777777777777...\" (100000 characters) is far "
          "out of range"});
    // A double can hold a number of 300 digits, its limit being about 1.8e308, but not one of
    // 100000 digits. The two rows expect different messages.
    file("a 300-digit number", withValue("cycle", QByteArray(300, '7').constData()),
         {"cycle: \"7777777777777777777777777777777777777777...\" (300 characters) is not "
          "a whole number"});
    // Lists only from their lists.
    file("baud not in the list", withValue("baud", "\"9601\""),
         {"baud: \"9601\" is not one of 4800, 9600, 19200, 38400, 57600, 115200"});
    file("baud 1200", withValue("baud", "1200"), {"baud: \"1200\" is not one of"});
    file("parity misspelt", withValue("parity", "\"evn\""),
         {"parity: \"evn\" is not one of 无校验/none, ODD, EVEN"});
    // Blanks around a number are dropped, but an entry of a list must match without them.
    file("entry with a blank", withValue("parity", "\"EVEN \""), {"parity: \"EVEN \""});
    // 2 is how sample() stores this entry. A file must give the entry's text, not its place in the
    // list.
    file("entry index instead of text", withValue("work_mode", "2"),
         {"work_mode: \"2\" is not one of 往复/reciprocating, 循环/cyclic"});
    file("protocol code instead of entry", withValue("protocol", "3"),
         {"protocol: \"3\" is not one of 主动/active, 被动/passive, MODBUS"});
    // Both faults must be named in one run, so the check may not stop at the first bad field.
    file("every bad field at once",
         withValue("baud", "\"9601\"").replace("\"address\": 9", "\"address\": 65536"),
         {"baud: \"9601\"", "address: \"65536\""});
    // One byte over the limit and nothing but blanks: the size must be found before the content,
    // or the message would be that the file is empty.
    file("larger than 1 MiB", QByteArray(kMaxInputBytes + 1, ' '),
         {"\"cfg.json\" is larger than 1 MiB (1048576 bytes)"});
    // The configuration itself is good; the blanks after it, which JSON allows, are what carries
    // the file over the limit.
    file("a configuration, then more blanks than 1 MiB",
         sampleJson() + QByteArray(kMaxInputBytes, ' '), {"\"cfg.json\" is larger than 1 MiB"});
    // The test environment holds cfg.json only, so this name cannot be found.
    QTest::newRow("no such file") << QStringList{"--port", "/dev/null", "write", "nothere.json"}
                                  << QByteArray() << QStringList{"cannot read nothere.json"};

    // set
    const auto set = [](const char *name, QStringList words, QStringList said) {
        // These rows read no file, so the file column stays empty.
        QTest::newRow(name) << (QStringList{"--port", "/dev/null", "set"} + words) << QByteArray()
                            << said;
    };
    set("not KEY=VALUE", {"baud"}, {"\"baud\" is not KEY=VALUE"});
    set("no key", {"=9600"}, {"\"=9600\" is not KEY=VALUE"});
    set("unknown key", {"speed=9600"}, {"unknown key \"speed\""});
    set("position", {"position=5"}, {"position cannot be written; preset sets the position"});
    set("check", {"check=Pass"}, {"check cannot be written"});
    set("given twice", {"baud=9600", "baud=19200"}, {"baud is given twice"});
    set("empty value", {"resolution="}, {"resolution: \"\" is not a whole number"});
    set("half, once rounded to even", {"resolution=3600.5"},
        {"resolution: \"3600.5\" is a fraction; it takes a whole number from 0 to 65535"});
    set("resolution=0.5", {"resolution=0.5"}, {"resolution: \"0.5\" is a fraction"});
    set("a long value", {QStringLiteral("cycle=") + QString(5000, '9')},
        {"cycle: \"9999999999999999999999999999999999999999...\" (5000 characters)"});
    set("a long word", {QString(5000, 'x')},
        {"\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (5000 characters) is not KEY=VALUE"});
    set("bad value among good ones", {"baud=9600", "gear=8", "parity=even"},
        {"gear: \"8\" is not one of 6组/six sets/6, 7组/seven sets/7"});
    // preset
    const auto preset = [](const char *name, const char *value) {
        // The value is quoted in the message just as it was given, the empty one included.
        QTest::newRow(name) << QStringList{"--port", "/dev/null", "preset", value} << QByteArray()
                            << QStringList{QStringLiteral("preset: \"%1\" is not a whole number "
                                                          "from 0 to 2147483647")
                                               .arg(value)};
    };
    // "-5" has to get as far as the check of the value; taken for an unknown option it would give
    // another message.
    preset("preset negative", "-5");
    preset("preset above 2^31-1", "2147483648");
    preset("preset not a number", "ten");
    preset("preset exponent", "1e6");
    preset("preset empty", "");
    // Where a whole number is asked for, a fraction is refused and named, never rounded.
    const auto fraction = [](const char *name, QStringList words, const char *said) {
        // Rows give the whole command line here, since the fraction may sit in an option as well
        // as in an argument.
        QTest::newRow(name) << words << QByteArray() << QStringList{QLatin1String(said)};
    };
    fraction("preset fraction", {"--port", "/dev/null", "preset", "1.5"},
             "preset: \"1.5\" is a fraction; it takes a whole number from 0 to 2147483647");
    fraction("preset half below", {"--port", "/dev/null", "preset", "2.5"},
             "preset: \"2.5\" is a fraction");
    // 0.6 would round to 1, a good address, so a rounding parser would address a device nobody
    // named.
    fraction("address fraction", {"--address", "0.6", "read"},
             "--address: \"0.6\" is a fraction; it takes a whole number from 0 to 247");
    fraction("timeout fraction", {"--timeout", "1.5", "read"},
             "--timeout: \"1.5\" is a fraction; it takes a whole number of milliseconds");
    // Uses the --name=value form, so the check is shown for that way of giving a value too.
    fraction("retries fraction", {"--retries=1.5", "read"}, "--retries: \"1.5\" is a fraction");
    fraction("count fraction", {"--count", "2.5", "station", "cfg.json"},
             "--count: \"2.5\" is a fraction; it takes a whole number from 1 to 1000000");
    // station's own options
    const auto stationArgs = [&](const char *name, QStringList words, QStringList said) {
        // The words follow a command line with a good cfg.json, so the option alone can be the
        // reason for refusing.
        QTest::newRow(name) << (station + words) << sampleJson() << said;
    };
    stationArgs(
        "station preset negative", {"--preset", "-5"},
        {"--preset: \"-5\" is not a whole number from 0 to 2147483647", "nothing was sent"});
    stationArgs("station preset not a number", {"--preset=ten"}, {"--preset: \"ten\""});
    stationArgs("station preset fraction", {"--preset", "7.5"},
                {"--preset: \"7.5\" is a fraction; it takes a whole number from 0 to 2147483647",
                 "nothing was sent"});
    // The log is opened before the port: a log that cannot be kept must not be found out after
    // something was sent.
    stationArgs("station log in no folder", {"--log", "/nonexistent/folder/station.log"},
                {"cannot open the log /nonexistent/folder/station.log"});
#ifdef Q_OS_UNIX
    // Devices cannot keep a log: refused before the port is opened, not found out later.
    for (const char *device : {"/dev/null", "/dev/full"})
        QTest::addRow("station log on %s", device)
            << (station + QStringList{"--log", QLatin1String(device)}) << sampleJson()
            << QStringList{QStringLiteral("cannot open the log %1: it is not a regular file")
                               .arg(QLatin1String(device)),
                           "nothing was sent"};
    stationArgs("station log on a directory", {"--log", "/tmp"},
                {"cannot open the log /tmp: it is not a regular file"});
#endif
    stationArgs("station count 0", {"--count", "0"},
                {"--count: \"0\" is not a whole number from 1 to 1000000"});
    // The base command line already names cfg.json, which makes other.json the second file.
    stationArgs("station with two files", {"other.json"}, {"station takes one configuration file"});
    QTest::newRow("station without a file") << QStringList{"station"} << QByteArray()
                                            << QStringList{"station takes one configuration file"};
    QTest::newRow("station, no such file")
        << QStringList{"--port", "/dev/null", "station", "nothere.json"} << QByteArray()
        << QStringList{"cannot read nothere.json"};
    // An option of station given to another command is refused rather than ignored, so a script
    // learns that it had no effect.
    QTest::newRow("--log for read") << QStringList{"--log", "x.log", "read"} << QByteArray()
                                    << QStringList{"options of station"};
    QTest::newRow("--preset for write") << QStringList{"--preset", "5", "write", "cfg.json"}
                                        << sampleJson() << QStringList{"options of station"};

    // Options and commands.
    const auto args = [](const char *name, QStringList words, QStringList said) {
        // The whole command line is given here, with no file content behind it.
        QTest::newRow(name) << words << QByteArray() << said;
    };
    args("no command", {"--port", "COM1"}, {"no command given"});
    args("unknown command", {"dump"}, {"unknown command \"dump\""});
    args("unknown option", {"--speed", "9600", "read"}, {"unknown option --speed"});
    // A dash before a letter is an option; a dash before a digit is a number, as the rows with -5
    // further down show.
    args("unknown short option", {"-v", "read"}, {"unknown option -v"});
    args("option without its value", {"read", "--port"}, {"--port needs a value"});
    args("empty port", {"--port=", "read"}, {"--port needs a port name"});
    args("baud not an encoder speed", {"--baud", "1200", "read"},
         {"--baud: \"1200\" is not one of 4800, 9600"});
    args("parity mark", {"--parity", "mark", "read"}, {"--parity: \"mark\" is not one of"});
    // One above the highest address gets a message of its own with the reason, while -1 below gets
    // the plain range.
    args("address above 247", {"--address", "248", "read"},
         {"--address: \"248\" is above 247, the highest address a MODBUS request can name; it "
          "takes 0 to 247"});
    args("timeout 0", {"--timeout", "0", "read"}, {"--timeout: \"0\""});
    args("retries 11", {"--retries=11", "read"}, {"--retries: \"11\""});
    args("flag with a value", {"--json=yes", "read"}, {"--json takes no value"});
    args("read with an argument", {"read", "all"}, {"read takes no arguments, not \"all\""});
    args("write without a file", {"write"}, {"write takes one file"});
    args("write with two files", {"write", "a", "b"}, {"write takes one file"});
    args("preset without a value", {"preset"}, {"preset takes one value"});
    args("set without changes", {"set"}, {"set takes one or more KEY=VALUE"});
    // Refused rather than ignored: the line settings have no meaning for this command.
    args("scan with --baud", {"--baud", "9600", "scan"}, {"--baud and --parity do not apply"});
    args("two ports for read", {"--port", "COM1", "--port", "COM2", "read"},
         {"only scan takes more than one --port"});
    // Each platform's port names, as --help gives them.
#ifdef Q_OS_WIN
    args("port that is no port", {"--port", "tty0", "read"},
         {"--port: \"tty0\" is neither COMn (n from 1 to 255) nor \\\\.\\COMn, nor tcp://"});
    args("a Unix device path on Windows", {"--port", "/dev/ttyS0", "read"},
         {"--port: \"/dev/ttyS0\" is neither COMn (n from 1 to 255) nor \\\\.\\COMn"});
#else
    args("port that is no port", {"--port", "tty0", "read"},
         {"--port: \"tty0\" is neither COMn (n from 1 to 255) nor a device path"});
#endif
    // The name has the right form, but the number must be at least 1.
    args("port number 0", {"--port", "COM0", "read"}, {"--port: \"COM0\""});
    // A negative number after an option is its value, refused for what it is.
    args("negative address", {"--address", "-1", "read"},
         {"--address: \"-1\" is not a whole number from 0 to 247"});
    args("negative timeout, = form", {"--timeout=-5", "read"}, {"--timeout: \"-5\""});
    args("negative retries after the command", {"read", "--retries", "-2"}, {"--retries: \"-2\""});
    // read has no place for a number, and the message must quote it as an argument instead of
    // calling it an unknown option.
    args("negative number where no argument belongs", {"read", "-5"},
         {"read takes no arguments, not \"-5\""});
    // The sign decides before the fraction does: -7.5 is called no whole number, where 7.5 would
    // be called a fraction.
    args("negative fraction as an argument", {"preset", "-7.5"},
         {"preset: \"-7.5\" is not a whole number"});
    // Only --port may be given twice, and only for scan.
    args("baud twice", {"--baud", "9600", "--baud", "19200", "read"},
         {"--baud is given more than once"});
    // Options before and after the command count together, and the two ways of writing them count
    // as the same option.
    args("parity twice, before and after", {"--parity", "odd", "read", "--parity=even"},
         {"--parity is given more than once"});
    // The same value given twice is still refused, so the rule does not depend on whether the two
    // agree.
    args("address twice", {"--address=1", "--address", "1", "read"},
         {"--address is given more than once"});
    args("timeout twice", {"--timeout", "100", "--timeout", "200", "watch"},
         {"--timeout is given more than once"});
    // scan may repeat --port, and this shows that the exception does not spread to its other
    // options.
    args("retries twice", {"--retries", "1", "--retries", "1", "scan"},
         {"--retries is given more than once"});
    args("json twice", {"--json", "read", "--json"}, {"--json is given more than once"});
    args("trace twice", {"--trace", "--trace", "read"}, {"--trace is given more than once"});
    // The "=" alone makes it a flag with a value, though nothing follows it.
    args("flag with an empty value", {"--trace=", "read"}, {"--trace takes no value"});
    args("empty value in the = form", {"--address=", "read"}, {"--address needs a value"});
}

void TestCliInput::refusedBeforeAnythingIsSent()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, said);
    CliTestEnv t;
    t.files.insert(QStringLiteral("cfg.json"), file);
    // Refusing must not get as far as opening a port.
    const auto opens = std::make_shared<int>(0);
    // Replaces the environment's control with the counting one, so that an open is noticed even if
    // the program closes the port again.
    t.makeComm = [opens] { return std::make_shared<CountingComm>(opens); };
    QCOMPARE(t.run(args), int(kExitBadInput));
    // Counts opens, not controls made. The exit code alone would not show that a port had been
    // opened before the refusal.
    QCOMPARE(*opens, 0);
    for (const QString &s : said)
        QVERIFY2(t.err.contains(s),
                 qPrintable(QStringLiteral("expected \"%1\" in:\n%2").arg(s, t.err)));
    // Refusals go to standard error; a script that reads standard output must get nothing it could
    // take for data.
    QVERIFY(t.out.isEmpty());
}

void TestCliInput::acceptedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Configuration>("expected");
    const Configuration c = sample();
    // Gives sample() with one field changed, to go beside a file in which withValue() changed the
    // same key.
    const auto with = [&c](const char *key, int value) {
        Configuration d = c;
        d[cliField(QLatin1String(key))->field] = value;
        return d;
    };
    QTest::newRow("as read --json writes it") << sampleJson() << c;
    // version is the last member, so without() also takes the comma before it. position and check
    // are then cut together with the comma in front of them, which leaves the last field ending
    // the object.
    QTest::newRow("without the read-only keys")
        << without("version").replace(",\n  \"position\": 77,\n  \"check\": \"Pass\"", "") << c;
    // The read-only members get a wrong text, a number and null, and none of them may matter,
    // since these keys are not written to the encoder.
    QTest::newRow("read-only keys hold anything")
        << withValue("position", "\"x\"")
               .replace("\"check\": \"Pass\"", "\"check\": 5")
               .replace("\"version\": 22", "\"version\": null")
        << c;
    // Shows that neither line breaks nor the order of keys count. The entries also appear here by
    // their Chinese texts, 7组 being gear 1 of sample().
    QTest::newRow("on one line, keys in another order")
        << QByteArray("{\"lower_limit\":10,\"upper_limit\":2147483647,\"reciprocating\":0,"
                      "\"cycle\":123456,\"current_min\":20,\"current_max\":500,\"gear\":\"7组\","
                      "\"resolution\":1024,\"direction\":\"逆时针\",\"work_mode\":\"测速\","
                      "\"turn_mode\":\"单圈\",\"protocol\":\"被动\",\"parity\":\"ODD\","
                      "\"baud\":\"19200\",\"address\":9}")
        << c;
    // The three bytes EF BB BF are the UTF-8 byte order mark some editors put first; they must not
    // be taken for content before the brace.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") + sampleJson() << c;
    // Blanks inside the quotes are dropped for a number, so " 2048 " gives 2048.
    QTest::newRow("number as text, blanks around")
        << withValue("resolution", "\" 2048 \"") << with("resolution", 2048);
    // Only a fraction other than zero is refused, so 1024.0 is 1024.
    QTest::newRow("a whole number written with a point") << withValue("resolution", "1024.0") << c;
    QTest::newRow("zeros after the point, as text")
        << withValue("cycle", "\" 100.000 \"") << with("cycle", 100);
    QTest::newRow("minus zero") << withValue("current_min", "-0") << with("current_min", 0);
    // JSON numbers cannot start with a plus sign, so this is possible only as a text.
    QTest::newRow("plus sign in a text")
        << withValue("current_min", "\"+7\"") << with("current_min", 7);
    QTest::newRow("limits") << withValue("current_max", "65535")
                                   .replace("\"reciprocating\": 0", "\"reciprocating\": 2147483647")
                            << [&] {
                                   // with() changes one field, so a lambda called on the spot sets
                                   // the second. Together they cover the top of a 16-bit field,
                                   // 65535, and of a 32-bit one, 2147483647.
                                   Configuration d = with("current_max", 65535);
                                   d[cliField(QStringLiteral("reciprocating"))->field] = 2147483647;
                                   return d;
                               }();
    // The list runs 4800, 9600, 19200, 38400, 57600, 115200 and is counted from 0, so 115200 is 5.
    QTest::newRow("baud as a number") << withValue("baud", "115200") << with("baud", 5);
    QTest::newRow("parity in plain English")
        << withValue("parity", "\"even\"") << with("parity", 2);
    QTest::newRow("parity none") << withValue("parity", "\"None\"") << with("parity", 0);
    QTest::newRow("parity in the window's text")
        << withValue("parity", "\"无校验\"") << with("parity", 0);
    // ODD is what sample() holds already, so the expected configuration is unchanged.
    QTest::newRow("parity in small letters") << withValue("parity", "\"odd\"") << c;
    QTest::newRow("protocol active") << withValue("protocol", "\"active\"") << with("protocol", 0);
    QTest::newRow("protocol modbus") << withValue("protocol", "\"modbus\"") << with("protocol", 2);
    QTest::newRow("single-turn") << withValue("turn_mode", "\"single-turn\"") << c;
    QTest::newRow("multi") << withValue("turn_mode", "\"multi\"") << with("turn_mode", 1);
    QTest::newRow("cyclic") << withValue("work_mode", "\"cyclic\"") << with("work_mode", 1);
    QTest::newRow("cw") << withValue("direction", "\"CW\"") << with("direction", 0);
    // The bare number matches the entry's short name, 6, and gives its place, 0.
    QTest::newRow("gear as a number") << withValue("gear", "6") << with("gear", 0);
    // The three escapes spell 无校验, the entry for no parity, so they must be decoded before the
    // list is searched.
    QTest::newRow("escapes in a text")
        << withValue("parity", "\"\\u65e0\\u6821\\u9a8c\"") << with("parity", 0);
}

void TestCliInput::acceptedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(Configuration, expected);
    QStringList errors;
    const auto c = configurationFromJson(file, &errors);
    // Must come before the values are compared: without a result there is nothing to dereference,
    // and the errors say why.
    QVERIFY2(c, qPrintable(errors.join('\n')));
    QVERIFY(errors.isEmpty());
    QCOMPARE(*c, expected);
}

void TestCliInput::readOutputIsWriteInput_data()
{
    QTest::addColumn<Configuration>("config");
    for (const CliField &f : cliFields()) {
        const QStringList entries = entryTexts(f);
        // Both ends of each range: the first two entries and the last of a list, or 0, 1 and the
        // largest value a 16-bit or 31-bit field takes.
        const QList<int> values =
            isListField(f)
                ? QList<int>{0, 1, int(entries.size()) - 1}
                : QList<int>{0, 1, configFieldOf(f).kind == FieldKind::Number16 ? kMax16 : kMax31};
        for (int v : values) {
            Configuration c = sample();
            c[cliField(QLatin1String(f.key))->field] = v;
            QTest::addRow("%s=%s", f.key, qPrintable(valueText(f, v))) << c;
        }
    }
}

void TestCliInput::readOutputIsWriteInput()
{
    QFETCH(Configuration, config);
    // With the state the text also carries the read-only members, one of them empty. Reading it
    // back must give the same fields either way.
    for (const auto &state : {std::optional<EncoderState>(),
                              std::optional<EncoderState>(EncoderState{5, "Unknow", {}})}) {
        QStringList errors;
        const auto back = configurationFromJson(configurationJson(config, state).toUtf8(), &errors);
        QVERIFY2(back, qPrintable(errors.join('\n')));
        QCOMPARE(*back, config);
    }
}

void TestCliInput::assignments_data()
{
    QTest::addColumn<QString>("word");
    // For a list field the value is the entry's place, counted from 0, so baud=9600 gives 1.
    QTest::addColumn<int>("value");
    QTest::newRow("baud") << "baud=9600" << 1;
    QTest::newRow("parity none") << "parity=none" << 0;
    QTest::newRow("parity EVEN") << "parity=EVEN" << 2;
    QTest::newRow("parity in Chinese") << "parity=无校验" << 0;
    QTest::newRow("work mode in Chinese") << "work_mode=循环" << 1;
    QTest::newRow("address with blanks") << "address= 17 " << 17;
    QTest::newRow("largest 32-bit") << "cycle=2147483647" << 2147483647;
    QTest::newRow("a point and zeros") << "resolution=3600.0" << 3600;
    QTest::newRow("gear by its number") << "gear=7" << 1;
}

void TestCliInput::assignments()
{
    QFETCH(QString, word);
    QFETCH(int, value);
    QStringList errors;
    // A second assignment goes with each word, to show that both are kept, in the order given. ccw
    // is the direction stored as 1.
    const auto a = parseAssignments({word, QStringLiteral("direction=ccw")}, &errors);
    QVERIFY2(a, qPrintable(errors.join('\n')));
    QCOMPARE(a->size(), 2);
    // The key is what stands before the first "=".
    QCOMPARE(a->at(0).first, word.left(word.indexOf('=')));
    QCOMPARE(a->at(0).second, value);
    QCOMPARE(a->at(1), qMakePair(QStringLiteral("direction"), 1));
}

void TestCliInput::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("address");
    // Timeout and retries may be left unset, and the test turns unset into -1, a value the options
    // themselves refuse.
    QTest::addColumn<int>("timeout"); // -1: it follows the line
    QTest::addColumn<int>("retries"); // -1: the command's default
    QTest::addColumn<bool>("json");

    QTest::newRow("defaults") << QStringList{"read"} << "read" << QStringList{} << QStringList{}
                              << "115200,n,8,1" << 0 << -1 << -1 << false;
    QTest::newRow("options after the command")
        << QStringList{"read", "--json", "--port", "COM3"} << "read" << QStringList{}
        << QStringList{"COM3"} << "115200,n,8,1" << 0 << -1 << -1 << true;
    // The options say how to talk to the encoder now, the arguments what to write into it. The
    // line must stay at 9600,e,8,1 although the arguments name another speed and parity.
    QTest::newRow("the rescue") << QStringList{"--baud", "9600",        "--parity",   "even",
                                               "set",    "baud=115200", "parity=none"}
                                << "set" << QStringList{"baud=115200", "parity=none"}
                                << QStringList{} << "9600,e,8,1" << 0 << -1 << -1 << false;
    // An entry is matched without regard to case here too: ODD gives the "o" in the settings.
    QTest::newRow("name=value forms")
        << QStringList{"--port=/dev/ttyUSB0", "--parity=ODD", "--address=17",
                       "--timeout=1000",      "--retries=0",  "watch"}
        << "watch" << QStringList{} << QStringList{"/dev/ttyUSB0"} << "115200,o,8,1" << 17 << 1000
        << 0 << false;
    QTest::newRow("scan on two ports")
        << QStringList{"scan", "--port", "COM1", "--port", "COM2"} << "scan" << QStringList{}
        << QStringList{"COM1", "COM2"} << "115200,n,8,1" << 0 << -1 << -1 << false;
    QTest::newRow("standard input") << QStringList{"write", "-"} << "write" << QStringList{"-"}
                                    << QStringList{} << "115200,n,8,1" << 0 << -1 << -1 << false;
    // The parser passes the number on as an argument. It is refused later, when the value is
    // checked, as the preset rows above expect.
    QTest::newRow("a negative value is an argument")
        << QStringList{"preset", "-5"} << "preset" << QStringList{"-5"} << QStringList{}
        << "115200,n,8,1" << 0 << -1 << -1 << false;
    // After "--" a word is an argument even if it is spelt like an option, so json stays false.
    QTest::newRow("-- ends the options")
        << QStringList{"preset", "--", "--json"} << "preset" << QStringList{"--json"}
        << QStringList{} << "115200,n,8,1" << 0 << -1 << -1 << false;
    QTest::newRow("negative number and plain numbers as arguments and values")
        << QStringList{"--timeout", "500", "--retries", "0", "preset", "-0"} << "preset"
        << QStringList{"-0"} << QStringList{} << "115200,n,8,1" << 0 << 500 << 0 << false;
    // The word after --port is its value even with a dash in front. Parsing succeeds and passes
    // the name on.
    QTest::newRow("a port named like a number")
        << QStringList{"--port", "-1", "read"} << "read" << QStringList{} << QStringList{"-1"}
        << "115200,n,8,1" << 0 << -1 << -1 << false;
    // The window's rules for typed numbers, except that a fraction is refused (see above).
    QTest::newRow("numbers by the window's rules")
        << QStringList{"--address", " 17.0 ", "--timeout", "250.", "--baud", "4800", "read"}
        << "read" << QStringList{} << QStringList{} << "4800,n,8,1" << 17 << 250 << -1 << false;
}

void TestCliInput::options()
{
    QFETCH(QStringList, args);
    const ParsedOptions p = parseCliOptions(args);
    // The options are compared only after a successful parse, and on failure the parser's own
    // message is shown.
    QVERIFY2(p.ok, qPrintable(p.error));
    QTEST(p.options.command, "command");
    QTEST(p.options.arguments, "arguments");
    QTEST(p.options.ports, "ports");
    QTEST(p.options.line.settingsText(), "settings");
    QTEST(p.options.address, "address");
    QTEST(p.options.timeoutMs.value_or(-1), "timeout");
    QTEST(p.options.retries.value_or(-1), "retries");
    QTEST(p.options.json, "json");
}

void TestCliInput::helpNeedsNoPort()
{
    // The help word follows a command and no port is given, so help must be recognised before
    // anything is asked of the command line.
    for (const QString &word : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        CliTestEnv t;
        QCOMPARE(t.run({"read", word}), int(kExitOk));
        QVERIFY(t.out.startsWith(QStringLiteral("Usage: encoder-cli")));
#ifdef Q_OS_WIN
        QVERIFY2(t.out.contains(QStringLiteral("COMn, \\\\.\\COMn, tcp://HOST:PORT")), qPrintable(t.out));
#else
        QVERIFY2(t.out.contains(QStringLiteral("COMn, a device path, tcp://HOST:PORT")), qPrintable(t.out));
#endif
        // The general help must name each key of the table, so a field added there shows up here.
        for (const CliField &f : cliFields())
            QVERIFY2(t.out.contains(QLatin1String(f.key)), f.key);
        // Stricter than counting opens: not even a control may be made for help.
        QCOMPARE(t.commsMade, 0);
        QVERIFY(t.err.isEmpty());
    }
}

void TestCliInput::eachCommandHasItsOwnHelp_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QStringList>("shown");
    // Text that must be absent shows that the help was cut down to the command, which the expected
    // pieces alone could not show.
    QTest::addColumn<QStringList>("notShown");
    const QStringList common = {"--port",  "--address", "--timeout", "--retries",
                                "--trace", "--json",    "-h,--help"};
    const QStringList station = {"--preset", "--log", "--count"};
    QTest::newRow("read") << QStringList{"read", "--help"} << "Usage: encoder-cli [OPTIONS] read\n"
                          << common + QStringList{"--baud"}
                          << station + QStringList{"Arguments:", "Commands:"};
    // With -h in front of the command the general help is given, list of commands included.
    QTest::newRow("write, -h first")
        << QStringList{"-h", "write"} << "Usage: encoder-cli [OPTIONS] COMMAND"
        << QStringList{"Commands:"} << QStringList{};
    // write takes a single file, so its usage may not carry the dots that mean several.
    QTest::newRow("write") << QStringList{"write", "-h"}
                           << "Usage: encoder-cli [OPTIONS] write FILE|-\n"
                           << common + QStringList{"Arguments:", "- reads standard input"}
                           << station + QStringList{"Commands:", "FILE|- ..."};
    QTest::newRow("set") << QStringList{"set", "--help"}
                         << "Usage: encoder-cli [OPTIONS] set KEY=VALUE...\n"
                         << common + QStringList{"baud=9600 parity=even", "Keys: address"}
                         << station;
    QTest::newRow("preset") << QStringList{"preset", "--help"}
                            << "Usage: encoder-cli [OPTIONS] preset VALUE\n"
                            << common + QStringList{"a whole number from 0 to"}
                            << station + QStringList{"VALUE ..."};
    // scan refuses --baud and --parity, so its help must not list them.
    QTest::newRow("scan: no line settings of its own")
        << QStringList{"scan", "--help"} << "Usage: encoder-cli [OPTIONS] scan\n"
        << common << station + QStringList{"--baud", "--parity"};
    // The options before the command do not matter: the command's own help is still found.
    QTest::newRow("station: its own options")
        << QStringList{"--port", "COM1", "station", "--help"}
        << "Usage: encoder-cli [OPTIONS] station FILE|-\n"
        << common + station + QStringList{"Station options:", "--baud"}
        << QStringList{"Commands:", "FILE|- ..."};
}

void TestCliInput::eachCommandHasItsOwnHelp()
{
    QFETCH(QStringList, args);
    QFETCH(QString, usage);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    CliTestEnv t;
    QCOMPARE(t.run(args), int(kExitOk));
    QVERIFY2(t.out.startsWith(usage), qPrintable(t.out));
    for (const QString &s : shown)
        QVERIFY2(t.out.contains(s), qPrintable(QStringLiteral("no %1 in:\n%2").arg(s, t.out)));
    for (const QString &s : notShown)
        QVERIFY2(!t.out.contains(s), qPrintable(QStringLiteral("%1 in:\n%2").arg(s, t.out)));
    QCOMPARE(t.commsMade, 0);
}

void TestCliInput::controlCharactersAreShownEscaped_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("said");
    // The escape character starts a terminal colour sequence. It must be printed as the four
    // characters \x1b, so that the message cannot change the terminal.
    QTest::newRow("ESC in a value of set")
        << QStringList{"set", QStringLiteral("resolution=\x1b[31m")} << QByteArray()
        << QStringLiteral("resolution: \"\\x1b[31m\" is not a whole number");
    // The literal holds one NUL and arg() adds a second, so the text is three characters long and
    // must not end at the first NUL.
    QTest::newRow("NUL in a preset")
        << QStringList{"--port", "/dev/null", "preset", QStringLiteral("5\0%1").arg(QChar(0))}
        << QByteArray() << QStringLiteral("preset: \"5\\x00\\x00\"");
    // A raw line break would split the message in two; it is shown as a backslash and an n.
    QTest::newRow("a line break in an option")
        << QStringList{"--address", "1\n2", "read"} << QByteArray()
        << QStringLiteral("--address: \"1\\n2\"");
    // The file holds plain escapes, which turn into control characters only when the JSON is
    // decoded. U+0085 lies above ASCII and must be escaped like the others.
    QTest::newRow("escapes of JSON in a key")
        << QStringList{"write", "cfg.json"} << QByteArray("{\"\\u001b]0;x\\u0007\\u0085\": 1}")
        << QStringLiteral("unknown key \"\\x1b]0;x\\x07\\x85\"");
}

void TestCliInput::controlCharactersAreShownEscaped()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(QString, said);
    CliTestEnv t;
    t.files.insert(QStringLiteral("cfg.json"), file);
    QCOMPARE(t.run(args), int(kExitBadInput));
    QVERIFY2(t.err.contains(said), qPrintable(t.err));
    // Not one control character but the line ends reaches the terminal.
    for (const QChar c : t.err)
        QVERIFY2(c == QLatin1Char('\n') || c.category() != QChar::Other_Control,
                 qPrintable(QStringLiteral("U+%1 in:\n%2").arg(c.unicode(), 4, 16).arg(t.err)));
}

// A file of 60,000 unknown keys is refused in a dozen lines, not 60,001.
void TestCliInput::manyProblemsAreCutToTen()
{
    // Gives {"k0": 1,"k1": 1, and so on up to k59999; the comma goes before each key but the
    // first.
    QByteArray json = "{";
    for (int i = 0; i < 60000; ++i)
        json += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\": 1";
    json += "}";
    CliTestEnv t;
    t.files.insert(QStringLiteral("cfg.json"), json);
    QCOMPARE(t.run({"write", "cfg.json"}), int(kExitBadInput));
    const QStringList lines = t.err.trimmed().split(QLatin1Char('\n'));
    // Ten problems, one line for the rest and the closing line make 12.
    QCOMPARE(lines.size(), 12);
    QVERIFY2(lines.first().contains(QStringLiteral("unknown key \"k0\"")), qPrintable(t.err));
    QVERIFY2(lines.at(9).contains(QStringLiteral("unknown key \"k9\"")), qPrintable(t.err));
    // The start and the end of the line are checked but not the number between them, so the test
    // does not depend on how missing keys are counted.
    QVERIFY2(lines.at(10).startsWith(QStringLiteral("encoder-cli: and ")), qPrintable(t.err));
    QVERIFY2(lines.at(10).endsWith(QStringLiteral(" more")), qPrintable(t.err));
    QCOMPARE(lines.at(11), QStringLiteral("encoder-cli: nothing was sent"));
}

#ifndef Q_OS_WIN
void TestCliInput::commandLineWordsKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("word");
    // False marks bytes that are no valid UTF-8. They must still come through unchanged, since a
    // file name on Unix may hold such bytes.
    QTest::addColumn<bool>("utf8"); // read as UTF-8 reads it
    QTest::newRow("ASCII") << QByteArray("enc.json") << true;
    QTest::newRow("two, three and four bytes") << QByteArray("é编😀.json") << true;
    QTest::newRow("a byte of 0xFF") << QByteArray("\xff.json") << false;
    // The literal is split because \x80b would be read as one hex escape.
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80" "b") << false;
    // 0xE7 announces three bytes, but a point follows the second one.
    QTest::newRow("a sequence cut short") << QByteArray("\xe7\xbc.log") << false;
    // C0 AF spells "/" in two bytes where one would do. Were it decoded as "/", the original bytes
    // could not be given back.
    QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << false;
    // These bytes would spell U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("a surrogate in UTF-8") << QByteArray("\xed\xa0\x80") << false;
    // F4 90 80 80 would be U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    // ED B3 BF would spell U+DCFF, a lone low surrogate. It has to come back as these three bytes
    // and not as a single one.
    QTest::newRow("an escape's own UTF-8") << QByteArray("\xed\xb3\xbf") << false;
}

void TestCliInput::commandLineWordsKeepTheirBytes()
{
    QFETCH(QByteArray, word);
    QFETCH(bool, utf8);
    const QString text = argumentText(word);
    // The main rule: turning a word into text and back gives the same bytes, valid UTF-8 or not.
    QCOMPARE(argumentBytes(text), word);
    if (utf8)
        QCOMPARE(text, QString::fromUtf8(word));
    else
        QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
    // Through the option parser and back.
    const ParsedOptions parsed = parseCliOptions({"write", text});
    QVERIFY2(parsed.ok, qPrintable(parsed.error));
    // value(0) gives an empty text if the argument is missing, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(argumentBytes(parsed.options.arguments.value(0)), word);
    // Refused, it is quoted with each such byte shown as the byte.
    const ParsedOptions unknown = parseCliOptions({text});
    QVERIFY(!unknown.ok);
    QVERIFY2(!unknown.error.contains(QChar(QChar::ReplacementCharacter)) &&
                 unknown.error.contains(quoted(text)),
             qPrintable(unknown.error));
    // The bad byte must be readable in the message as an escape, \xff for the byte 0xFF.
    if (!utf8)
        QVERIFY2(unknown.error.contains(QLatin1String("\\x")), qPrintable(unknown.error));
}
#endif

QTEST_GUILESS_MAIN(TestCliInput)
#include "tst_cli_input.moc"
