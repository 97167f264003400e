#include "encoder_link.h"
#include "memoryserialcomm.h"
#include "register_map.h"

#include "replies.h"
#include "scripted_line.h"

#include <QTest>

namespace {
// Names of a front end of the test's own: "r<register>", and that in square
// brackets in messages, so that a name the link made up itself shows. Like
// encoder-cli, it leaves the preset unnamed: a command of its own sets it.
FieldNames testNames()
{
    FieldNames names;
    names.key = [](const ConfigField &f) {
        return f.reg == Reg::Preset ? QString() : QStringLiteral("r%1").arg(f.reg);
    };
    names.caption = [](const ConfigField &f) { return QStringLiteral("[r%1]").arg(f.reg); };
    return names;
}
} // namespace

// The encoder link speaks of fields only by the names its front end gives.
class TestEncoderLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aReadIsKeyedByTheFrontEndsNames();
    void anUnreadableFieldIsNamedByItsCaption();
    void anUnnamedFieldOutsideItsRangeIsShownNotFailed();
    void aWriteTakesTheSameNames();

private:
    std::unique_ptr<MemorySerialComm> m_comm;
    std::unique_ptr<ScriptedLine> m_line;
    std::unique_ptr<SerialTransaction> m_transaction;
    QByteArray m_registers = replies::configRegisters();
};

void TestEncoderLink::init()
{
    m_comm = std::make_unique<MemorySerialComm>();
    m_comm->addDevice(QStringLiteral("COM1"));
    m_comm->setCommPort(1);
    m_comm->setPortOpen(true);
    m_line = std::make_unique<ScriptedLine>(*m_comm);
    m_registers = replies::configRegisters();
    m_line->setResponder([this](const QByteArray &request, const LineSettings &) {
        if (uint8_t(request.at(1)) == 0x10)
            return QList<LinePiece>{{3, replies::writeAck(0, Reg::ConfigWriteCount)}};
        return QList<LinePiece>{{3, replies::config(m_registers)}};
    });
    m_transaction = std::make_unique<SerialTransaction>(*m_comm, *m_line);
}

void TestEncoderLink::aReadIsKeyedByTheFrontEndsNames()
{
    EncoderLink link(*m_transaction, 0, testNames());
    const auto c = link.readConfiguration();
    QVERIFY2(c, qPrintable(link.message().english()));
    // Every field the front end names, and only those: it names no preset.
    for (const ConfigField &f : configFields())
        QCOMPARE((*c)[f.field].has_value(), f.field != Field::Preset);
    QCOMPARE(c->address, FieldValue(1));
    QCOMPARE(c->baud, FieldValue(5));          // the sixth baud entry
    QCOMPARE(c->resolution, FieldValue(3600)); // resolution
    QCOMPARE(c->cycle, FieldValue(4096));      // cycle, two registers
}

void TestEncoderLink::anUnreadableFieldIsNamedByItsCaption()
{
    m_registers[2 * 0x01 + 1] = char(9); // no baud entry 9
    EncoderLink link(*m_transaction, 0, testNames());
    QVERIFY(!link.readConfiguration());
    QCOMPARE(link.failure(), EncoderLink::Failure::Undecodable);
    QVERIFY2(link.message().english().contains(QStringLiteral("[r1]: register 0x01 holds 9")),
             qPrintable(link.message().english()));
    QCOMPARE(link.unreadable().keys(), QStringList{QStringLiteral("r1")});
    QVERIFY(!link.partialConfiguration().baud);
    QCOMPARE(link.partialConfiguration().resolution, FieldValue(3600));
}

void TestEncoderLink::anUnnamedFieldOutsideItsRangeIsShownNotFailed()
{
    // A new unit's erased preset registers: 0xFFFFFFFF has its top bit set.
    for (int i = 0; i < 4; ++i)
        m_registers[2 * Reg::Preset + i] = char(0xFF);
    EncoderLink link(*m_transaction, 0, testNames());
    const auto c = link.readConfiguration();
    QVERIFY2(c, qPrintable(link.message().english()));
    QCOMPARE(link.failure(), EncoderLink::Failure::None);
    QCOMPARE(c->resolution, FieldValue(3600));
    QCOMPARE(link.heldOutside().size(), 1);
    const auto &held = link.heldOutside().first();
    QCOMPARE(held.field, Field::Preset);
    QCOMPARE(held.caption, QStringLiteral("[r19]"));
    QCOMPARE(held.registers, QStringLiteral("0x13-0x14"));
    QCOMPARE(held.held, QStringLiteral("0xffffffff"));

    // A named field outside its list still fails the read, and the preset stays apart.
    m_registers[2 * 0x01 + 1] = char(9);
    QVERIFY(!link.readConfiguration());
    QCOMPARE(link.unreadable().keys(), QStringList{QStringLiteral("r1")});
    QVERIFY2(!link.message().english().contains(QStringLiteral("[r19]")),
             qPrintable(link.message().english()));
    QCOMPARE(link.heldOutside().size(), 1);

    // A preset in range is nothing to tell.
    m_registers = replies::configRegisters();
    QVERIFY(link.readConfiguration());
    QVERIFY(link.heldOutside().isEmpty());
}

void TestEncoderLink::aWriteTakesTheSameNames()
{
    EncoderLink link(*m_transaction, 0, testNames());
    auto c = link.readConfiguration();
    QVERIFY(c);
    c->resolution = 1024;
    QVERIFY2(link.writeConfiguration(*c), qPrintable(link.message().english()));
    const QByteArray sent = m_comm->sent().last();
    QCOMPARE(uint8_t(sent.at(1)), uint8_t(0x10));
    const int at = 7 + 2 * 0x07; // address, function, start, count, byte count
    QCOMPARE((uint8_t(sent.at(at)) << 8) | uint8_t(sent.at(at + 1)), 1024);

    // A configuration that lacks a field is never written.
    c->resolution.reset();
    const qsizetype before = m_comm->sent().size();
    QVERIFY(!link.writeConfiguration(*c));
    QCOMPARE(m_comm->sent().size(), before);
}

QTEST_GUILESS_MAIN(TestEncoderLink)
#include "tst_encoderlink.moc"
