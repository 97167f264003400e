#pragma once

#include "configuration.h"
#include "phrase.h"
#include "transaction.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// How a front end names the fields of the register map: its key of a field
// (empty for a field it does not name) and the field as its messages call it.
struct FieldNames {
    std::function<QString(const ConfigField &)> key;
    std::function<QString(const ConfigField &)> caption;
};

// The encoder at one address behind an open serial control. Each request
// either gives its result or fails with a message for people and a reason.
class EncoderLink {
public:
    enum class Failure {
        None,
        NoAnswer, // silent in every try
        Garbled,  // answered, but never usably
        Refused,  // an exception reply: the request was not carried out
        // An exception reply to a write other than illegal function, data address
        // or data value: the encoder failed on it and may hold part of it.
        DeviceFailed,
        PortFailed,
        Undecodable, // the answer holds a value the tool does not handle
    };

    EncoderLink(SerialTransaction &transaction, uint8_t address, FieldNames names);

    void setAddress(uint8_t address) { m_address = address; }
    uint8_t address() const { return m_address; }
    // Where the encoder is, for messages ("/dev/ttyUSB0, 115200 baud, no parity").
    void setWhere(const Phrase &where) { m_where = where; }
    // The line, for a message that it was lost: the device ("/dev/ttyUSB0")
    // or the device server ("127.0.0.1:4002").
    void setLineName(const QString &name) { m_lineName = name; }

    // The whole configuration; nothing when the read fails or any field holds
    // a value the tool does not handle. In that case partialConfiguration()
    // holds every other field and unreadable() says what is wrong with each
    // field left out, by key.
    std::optional<Configuration> readConfiguration();
    const Configuration &partialConfiguration() const { return m_partial; }
    const QMap<QString, Phrase> &unreadable() const { return m_unreadable; }
    // A field the front end does not name (its key is empty: the preset
    // registers, which only a preset writes) that holds a value outside its
    // range. It does not fail the read, since no configuration write covers
    // it: the erased memory of a new unit holds 0xFFFFFFFF there.
    struct HeldOutside {
        Field field;
        QString caption;   // as the front end's messages name it
        QString registers; // "0x13-0x14"
        QString held;      // the raw registers, "0xffffffff"
    };
    const QList<HeldOutside> &heldOutside() const { return m_heldOutside; }
    // "Pass" or "Fail"; "Unknow", as the window shows it, when the encoder refuses the read.
    std::optional<QString> readCheck();
    // The version register; a refused read gives an empty value, as the window shows a blank.
    std::optional<std::optional<int>> readVersion();
    std::optional<int32_t> readPosition();
    // The preset registers 0x13-0x14.
    std::optional<int32_t> readPreset();

    bool writeConfiguration(const Configuration &c);
    // The four bytes encodePreset() gives, most significant first.
    bool writePreset(const std::array<uint8_t, 4> &value);

    Failure failure() const { return m_failure; }
    // Why the last request failed, for people and, in English, for records.
    const Phrase &message() const { return m_message; }
    // The last exchange got an exception reply that a read of the check or
    // the version takes as its answer ("Unknow", a blank version).
    bool refused() const { return m_refused; }
    // The last answer received, whatever became of it (empty when none came).
    const QByteArray &lastReply() const { return m_lastReply; }

private:
    // `what` is marked for translation where it is written.
    std::optional<QByteArray> exchange(const std::vector<uint8_t> &request, const char *what,
                                       bool exceptionIsAnswer = false);
    void fail(Failure failure, const Phrase &message);
    Phrase networkHint(const TransactionResult &r) const;

    SerialTransaction &m_transaction;
    uint8_t m_address;
    FieldNames m_names;
    Phrase m_where;
    QString m_lineName;
    Failure m_failure = Failure::None;
    Phrase m_message;
    bool m_refused = false; // the last exchange got an exception reply
    QByteArray m_lastReply;
    Configuration m_partial;
    QMap<QString, Phrase> m_unreadable;
    QList<HeldOutside> m_heldOutside;
};

// The MODBUS name of an exception code.
Phrase exceptionName(int code);
