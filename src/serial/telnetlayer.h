#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Telnet (RFC 854) commands and options as they go on the wire, and the
// COM-PORT-OPTION of RFC 2217 that sets a device server's serial line.
namespace telnet {
constexpr uint8_t kSe = 240;
constexpr uint8_t kSb = 250;
constexpr uint8_t kWill = 251;
constexpr uint8_t kWont = 252;
constexpr uint8_t kDo = 253;
constexpr uint8_t kDont = 254;
constexpr uint8_t kIac = 255;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPortOption = 44;

// Client to server; the server's answer to each carries the code plus 100.
enum class ComPortCommand : uint8_t {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    PurgeData = 12,
};
constexpr uint8_t kServerAnswerOffset = 100;

// PURGE-DATA: which buffer of the device server is emptied.
enum class Purge : uint8_t {
    ReceiveBuffer = 1,  // what the box received from the serial line
    TransmitBuffer = 2, // what waits in the box for the serial line
};
} // namespace telnet

// The client's side of a Telnet connection to a device server, without the
// connection: bytes from the wire go in, the data in them comes out, and what
// must be said back waits in replies(). Negotiation may be split across any
// number of receive() calls.
//
// The client wants binary both ways, no go-ahead and COM-PORT-OPTION; it
// refuses every other option the server offers or asks for.
class TelnetLayer {
public:
    enum class ComPort {
        Asked,    // WILL COM-PORT-OPTION said, no answer yet
        Accepted, // the server said DO
        Refused,  // the server said DONT
    };

    // The answer of the server to one COM-PORT-OPTION command.
    struct ComPortAnswer {
        uint8_t command = 0; // the client's code (the wire carries it plus 100)
        QByteArray value;
        bool operator==(const ComPortAnswer &o) const
        {
            return command == o.command && value == o.value;
        }
    };

    TelnetLayer();

    // What the client says first: WILL COM-PORT-OPTION and binary both ways.
    QByteArray start();

    // Data for the wire: every 0xFF doubled, so it is not taken for a command.
    static QByteArray escape(const QByteArray &data);
    // Data for the wire as this connection wants it: escaped, and outside
    // binary mode each CR followed by NUL as plain Telnet asks.
    QByteArray encode(const QByteArray &data) const;

    // Takes bytes from the wire and returns the data among them: IAC IAC is
    // one 0xFF, commands and sub-negotiations are taken out.
    QByteArray receive(const QByteArray &wire);

    // The negotiation owed to the server since the last call.
    QByteArray takeReplies();
    // Each command and sub-negotiation received since the last call, whole.
    std::vector<QByteArray> takeControl();
    // The server's COM-PORT-OPTION answers since the last call.
    std::vector<ComPortAnswer> takeAnswers();

    ComPort comPort() const { return m_comPort; }
    // True once the server has sent any Telnet command at all.
    bool spokeTelnet() const { return m_spokeTelnet; }
    // Whether the server agreed to send (remote) or receive (local) binary data.
    bool remoteBinary() const { return m_remote[telnet::kBinary].enabled; }
    bool localBinary() const { return m_local[telnet::kBinary].enabled; }

    // One COM-PORT-OPTION command, its value escaped.
    static QByteArray comPortCommand(telnet::ComPortCommand command, const QByteArray &value);
    static QByteArray setBaudRate(quint32 baud);
    static QByteArray setDataSize(int bits);
    // 'n', 'o', 'e', 'm' or 's'.
    static QByteArray setParity(char parity);
    // 1, 2, or 3 for one and a half.
    static QByteArray setStopSize(int stopBits);
    static QByteArray purge(telnet::Purge which);

    // For a trace: "WILL COM-PORT-OPTION", "SB COM-PORT-OPTION SET-BAUDRATE".
    static QString describe(const QByteArray &control);

    // A sub-negotiation longer than this is no answer of a device server: the
    // rest of it is dropped.
    static constexpr int kMaxSubnegotiation = 64;

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };
    struct Side {
        bool enabled = false;
        bool asked = false; // our request is waiting for its answer
    };

    void handleVerb(uint8_t verb, uint8_t option);
    void handleSubnegotiation();
    static bool wanted(uint8_t option);
    void say(uint8_t verb, uint8_t option);

    State m_state = State::Data;
    uint8_t m_verb = 0;
    QByteArray m_sub;                 // option and content of the sub-negotiation being read
    QByteArray m_control;             // the command being read, as it came
    std::array<Side, 256> m_local{};  // options we perform
    std::array<Side, 256> m_remote{}; // options the server performs
    ComPort m_comPort = ComPort::Asked;
    bool m_spokeTelnet = false;
    bool m_lastWasCr = false;
    QByteArray m_replies;
    std::vector<QByteArray> m_received;
    std::vector<ComPortAnswer> m_answers;
};
