// encoder-sim: a virtual encoder on a pseudo-terminal or a TCP port, for
// trying the tool and for tests. Prints the device path (or tcp:// address)
// to open on its first line.

#include "encodersim.h"
#include "register_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "quit_on_signal.h"

#include <cstdio>
#include <ctime>

namespace {
// Ends the program with status 2 and never returns, so callers need no else or return after it.
// std::exit() does not unwind the stack: main()'s local objects are not destroyed and the clean-up
// at the end of main() does not run.
[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "encoder-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// Reads the value of option `name` as decimal, or as hex after 0x, and ends the program unless it
// lies in min..max, both included. "0xF7" gives 247; "010" gives 10, since a leading zero does not
// mean octal here. Empty text does not convert, so an option without a default has to be checked
// with isSet() before the call.
int intOption(const QCommandLineParser &p, const QString &name, int min, int max)
{
    bool ok = false;
    const QString text = p.value(name);
    const int v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                      ? text.mid(2).toInt(&ok, 16)
                      : text.toInt(&ok, 10);
    // ok has to be tested as well: a failed conversion returns 0, which lies inside many of the
    // ranges.
    if (!ok || v < min || v > max)
        die(QStringLiteral("--%1 wants a number from %2 to %3, not \"%4\"")
                .arg(name)
                .arg(min)
                .arg(max)
                .arg(text));
    return v;
}

// A stale link from an earlier run may be replaced; anything else at PATH stays.
void makeLink(const QString &target, const QString &link)
{
    // isSymLink() has to come before exists(): exists() follows the link and is false for one
    // whose target is gone, which is just what a stale link looks like.
    const QFileInfo info(link);
    if (info.isSymLink()) {
        if (!info.symLinkTarget().startsWith(QLatin1String("/dev/pts/")))
            die(QStringLiteral("%1 is a link to %2; not replacing it")
                    .arg(link, info.symLinkTarget()));
        // QFile::link() does not overwrite, so the old link has to go first. This removes the link
        // itself, not the device it points to.
        QFile::remove(link);
    } else if (info.exists()) {
        die(QStringLiteral("%1 exists and is not a link; choose another path").arg(link));
    }
    if (!QFile::link(target, link))
        die(QStringLiteral("cannot create the link %1 (run as root for /dev paths)").arg(link));
}
} // namespace

// Settings are layered in a fixed order: default registers, then the register file, then single
// options, then faults. Only when they are complete are they copied as the base for --units, the
// port opened, the link made and the path printed. Every option is checked before the port is
// opened, so a bad value leaves no link behind.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("encoder-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ENCODER_SIM_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A virtual absolute encoder: a MODBUS RTU slave for registers 0x00-0x1B on a "
        "pseudo-terminal, or on a TCP port (--listen). Prints the device path or the tcp:// "
        "address to open, then runs until interrupted."));
    // Kept so that main() can answer --help itself before process(), which would otherwise handle
    // it.
    const QCommandLineOption help = p.addHelpOption();
    p.addVersionOption();
    // An option without valueName is a plain switch, asked for with isSet(). A default value shows
    // up in value() but does not make isSet() true, so the code below can still tell a given
    // option from a defaulted one.
    const auto opt = [&p](const char *name, const char *help, const char *valueName = nullptr,
                          const char *defaultValue = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
        if (valueName)
            o.setValueName(QString::fromLatin1(valueName));
        if (defaultValue)
            o.setDefaultValue(QString::fromLatin1(defaultValue));
        p.addOption(o);
    };
    opt("link",
        "Also make a symbolic link PATH to the device (e.g. /dev/ttyS24 for COM25, as root).",
        "PATH");
    opt("listen",
        "Serve the encoder on TCP port PORT of HOST (an IP address or localhost; 0: any free "
        "port) instead of a pseudo-terminal, as a serial device server speaks it: raw RTU "
        "bytes, one client at a time (a new connection takes over). Open it as tcp://HOST:PORT.",
        "HOST:PORT");
    opt("trace", "Print every frame received and sent, in hex with a millisecond time stamp.");
    opt("trace-monotonic", "Start each trace line with CLOCK_MONOTONIC in seconds (microseconds), "
                           "to line it up with other programs.");
    opt("registers", "Start from the registers in FILE (lines \"REGISTER VALUE\", # comments).",
        "FILE");
    opt("address", "Own slave address, register 0x00 (address 0 is always answered).", "N");
    opt("step", "Counts per second the position moves by.", "N", "100");
    opt("device-version", "Value of the version register 0x1B.", "N");
    opt("check", "Check registers 0x17-0x19: pass, fail, or three values A,B,C.", "VALUE");
    opt("gap", "Silence in ms that ends a request.", "MS", "3");
    // The default serves the help text only: main() passes the speed on just when --baud is really
    // given.
    opt("baud",
        "Line speed the encoder listens at: 4800, 9600, 19200, 38400, 57600 or 115200; also its "
        "baud-rate register 0x01. Requests sent at any other speed are not answered (parity "
        "cannot be told on a pseudo-terminal).",
        "N", "115200");
    opt("keep-baud", "Stay at the line speed when a save changes the baud-rate register (by "
                     "default the encoder moves to the new speed after acknowledging the save).");
    opt("echo", "Send every received byte straight back first, as a two-wire RS485 adapter does.");
    opt("silent", "Fault: never answer.");
    opt("refuse-version", "Fault: answer a read of the version register with exception 0x02.");
    opt("delay",
        "Fault: each reply leaves MS after its request; replies to requests that "
        "follow meanwhile wait their turn, as on a line with latency.",
        "MS");
    opt("jitter",
        "Fault: each reply leaves up to MS later than --delay says, at random, "
        "still in the order asked.",
        "MS");
    opt("split-pause", "Fault: send each reply in two parts, MS apart (over 50 cuts it in two).",
        "MS");
    opt("byte-gap", "Fault: send each reply a byte at a time, MS apart, as a slow adapter does.",
        "MS");
    opt("bad-crc-every", "Fault: every Nth reply has a wrong CRC.", "N");
    opt("bad-list-index", "Fault: the configuration shows baud-rate index 6 (past the list).");
    opt("bad-protocol-code", "Fault: the configuration shows protocol code 6.");
    opt("top-bit", "Fault: the configuration shows a cycle value with its top bit set.");
    opt("units",
        "A batch of encoders plugged in one after another: FILE names one register "
        "file a line (read on top of the other options), each optionally followed by "
        "refuse-write or leave-after=MS. Each unit listens at the speed its baud-rate "
        "register names.",
        "FILE");
    opt("unplug-after",
        "With --units: unplug each unit MS after its first configuration write; "
        "the next one is plugged in once the line has been quiet for --absent.",
        "MS");
    opt("absent", "With --units: how long the line stays quiet between two units.", "MS", "2000");
    opt("refuse-write", "Fault: answer the configuration write (from register 0x00) with "
                        "exception 0x04.");
    opt("drop-writes", "Fault: neither carry out nor answer a write, as a line that loses "
                       "them.");
    opt("glue-check", "Fault: hold each reply to a read of the check registers 0x17-0x19 back "
                      "and send it in one piece with the next reply, as a late encoder's "
                      "replies can run together; the tool then drops both.");
    opt("tail",
        "Fault: send these bytes (hex, for example 0000) right behind each reply, in the "
        "same write, as a line that idles low gives zero bytes.",
        "HEX");
    opt("repeat", "Fault: send each reply twice, back to back in one write, as a line that "
                  "repeats what it carries does.");
    // Printed: Qt shows it in a message box on Windows when there is no console.
    if (p.parse(QCoreApplication::arguments()) && p.isSet(help)) {
        std::fputs(qPrintable(p.helpText()), stdout);
        return 0;
    }
    // Parses again, and this time ends the program on an unknown option, a missing value or
    // --version.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        die(QStringLiteral("unexpected argument %1; see --help")
                .arg(p.positionalArguments().first()));

    EncoderSim sim;
    EncoderSim::Registers regs = EncoderSim::defaultRegisters();
    QString error;
    if (p.isSet(QStringLiteral("registers")) &&
        !loadRegisterFile(p.value(QStringLiteral("registers")), regs, &error))
        die(error);
    // Single options come after the register file, so they win over the same register named there.
    // 1 to 247 is the range MODBUS gives to single slaves; 0 is broadcast.
    if (p.isSet(QStringLiteral("address")))
        regs[0x00] = static_cast<uint16_t>(intOption(p, QStringLiteral("address"), 1, 247));
    if (p.isSet(QStringLiteral("device-version")))
        regs[0x1B] =
            static_cast<uint16_t>(intOption(p, QStringLiteral("device-version"), 0, 65535));
    if (p.isSet(QStringLiteral("check"))) {
        const QString v = p.value(QStringLiteral("check"));
        // Split up front, but the words pass and fail are tested first; otherwise exactly three
        // parts are needed, so "1,2" ends in the last branch.
        const QStringList parts = v.split(QLatin1Char(','));
        if (v == QLatin1String("pass")) {
            regs[0x17] = 1, regs[0x18] = 0, regs[0x19] = 0;
        } else if (v == QLatin1String("fail")) {
            regs[0x17] = regs[0x18] = regs[0x19] = 0;
        } else if (parts.size() == 3) {
            for (int i = 0; i < 3; ++i) {
                bool ok = false;
                // Base 0 lets the prefix choose, unlike intOption(): "1,0x10,010" gives 1, 16 and
                // 8, the last one being octal.
                const uint v16 = parts[i].trimmed().toUInt(&ok, 0);
                // Tested before the cast to 16 bits, which would turn 65536 into 0.
                if (!ok || v16 > 0xFFFF)
                    die(QStringLiteral("--check wants pass, fail or three values 0-65535"));
                regs[0x17 + i] = static_cast<uint16_t>(v16);
            }
        } else {
            die(QStringLiteral("--check wants pass, fail or three values A,B,C"));
        }
    }
    // Has to follow all changes to regs above: later code reads the registers back from sim, not
    // from regs.
    sim.setRegisters(regs);
    // Without --baud, a register file keeps its own baud-rate entry.
    if (p.isSet(QStringLiteral("baud")) &&
        !sim.setBaudRate(p.value(QStringLiteral("baud")).toInt(nullptr, 10)))
        die(QStringLiteral("--baud wants 4800, 9600, 19200, 38400, 57600 or 115200, not \"%1\"")
                .arg(p.value(QStringLiteral("baud"))));
    sim.setKeepBaud(p.isSet(QStringLiteral("keep-baud")));
    sim.setEcho(p.isSet(QStringLiteral("echo")));
    // --step and --gap have defaults, so they are read without isSet(). A negative step is
    // accepted.
    sim.setStepPerSecond(intOption(p, QStringLiteral("step"), -1000000, 1000000));
    sim.setGapMs(intOption(p, QStringLiteral("gap"), 1, 1000));

    SimFaults faults;
    faults.silent = p.isSet(QStringLiteral("silent"));
    faults.refuseVersion = p.isSet(QStringLiteral("refuse-version"));
    // The numeric faults have no default, so each is read only when given; intOption() would end
    // the program on the empty text. Otherwise the field keeps the value SimFaults starts with.
    if (p.isSet(QStringLiteral("delay")))
        faults.delayMs = intOption(p, QStringLiteral("delay"), 0, 60000);
    if (p.isSet(QStringLiteral("jitter")))
        faults.jitterMs = intOption(p, QStringLiteral("jitter"), 0, 60000);
    if (p.isSet(QStringLiteral("split-pause")))
        faults.splitPauseMs = intOption(p, QStringLiteral("split-pause"), 0, 60000);
    if (p.isSet(QStringLiteral("byte-gap")))
        faults.byteGapMs = intOption(p, QStringLiteral("byte-gap"), 0, 1000);
    // Starts at 1, which spoils every reply; there is no 0 for "off", leaving the option out does
    // that.
    if (p.isSet(QStringLiteral("bad-crc-every")))
        faults.badCrcEvery = intOption(p, QStringLiteral("bad-crc-every"), 1, 1000000);
    faults.badListIndex = p.isSet(QStringLiteral("bad-list-index"));
    faults.badProtocolCode = p.isSet(QStringLiteral("bad-protocol-code"));
    faults.topBitSet = p.isSet(QStringLiteral("top-bit"));
    faults.glueCheckReply = p.isSet(QStringLiteral("glue-check"));
    faults.repeatReply = p.isSet(QStringLiteral("repeat"));
    faults.refuseConfigWrite = p.isSet(QStringLiteral("refuse-write"));
    faults.dropWrites = p.isSet(QStringLiteral("drop-writes"));
    if (p.isSet(QStringLiteral("tail"))) {
        // Spaces may separate the bytes: "00 00" becomes "0000" and then two zero bytes.
        const QString text = p.value(QStringLiteral("tail")).remove(QLatin1Char(' '));
        static const QRegularExpression hexPairs(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        // Checked first because fromHex() skips characters that are not hex instead of failing.
        // The pattern also turns down an odd number of digits, such as "000", and an empty value.
        if (!hexPairs.match(text).hasMatch())
            die(QStringLiteral("--tail wants bytes in hex, two digits each (for example 0000), "
                               "not \"%1\"")
                    .arg(p.value(QStringLiteral("tail"))));
        faults.trailer = QByteArray::fromHex(text.toLatin1());
    }
    sim.setFaults(faults);

    if (p.isSet(QStringLiteral("trace"))) {
        // Looked at only under --trace; alone, --trace-monotonic prints nothing.
        const bool monotonic = p.isSet(QStringLiteral("trace-monotonic"));
        // Captures by value, because the callback is called long after this block and its variable
        // are gone.
        sim.setTrace([monotonic](const QString &line) {
            if (monotonic) {
                timespec ts{};
                ::clock_gettime(CLOCK_MONOTONIC, &ts);
                // Nanoseconds are cut to microseconds and padded to six digits: 12 s and 5000000
                // ns print as 12.005000.
                std::fprintf(stdout, "%lld.%06ld ", static_cast<long long>(ts.tv_sec),
                             ts.tv_nsec / 1000);
            }
            std::fprintf(stdout, "%s\n", qPrintable(line));
            // Output to a pipe or file is buffered in blocks; without the flush a program reading
            // the trace would see lines late.
            std::fflush(stdout);
        });
    }

    QList<SimUnit> units;
    if (p.isSet(QStringLiteral("units"))) {
        // Every unit starts from the registers and faults the other options have built up, so this
        // has to stay below setRegisters(), setBaudRate() and the fault settings.
        SimUnit base;
        base.registers = sim.registers();
        base.faults = faults;
        if (!loadUnitsFile(p.value(QStringLiteral("units")), base, units, &error))
            die(error);
    } else if (p.isSet(QStringLiteral("unplug-after"))) {
        die(QStringLiteral("--unplug-after needs --units"));
    }
    // -1 stands for "not given", since 0 is a valid delay. The upper limit is one hour.
    const int unplugAfter = p.isSet(QStringLiteral("unplug-after"))
                                ? intOption(p, QStringLiteral("unplug-after"), 0, 3600000)
                                : -1;
    // Read even without --units, thanks to its default, so a bad value is reported in any case.
    const int absent = intOption(p, QStringLiteral("absent"), 0, 3600000);

    const QString link = p.value(QStringLiteral("link"));
    if (p.isSet(QStringLiteral("listen"))) {
        // HOST:PORT, the host in brackets when it is an IPv6 address.
        const QUrl url(QStringLiteral("tcp://") + p.value(QStringLiteral("listen")));
        // QUrl does the splitting: "[::1]:5020" gives host ::1 and port 5020. A missing port comes
        // back as -1, while 0 passes and asks for any free port. A port above 65535 makes the URL
        // invalid, so the cast to quint16 below loses nothing.
        if (!url.isValid() || url.host().isEmpty() || url.port() < 0 || !url.path().isEmpty())
            die(QStringLiteral("--listen wants HOST:PORT, such as 127.0.0.1:5020, not \"%1\"")
                    .arg(p.value(QStringLiteral("listen"))));
        // Refused before listening starts, so that makeLink() below only ever sees a
        // pseudo-terminal path.
        if (!link.isEmpty())
            die(QStringLiteral("--link makes a device path; a TCP port has none"));
        if (!sim.listen(url.host(), quint16(url.port()), &error))
            die(QStringLiteral("cannot listen: %1").arg(error));
    } else if (!sim.open(&error)) {
        die(QStringLiteral("no pseudo-terminal: %1").arg(error));
    }
    // Made before the path is printed: whoever waits for the first line finds the link in place,
    // and a failure here prints no path.
    if (!link.isEmpty())
        makeLink(sim.slavePath(), link);
    std::fprintf(stdout, "%s\n", qPrintable(sim.slavePath()));
    // A test that starts this program through a pipe waits for this line, which would otherwise
    // sit in the buffer while the event loop runs.
    std::fflush(stdout);
    // After the path, so that the path stays the first line.
    if (!units.isEmpty())
        sim.setUnits(units, unplugAfter, absent);

    // Signals end the event loop, so the link is removed on the way out.
    quitOnSignal(app);

    // Runs until a signal ends the loop, with 0 as the result.
    const int rc = app.exec();
    // A later encoder may have taken the link over since: it stays its own.
    if (!link.isEmpty() &&
        QFileInfo(link).symLinkTarget() == QFileInfo(sim.slavePath()).absoluteFilePath())
        QFile::remove(link);
    // Closed after the link check, so slavePath() is asked while the port is still open.
    sim.close();
    return rc;
}
