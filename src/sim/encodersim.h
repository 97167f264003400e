#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

// Misbehaviours the virtual encoder can be told to show.
struct SimFaults {
    bool silent = false;            // never answer
    bool refuseVersion = false;     // answer a read of register 0x1B with exception 0x02
    int delayMs = 0;                // each reply leaves this long after its request
    int jitterMs = 0;               // and up to this much later, at random, in order
    int splitPauseMs = 0;           // send each reply in two halves this far apart
    int byteGapMs = 0;              // send each reply a byte at a time, this far apart
    int badCrcEvery = 0;            // every Nth reply carries a wrong CRC (0: never)
    bool badListIndex = false;      // configuration shows baud-rate index 6
    bool badProtocolCode = false;   // configuration shows protocol code 6
    bool topBitSet = false;         // configuration shows a cycle value with its top bit set
    bool glueCheckReply = false;    // send each check reply together with the next reply
    bool refuseConfigWrite = false; // answer a write from register 0x00 with exception 0x04
    bool dropWrites = false;        // neither carry out nor answer a write
    bool repeatReply = false;       // send each reply twice, back to back
    QByteArray trailer;             // sent right behind each reply, in the same write
};

// One encoder of a batch plugged in one after another on the same line.
struct SimUnit {
    std::array<uint16_t, 0x1C> registers{};
    SimFaults faults;
    int leaveAfterMs = -1; // unplugged this long after its first answer, written to or not
};

// One frame seen on the line, with its time since the encoder started.
struct SimFrame {
    qint64 ms = 0;
    QByteArray bytes;
};

// A MODBUS RTU slave that behaves as the encoder the tool talks to: holding
// registers 0x00-0x1B (0x1A does not exist), functions 0x03 and 0x10,
// answering slave address 0 and its own address (register 0x00). It lives on
// the master side of a pseudo-terminal, or behind a TCP port; the tool opens
// slavePath().
class EncoderSim : public QObject {
    Q_OBJECT
public:
    static constexpr int kRegisterCount = 0x1C;
    static constexpr int kMissingRegister = 0x1A;
    // Standard MODBUS exception codes.
    static constexpr uint8_t kIllegalFunction = 0x01;
    static constexpr uint8_t kIllegalDataAddress = 0x02;
    static constexpr uint8_t kIllegalDataValue = 0x03;
    static constexpr uint8_t kServerDeviceFailure = 0x04;

    using Registers = std::array<uint16_t, kRegisterCount>;

    explicit EncoderSim(QObject *parent = nullptr);
    ~EncoderSim() override;

    // The tool's start-up values, a passing check, version 22, position 0.
    static Registers defaultRegisters();

    // Creates the pseudo-terminal pair and starts listening. False, with a
    // reason in *error, when the system refuses one.
    bool open(QString *error = nullptr);
    // Serves the encoder on a TCP port instead, as a device server speaks
    // it: raw RTU bytes, one client at a time, a new one taking over (port
    // 0: any free one). HOST
    // is an IP address or "localhost". False, with a reason in *error, when
    // the port cannot be had.
    bool listen(const QString &host, quint16 port, QString *error = nullptr);
    void close();
    // The device to open, or for listen() the address: tcp://HOST:PORT.
    QString slavePath() const { return m_slavePath; }

    uint16_t reg(int r) const;
    // Writing a preset or position register moves the position there.
    void setReg(int r, uint16_t value);
    void setRegisters(const Registers &values);
    Registers registers() const;

    uint32_t position() const;
    void setPosition(uint32_t value);
    // Counts per second the position moves by (negative: backwards).
    void setStepPerSecond(int step);
    // Milliseconds since some fixed point; tests give their own clock.
    void setClock(std::function<qint64()> clock);

    void setFaults(const SimFaults &faults) { m_faults = faults; }
    const SimFaults &faults() const { return m_faults; }

    // Silence after the last byte that ends a request.
    void setGapMs(int ms);

    // The line speed the encoder listens at, one of the entries of its
    // baud-rate register; also stores that entry in register 0x01. False,
    // changing nothing, for any other speed.
    bool setBaudRate(int baud);
    int baudRate() const { return m_baud; }
    // Keep the line speed when a save changes the baud-rate register.
    void setKeepBaud(bool keep) { m_keepBaud = keep; }
    // Speed of the line as the far side set it; 0 when there is no line.
    int lineBaudRate() const;
    // Runs that came at another speed than ours and were not understood.
    int wrongSpeedRuns() const { return m_wrongSpeedRuns; }

    // Hand every byte the far side sends straight back, as a two-wire RS485
    // adapter does: each request is heard again in front of its reply.
    void setEcho(bool echo) { m_echo = echo; }

    // Puts bytes on the line at once, as interference would, without
    // tracing them; what the line cannot take now is lost. Returns how many
    // went out.
    qsizetype putNoise(const QByteArray &bytes);

    // Each frame received and sent, in hex with a time stamp.
    void setTrace(std::function<void(const QString &line)> sink) { m_trace = std::move(sink); }

    // The reply to one complete request, as it goes on the line (content
    // faults applied, timing faults not); empty when the request is not
    // answered: bad CRC, another address, a reply-like frame, or --silent.
    QByteArray reply(const QByteArray &request);

    // Splits one run of received bytes into requests by the lengths their
    // function codes give; a request whose CRC fails ends the run. Each
    // request found is answered as reply() says and sent (a check reply
    // held back by glueCheckReply goes out in one write with the next one).
    void handleRun(const QByteArray &run);

    // A batch of encoders on this line, one after another. The first one is
    // on the line at once. Each is unplugged `unplugAfterMs` after its first
    // configuration write (acknowledged or refused; never when negative),
    // the line stays quiet for `absentMs`, and the next unit answers in its
    // place; after the last one the line stays quiet. A unit listens at the
    // speed its baud-rate register names, or at baudRate() as it was before
    // the batch when that register names none.
    void setUnits(const QList<SimUnit> &units, int unplugAfterMs, int absentMs);
    // Index of the unit on the line; -1 while none is.
    int currentUnit() const { return m_plugged ? m_unitIndex : -1; }
    // True from a unit's first configuration write until it is unplugged.
    bool unplugPending() const;
    // The handlers of the two timers of a batch; tests call them directly.
    void unplugUnit();
    void plugNextUnit();

    // Every request that passed the CRC check and was addressed to us.
    QList<SimFrame> received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    qint64 elapsedMs() const { return m_clock(); }

signals:
    void requestReceived(const QByteArray &request);
    void replySent(const QByteArray &reply);

private:
    QByteArray readReply(uint8_t address, int start, int count);
    QByteArray writeReply(uint8_t address, int start, int count, const uint8_t *data);
    QByteArray exceptionReply(uint8_t address, uint8_t function, uint8_t code) const;
    static bool inRange(int start, int count);
    uint16_t shownRegister(int r) const;
    void rebasePosition(uint32_t value);
    void armUnplug(int ms);

    void onReadable();
    void onConnection();
    void dropClient(const char *why);
    void received(const QByteArray &bytes);
    void onGap();
    // The pseudo-terminal's side of the line (encodersim_pty_*.cpp).
    void closeLine();
    int ptyBaudRate() const;
    qsizetype putNoiseOnLine(const QByteArray &bytes);
    void writeLine(const QByteArray &bytes);
    void send(const QByteArray &bytes);
    void transmit(const QByteArray &bytes);
    void sendLate();
    void writeAll(const QByteArray &bytes);
    void trace(const char *direction, const QByteArray &bytes, const char *note = nullptr);

    Registers m_regs{};
    uint32_t m_positionBase = 0;
    qint64 m_positionSince = 0;
    int m_step = 0;
    SimFaults m_faults;
    int m_replyCount = 0;
    int m_baud = 115200;
    bool m_keepBaud = false;
    bool m_echo = false;
    int m_pendingBaud = 0; // taken up once the acknowledgement is out
    int m_wrongSpeedRuns = 0;

    QElapsedTimer m_started;
    std::function<qint64()> m_clock;
    std::function<void(const QString &)> m_trace;
    QList<SimFrame> m_received;

    int m_master = -1;
    int m_slaveKeepOpen = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
    QTcpServer *m_server = nullptr;
    QTcpSocket *m_client = nullptr;
    QTimer *m_gap = nullptr;
    QByteArray m_run;
    QByteArray m_held; // check replies waiting for the next reply
    // Replies held back by delayMs and jitterMs, in the order they leave: a
    // line with latency delivers them as they were asked for.
    struct Late {
        qint64 at; // m_started's time
        QByteArray bytes;
    };
    QList<Late> m_late;
    QTimer *m_lateTimer = nullptr;

    QList<SimUnit> m_units;
    int m_unitIndex = -1;
    bool m_plugged = true;
    bool m_unplugArmed = false; // this unit's unplug timer has been started
    int m_unplugAfterMs = -1;
    int m_absentMs = 0;
    int m_batchBaud = 115200; // for units whose baud-rate register names no speed
    QTimer *m_unplugTimer = nullptr;
    QTimer *m_absentTimer = nullptr;
};
