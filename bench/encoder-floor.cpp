// encoder-floor: the least a Qt program does to show a moving position, for
// the benchmark to measure the tool against. One QLineEdit with the position
// field's font and size (Text10's own), set five times a second to the
// position read with QSerialPort in the plain way: write the request on a
// timer, decode the reply as soon as its nine bytes are in.
//
//   encoder-floor --port PATH [--seconds S] [--log FILE]   (without --seconds, until killed)
//
// It has no silence timer, no state and no other control; under X11 it keeps
// Qt's defaults (MIT-SHM where the server has it). Two options add, one at a
// time, what the tool does besides, to show what each costs:
//   --silence  decode a reply only after 50 ms without a byte, as the tool frames replies
//   --clear    also empty the port's queues before each request and after each read, as
//              the tool's serial control does

#include "form1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QSerialPort>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {
double monotonicSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Read holding registers 0x15-0x16 (the position) of slave 0, with its CRC.
const char kRequest[] = {0x00, 0x03, 0x00, 0x15, 0x00, 0x02, char(0xD4), 0x1E};
constexpr int kReplyLength = 9; // address, function, byte count, 4 data bytes, CRC
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption(
        {QStringLiteral("port"), QStringLiteral("Device to poll."), QStringLiteral("PATH")});
    p.addOption({QStringLiteral("seconds"), QStringLiteral("Length of the run; 0 runs on."),
                 QStringLiteral("S"), QStringLiteral("0")});
    p.addOption({QStringLiteral("log"), QStringLiteral("Where to note the port's state."),
                 QStringLiteral("FILE")});
    p.addOption(
        {QStringLiteral("silence"), QStringLiteral("Decode a reply after 50 ms without a byte.")});
    p.addOption(
        {QStringLiteral("clear"), QStringLiteral("Empty the port's queues around each request.")});
    p.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("encoder-floor"));
    QLineEdit edit(QStringLiteral("0"), &window);
    {
        // The position field's own font and size, from a window that is never shown.
        const Form1 tool;
        edit.setFont(tool.Text10->font());
        window.setFixedSize(tool.Text10->size());
        edit.setGeometry(QRect(QPoint(0, 0), tool.Text10->size()));
    }
    // While the tool polls, no text field has the focus, so no cursor blinks.
    edit.setFocusPolicy(Qt::NoFocus);
    window.show();

    QSerialPort port(p.value(QStringLiteral("port")));
    port.setBaudRate(115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    const bool opened = port.open(QIODevice::ReadWrite);
    if (p.isSet(QStringLiteral("log"))) {
        if (FILE *log = std::fopen(qPrintable(p.value(QStringLiteral("log"))), "w")) {
            std::fprintf(log, "%.6f open %s\n", monotonicSeconds(), opened ? "ok" : "failed");
            std::fclose(log);
        }
    }
    if (!opened) {
        std::fprintf(stderr, "encoder-floor: %s\n", qPrintable(port.errorString()));
        return 1;
    }

    const bool silence = p.isSet(QStringLiteral("silence"));
    const bool clear = p.isSet(QStringLiteral("clear"));
    QByteArray reply;
    const auto decode = [&] {
        if (reply.size() >= kReplyLength) {
            const auto byte = [&](int i) { return quint32(quint8(reply[i])); };
            if (byte(1) == 0x03 && byte(2) == 4)
                edit.setText(
                    QString::number(byte(3) << 24 | byte(4) << 16 | byte(5) << 8 | byte(6)));
        }
        reply.clear();
    };
    QTimer quiet;
    quiet.setTimerType(Qt::PreciseTimer);
    quiet.setSingleShot(true);
    quiet.setInterval(50);
    QObject::connect(&quiet, &QTimer::timeout, decode);
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        reply += port.read(port.bytesAvailable());
        if (clear)
            port.clear(QSerialPort::Input);
        if (silence)
            quiet.start();
        else if (reply.size() >= kReplyLength)
            decode();
    });
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(200);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clear) {
            port.clear(QSerialPort::Input);
            port.clear(QSerialPort::Output);
        }
        port.write(kRequest, sizeof kRequest);
    });
    poll.start();
    if (const double s = p.value(QStringLiteral("seconds")).toDouble(); s > 0)
        QTimer::singleShot(int(s * 1000), &app, &QApplication::quit);
    return app.exec();
}
