#pragma once

#include "request.h"
#include "serialcomm.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// The clock of a transaction: how it waits for bytes on a serial control.
class LineWaiter {
public:
    virtual ~LineWaiter() = default;
    // True as soon as received bytes wait on `comm`; false once `ms` have passed
    // without any, or at once when the port is not open.
    virtual bool waitForBytes(SerialComm &comm, int ms) = 0;
    // True once an open that finishes in the background (a network line) is
    // done; false when it failed, or still runs after `ms`.
    virtual bool waitForReady(SerialComm &comm, int /*ms*/) { return comm.portReady(); }
};

// Waits on the event loop, so the serial control's events keep coming.
class EventLoopWaiter : public LineWaiter {
public:
    bool waitForBytes(SerialComm &comm, int ms) override;
    bool waitForReady(SerialComm &comm, int ms) override;
};

// Opens `comm` at `settings`, closing it first, and waits until the line
// carries bytes. Throws SerialException when the port cannot be opened or its
// network line fails (the port is then closed).
void openLine(SerialComm &comm, LineWaiter &waiter, const QString &settings);

struct TransactionOptions {
    int timeoutMs = 300; // for the answer to begin, per try
    int retries = 2;     // further tries after an unanswered or unusable one
    int silenceMs = 50;  // the silence that ends an answer, as the window cuts replies
};

enum class TransactionStatus {
    Answered,   // a reply or an exception reply came
    NoAnswer,   // not one byte came in any try
    Garbled,    // bytes came, but never an answer to the request
    PortFailed, // the port could not be written or went away
};

struct TransactionResult {
    TransactionStatus status = TransactionStatus::NoAnswer;
    Answer answer;    // where the answer stands in `run`, when answered
    QByteArray run;   // the last run received
    QByteArray reply; // the answer itself, without any echo of the request
    int tries = 0;
    SerialError error = SerialError::None; // when the port failed
    QString errorDetail;
};

// One request and its answer on an open serial control: the request goes
// out, the answer is the run of bytes that ends with a silence. A try that
// gets no answer in time, or a run that is not an answer, is repeated; an
// exception reply is an answer and is not.
class SerialTransaction {
public:
    // MODBUS RTU limits a frame to 256 bytes; an adapter's echo may come first.
    static constexpr int kMaxRunBytes = 2 * 256;

    SerialTransaction(SerialComm &comm, LineWaiter &waiter, TransactionOptions options = {});

    TransactionResult exchange(const std::vector<uint8_t> &request);

    // For a line trace: each request as it goes out, each run and what was
    // found in it (AnswerKind::None: not an answer to the request).
    std::function<void(const QByteArray &frame)> onSent;
    std::function<void(const QByteArray &run, const Answer &answer)> onReceived;

    const TransactionOptions &options() const { return m_options; }

private:
    QByteArray collectRun();

    SerialComm &m_comm;
    LineWaiter &m_waiter;
    TransactionOptions m_options;
};
