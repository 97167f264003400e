/*
 * Helpers the commands share before and after they talk to the encoder: input text is checked and
 * converted, ports are probed, selected and opened, and failures are turned into sentences for
 * people. They keep no state of their own but work on the SerialComm passed in, whose selected
 * port some of them change. selectNamedPort has to come before reopenAt, which opens whatever is
 * selected and uses its port argument just for messages.
 */
#include "cli_port.h"

#include "config_io.h"
#include "config_keys.h"
#include "network_address.h"
#include "port_naming.h"
#include "portprobe.h"
#include "serialerror.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>

std::optional<PresetEncoding> presetArgument(const QString &name, const QString &text,
                                             QStringList *errors)
{
    // A refused text adds one line to errors, led by name so that the same check serves the
    // command and the option. encodePreset is then not reached, so it sees whole numbers from 0 to
    // kMax31 and no others.
    if (const auto problem =
            wholeNumberProblem(text, 0, kMax31, QCoreApplication::translate("encoder-cli", "a whole number"))) {
        *errors << QStringLiteral("%1: %2").arg(name, *problem);
        return std::nullopt;
    }
    // The window's encoding, which is exact for a whole number.
    return encodePreset(text);
}

Phrase writeFailure(const EncoderLink &link)
{
    // What is added depends on how much is known. After a refusal the old configuration stands; in
    // the default case the request may have reached the encoder and only its acknowledgement been
    // lost, so neither state can be promised.
    switch (link.failure()) {
    case EncoderLink::Failure::Refused:
        return link.message() + Phrase(QT_TRANSLATE_NOOP("encoder-cli", "; nothing was written"));
    case EncoderLink::Failure::DeviceFailed:
        return link.message(); // it says what the encoder may hold
    default:
        return link.message() +
               Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                        "; the write was not acknowledged, so the encoder may "
                                        "hold the old or the new configuration"));
    }
}

Phrase presetFailure(const EncoderLink &link)
{
    switch (link.failure()) {
    case EncoderLink::Failure::Refused:
        return link.message() +
               Phrase(QT_TRANSLATE_NOOP("encoder-cli", "; the position was not preset"));
    case EncoderLink::Failure::DeviceFailed:
        return link.message() +
               Phrase(QT_TRANSLATE_NOOP("encoder-cli", ": the position may or may not be preset"));
    default:
        return link.message() +
               Phrase(QT_TRANSLATE_NOOP("encoder-cli", "; the preset was not acknowledged, so "
                                                       "the position may or may not be preset"));
    }
}

TransactionOptions transactionOptions(const CliOptions &o, int defaultRetries)
{
    TransactionOptions t;
    t.timeoutMs = o.timeoutMs.value_or(0); // 0: as long as the line needs
    // value_or looks at whether the option was given, not at its value, so --retries 0 stays 0 and
    // does not fall back to the command's default.
    t.retries = o.retries.value_or(defaultRetries);
    t.anyAddress = kAnyAddress;
    return t;
}

std::optional<Configuration> readConfigurationFile(CliEnvironment &env, const QString &path,
                                                   QStringList *errors)
{
    QString why;
    const auto bytes = env.readFile(path, kMaxConfigurationBytes, &why);
    if (!bytes) {
        *errors << QCoreApplication::translate("encoder-cli", "cannot read %1: %2").arg(shortened(path), why);
        return std::nullopt;
    }
    return configurationFromFile(
        *bytes, path == QLatin1String("-") ? QCoreApplication::translate("encoder-cli", "standard input") : quoted(path),
        errors);
}

QStringList portsOrProbed(SerialComm &comm, const QStringList &given)
{
    if (!given.isEmpty())
        return given;
    PortProbe probe;
    probe.probe(comm);
    QStringList ports = probe.entries();
    // An encoder is most often behind a USB or ACM adapter: those first.
    const QStringList adapters = comm.adapterDevices();
    // A stable partition keeps the probe's order inside both groups: entries A, B, C, D with B and
    // D as adapters become B, D, A, C. The order matters, because a command that uses a single
    // port takes the first.
    std::stable_partition(ports.begin(), ports.end(),
                          [&adapters](const QString &p) { return adapters.contains(p); });
    return ports;
}

namespace {
constexpr int kProbedComPorts = 20; // as the window's start-up probe

// For a device the user may not open: who may, and how to join them.
Phrase permissionHint(const QString &device)
{
    if (QSysInfo::kernelType() != QLatin1String("linux"))
        return Phrase();
    // The device's own group where it has one for users (dialout on Debian).
    QString group = QFileInfo(device).group();
    // Naming root here would tell the user to join the root group, and an empty name would leave
    // the command without one, so both fall back to dialout.
    if (group.isEmpty() || group == QLatin1String("root"))
        group = QStringLiteral("dialout");
    return Phrase(QT_TRANSLATE_NOOP("encoder-cli", "; members of the %1 group may open it: sudo "
                                                   "usermod -aG %1 $USER, then log in again"))
        .arg(group);
}

bool permissionDenied(SerialComm &comm)
{
    // The permission is tested by opening the port, which is closed again at once. An exception
    // with another code, such as for a port that does not exist, counts as not denied.
    try {
        comm.setPortOpen(true);
        comm.setPortOpen(false);
    } catch (const SerialException &e) {
        return e.code() == SerialError::PermissionDenied;
    }
    return false;
}
} // namespace

QString noPortFound(SerialComm &comm)
{
    QStringList denied;
    QString device;
    // The first refused device is also kept as a plain path, because permissionHint looks up its
    // group, while the entries in denied are worded for people. Both loops move the selection on
    // comm and do not restore it.
    for (int n = 1; n <= kProbedComPorts; ++n) {
        comm.setCommPort(n);
        if (permissionDenied(comm)) {
            denied << QStringLiteral("COM%1 (%2)").arg(n).arg(comm.device());
            if (device.isEmpty())
                device = comm.device();
        }
    }
    for (const QString &path : comm.adapterDevices()) {
        comm.setDevicePath(path);
        if (permissionDenied(comm)) {
            denied << path;
            if (device.isEmpty())
                device = path;
        }
    }
    if (denied.isEmpty())
        return QCoreApplication::translate("encoder-cli", "no serial port found; name one with --port");
    // Only the first refused port is named: with three in the list, more is 2 and the text adds
    // "and 2 more"; with one, that part is empty.
    const qsizetype more = denied.size() - 1;
    return QCoreApplication::translate(
               "encoder-cli", "no serial port found that this user may open: permission denied on "
                              "%1%2%3")
        .arg(denied.first(),
             more > 0 ? QCoreApplication::translate("encoder-cli", " and %1 more").arg(more)
                      : QString(),
             permissionHint(device).translated());
}

bool selectNamedPort(SerialComm &comm, const QString &port, QString *error)
{
    try {
        selectPort(comm, port);
    } catch (const SerialException &e) {
        if (e.code() == SerialError::BadAddress)
            *error = QCoreApplication::translate("encoder-cli", "--port: %1 is no network address: tcp://HOST:PORT or "
                                    "rfc2217://HOST:PORT, the port from 1 to 65535")
                         .arg(quoted(port));
        else
            *error = QCoreApplication::translate("encoder-cli", "--port: %1 is neither COMn (n from 1 to %2) nor %3, nor "
                                    "tcp://HOST:PORT or rfc2217://HOST:PORT")
                         .arg(quoted(port))
                         .arg(SerialComm::kMaxPortNumber)
                         .arg(otherPortForm());
        return false;
    }
    return true;
}

bool reopenAt(SerialComm &comm, LineWaiter &waiter, const QString &port, const LineChoice &line,
              Phrase *error)
{
    try {
        openLine(comm, waiter, line.settingsText());
    } catch (const SerialException &e) {
        *error = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "cannot open %1: %2%3"))
                     .arg(port)
                     .arg(serialProblem(e, port))
                     .arg(e.code() == SerialError::PermissionDenied ? permissionHint(comm.device())
                                                                    : Phrase());
        return false;
    }
    return true;
}

Phrase lineSettingsText(const SerialComm &comm, const LineChoice &line)
{
    return comm.setsLineSettings()
               ? line.describe()
               : Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the device server's own line settings"));
}

QString fixedLineReason(const SerialComm &comm, const QString &port)
{
    const auto address = parseNetworkAddress(port);
    if (address && address->kind == NetworkAddress::Kind::Raw)
        return QCoreApplication::translate("encoder-cli", "over tcp:// the device server keeps its own line settings");
    (void)comm;
    return QCoreApplication::translate("encoder-cli", "the device server of %1 does not let the tool set its line "
                          "settings, so it keeps its own")
        .arg(port);
}

QString scanHint(const SerialComm &comm, const QString &port)
{
    if (comm.setsLineSettings())
        return QCoreApplication::translate("encoder-cli", "is the encoder set to another baud rate or parity? "
                              "encoder-cli --port %1 scan tries all %2")
            .arg(port)
            .arg(scanOrder().size());
    // The text of fixedLineReason is set into the middle of this sentence, so it has to stay a
    // clause without a capital or a full stop.
    return QCoreApplication::translate("encoder-cli", "is the device server's line set to the encoder's baud rate and "
                          "parity? %1, so encoder-cli --port %2 scan tries only those, one "
                          "setting (rfc2217:// lets it try all %3)")
        .arg(fixedLineReason(comm, port), port)
        .arg(scanOrder().size());
}

Phrase whereText(const SerialComm &comm, const QString &port, const LineChoice &line)
{
    return Phrase(QT_TRANSLATE_NOOP("encoder-cli", "%1, %2"))
        .arg(port)
        .arg(lineSettingsText(comm, line));
}

uint8_t readBackAddress(uint8_t current, int written, Phrase *note)
{
    *note = Phrase();
    // A written address of 300 is not nameable: the result is 0, and when the write went to
    // address 5 the note adds that the read-back goes there. A written 0 takes the same path,
    // since a request to 0 is a broadcast.
    const bool nameable = written >= 1 && written <= kMaxSlaveAddress;
    if (!nameable) {
        *note =
            Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                     "the encoder's address is now %1, which no request can "
                                     "name (a MODBUS line takes 1 to %2); it answers at "
                                     "address 0 only%3"))
                .arg(written)
                .arg(kMaxSlaveAddress)
                .arg(current != 0
                         ? Phrase(QT_TRANSLATE_NOOP("encoder-cli", ", so the read-back goes there"))
                         : Phrase());
        return 0;
    }
    // An encoder addressed through 0 is still reached there whatever its new address, and an
    // unchanged address needs no move. Both leave the note empty.
    if (current == 0 || written == current)
        return current;
    *note = Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                     "the encoder now answers at address %1; reading back there"))
                .arg(written);
    // The cast loses nothing: written is between 1 and kMaxSlaveAddress here, which fits in eight
    // bits.
    return uint8_t(written);
}
