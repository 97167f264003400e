#pragma once

#include "network_address.h"
#include "serialcomm.h"
#include "telnetlayer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

// The serial control on a device server's serial line: "tcp://HOST:PORT"
// carries the bytes unchanged and leaves the line settings to the box;
// "rfc2217://HOST:PORT" speaks Telnet and sets the box's line to settings()
// when the port opens.
//
// Opening returns at once; the port counts as open while it connects. Bytes
// written until the line is ready wait here, and the discards of a send
// (InBufferCount, OutBufferCount) empty them too. The line is then ready
// (CommEvent::Ready), or it is lost (CommEvent::DeviceLost, lostError() says
// why, lostDetail() is "HOST:PORT"); a connection ended by the box later is
// lost too.
class TcpComm : public SerialComm {
    Q_OBJECT
public:
    // For the connection itself, once the host's address is known.
    static constexpr int kConnectTimeoutMs = 3000;
    // For finding that address: a name server that does not answer is given
    // longer, and then the name counts as one that does not resolve.
    static constexpr int kLookupTimeoutMs = 10000;
    // How long a device server has to answer COM-PORT-OPTION and the settings.
    static constexpr int kNegotiationTimeoutMs = 2000;

    explicit TcpComm(QObject *parent = nullptr);
    ~TcpComm() override;

    bool portOpen() const override;
    bool portReady() const override;
    bool setsLineSettings() const override;
    std::optional<int> networkRoundTripMs() const override;
    // Opening a text that is no network address throws BadAddress.
    void setPortOpen(bool open) override;
    int inBufferCount() const override;
    void setInBufferCount(int count) override;
    // Counts what waits here, in Qt's buffer, and what the system has not yet
    // had acknowledged by the other end.
    int outBufferCount() const override;
    void setOutBufferCount(int count) override;
    void output(const QByteArray &bytes) override;
    QByteArray input() override;

    // The ticks of the connect and negotiation timers (the connect timer
    // times the lookup first).
    void onConnectTimeout();
    void onNegotiationTimeout();

private:
    enum class Phase { Closed, Connecting, Negotiating, Ready };

    void onConnected();
    void onReadable();
    void onSocketError(QAbstractSocket::SocketError error);
    void advanceNegotiation();
    void sendSettings();
    void becomeReady();
    void fail(SerialError why);
    void shutDown();
    bool writeWire(const QByteArray &bytes);
    void sendControl(const QByteArray &control);
    void sendPurges();
    void takeData(const QByteArray &data);
    void notice(const QString &text);

    void newSocket();

    // A new one for each attempt: a socket reused after abort() still takes
    // the late result of the name lookup it was doing, which empties the
    // address list of the next attempt (so "localhost" refused on ::1 never
    // tries 127.0.0.1).
    QTcpSocket *m_socket = nullptr;
    QTimer m_connectTimer;
    QElapsedTimer m_connectClock;
    std::optional<int> m_roundTripMs; // once connected
    QTimer m_negotiationTimer;
    Phase m_phase = Phase::Closed;
    int m_generation =
        0; // of the current open, so late socket errors of an earlier one are ignored
    NetworkAddress m_address;
    bool m_telnet = false; // speaking Telnet on this connection
    TelnetLayer m_layer;
    bool m_settingsSent = false;
    int m_answersDue = 0;
    bool m_purgeReceive = false;
    bool m_purgeTransmit = false;
    QByteArray m_in;
    // What this connection has brought while all of it was text: a device
    // server's own words, quoted should it hang up.
    QByteArray m_words;
    bool m_wordsOnly = true;
    static constexpr qsizetype kServerWordsKept = 200;
    QByteArray m_pending; // written before the line was ready
};
