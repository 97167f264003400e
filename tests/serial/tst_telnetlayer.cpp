// The Telnet layer of an RFC 2217 line: escaping, negotiation and the COM
// port answers, fed as a device server's bytes arrive, in pieces.
#include "telnetlayer.h"
#include "wire_bytes.h"

#include <QTest>

using namespace telnet;
using Answers = QList<QByteArray>; // "command:value-hex" of each COM port answer

// Fixed byte sequences go into a TelnetLayer, and the payload, the replies, the decoded COM port
// answers and the option state that come out are compared with literal expectations. A slot ending
// in _data fills a table, and the slot it is named after runs once per row, fetching the columns
// by name. receive() returns payload only; replies, answers and control wait in the layer until
// the matching take call empties them. Where option state matters start() comes first, since its
// offers decide whether a later DO or WILL is an answer or a new request. The metatype declaration
// lets ComPort be a table column.
Q_DECLARE_METATYPE(TelnetLayer::ComPort)

namespace {
// ser2net's greeting as it comes, before any answer of ours.
const QByteArray kGreeting = wire({kIac, kWill, kSuppressGoAhead,
                                   kIac, kDo,   kSuppressGoAhead,
                                   kIac, kWill, kEcho,
                                   kIac, kDont, kEcho,
                                   kIac, kDo,   kBinary,
                                   kIac, kWill, kBinary,
                                   kIac, kDo,   kComPortOption});
// Our answers to it: the go-ahead suppressed both ways, no echo. Binary and the
// COM port option were asked for by start(), so their DO and WILL answer that.
const QByteArray kGreetingReplies =
    wire({kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead, kIac, kDont, kEcho});

// Splits `bytes` into pieces of `size` (0: one piece).
QList<QByteArray> pieces(const QByteArray &bytes, int size)
{
    // A step of zero would never advance the loop below, so the whole is returned here as a single
    // piece.
    if (size == 0)
        return {bytes};
    QList<QByteArray> out;
    // mid() stops at the end of the bytes, so the last piece may be short: 8 bytes in pieces of 3
    // give 3, 3 and 2.
    for (qsizetype at = 0; at < bytes.size(); at += size)
        out << bytes.mid(at, size);
    return out;
}
} // namespace

class TestTelnetLayer : public QObject {
    Q_OBJECT
private slots:
    void receive_data();
    void receive();
    void escapeDoublesEveryIac_data();
    void escapeDoublesEveryIac();
    void everyByteValueSurvivesBothWays();
    void comPortCommands_data();
    void comPortCommands();
    void startAsksForTheComPortAndBinary();
    void withoutBinaryCrIsStuffed();
    void overlongSubnegotiationIsBounded();
};

void TestTelnetLayer::receive_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<TelnetLayer::ComPort>("comPort");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<bool>("spokeTelnet");
    QTest::addColumn<bool>("remoteBinary");

    using C = TelnetLayer::ComPort;
    const QByteArray reply = wire({0x00, 0x03, 0x04, 0x00, 0x00, 0x03, 0x00, 0xEA, 0x03});
    QTest::newRow("data only") << reply << reply << QByteArray() << C::Asked << Answers{} << false
                               << false;
    // An escaped 0xFF is data, not a command, so spokeTelnet stays false although IAC bytes have
    // arrived.
    QTest::newRow("IAC IAC is one 0xFF")
        << wire({0x01, kIac, kIac, 0x02, kIac, kIac}) << wire({0x01, 0xFF, 0x02, 0xFF})
        << QByteArray() << C::Asked << Answers{} << false << false;
    // The last command, DO for the COM port option, turns Asked into Accepted, and WILL BINARY
    // sets remoteBinary. Neither adds to the replies.
    QTest::newRow("ser2net's greeting") << kGreeting << QByteArray() << kGreetingReplies
                                        << C::Accepted << Answers{} << true << true;
    // The cut at 9 falls after the third three-byte command, so data stands between whole commands
    // and must come out in order with nothing of the negotiation in it.
    QTest::newRow("greeting among data")
        << wire({0x11}) + kGreeting.left(9) + wire({0x22}) + kGreeting.mid(9) + wire({0x33})
        << wire({0x11, 0x22, 0x33}) << kGreetingReplies << C::Accepted << Answers{} << true << true;
    // The server's codes are ours plus 100, and the layer takes the 100 off: 101 is reported as 1.
    // The value 0x0001C200 is 115200, high byte first.
    QTest::newRow("settings answered")
        << wire({kIac, kSb, kComPortOption, 101, 0x00, 0x01, 0xC2, 0x00, kIac, kSe,
                 kIac, kSb, kComPortOption, 102, 8,    kIac, kSe,  kIac, kSb,  kComPortOption,
                 103,  1,   kIac,           kSe})
        << QByteArray() << QByteArray() << C::Asked << Answers{"1:0001c200", "2:08", "3:01"} << true
        << false;
    // Inside a sub-negotiation the pair IAC IAC is one value byte and must not be taken for the
    // end. Only IAC SE closes it, after which 0x07 is data again.
    QTest::newRow("answer holding an escaped 0xFF")
        << wire({kIac, kSb, kComPortOption, 101, 0x00, 0x00, kIac, kIac, 0x00, kIac, kSe, 0x07})
        << wire({0x07}) << QByteArray() << C::Asked << Answers{"1:0000ff00"} << true << false;
    QTest::newRow("the server refuses the COM port option")
        << wire({kIac, kDont, kComPortOption}) << QByteArray() << QByteArray() << C::Refused
        << Answers{} << true << false;
    // While the server does not send binary, a NUL after a CR is padding and is dropped: 0D 00 41
    // becomes 0D 41. In pieces of one or two bytes the CR and its NUL arrive apart, so the layer
    // has to remember the CR between calls.
    QTest::newRow("the server refuses to send binary")
        << wire({kIac, kWont, kBinary, 0x0D, 0x00, 0x41}) << wire({0x0D, 0x41}) << QByteArray()
        << C::Asked << Answers{} << true << false;
    // A DO is refused with WONT and a WILL with DONT. The COM port option is refused in this
    // direction too: we offered to perform it ourselves, so the server's WILL is no answer to that
    // and the state stays Asked.
    QTest::newRow("options we do not perform are refused")
        << wire({kIac, kDo, 24, kIac, kWill, 31, kIac, kWill, kComPortOption}) << QByteArray()
        << wire({kIac, kWont, 24, kIac, kDont, 31, kIac, kDont, kComPortOption}) << C::Asked
        << Answers{} << true << false;
    // The DO closes the unfinished sub-negotiation as IAC SE would, so the answer 2:08 is still
    // delivered. The DO itself is then obeyed, which gives Accepted, and 0x05 is data.
    QTest::newRow("a command inside a sub-negotiation ends it")
        << wire({kIac, kSb, kComPortOption, 102, 8, kIac, kDo, kComPortOption, 0x05})
        << wire({0x05}) << QByteArray() << C::Accepted << Answers{"2:08"} << true << false;
    // These commands are two bytes long and carry no option, so the 0x02 after the first is data.
    // They still count as speaking Telnet.
    QTest::newRow("no-operation and go-ahead are dropped")
        << wire({0x01, kIac, 241, 0x02, kIac, 249}) << wire({0x01, 0x02}) << QByteArray()
        << C::Asked << Answers{} << true << false;
}

void TestTelnetLayer::receive()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, replies);
    QFETCH(TelnetLayer::ComPort, comPort);
    QFETCH(Answers, answers);
    QFETCH(bool, spokeTelnet);
    QFETCH(bool, remoteBinary);
    // Whole, in pieces of every small size, and byte by byte: the same outcome.
    for (int size : {0, 1, 2, 3, 5, 7}) {
        // A new layer for each size keeps the state left by one way of cutting from helping the
        // next.
        TelnetLayer layer;
        layer.start();
        QByteArray gotData;
        QByteArray gotReplies;
        Answers gotAnswers;
        for (const QByteArray &piece : pieces(bytes, size)) {
            gotData += layer.receive(piece);
            // The offers made by start() are its return value and do not turn up here, which is
            // why rows without negotiation expect no replies at all.
            gotReplies += layer.takeReplies();
            for (const TelnetLayer::ComPortAnswer &a : layer.takeAnswers())
                gotAnswers << QByteArray::number(a.command) + ':' + a.value.toHex();
        }
        // A failed check leaves the slot at once, so its message has to name the piece size; size
        // 0 stands for the whole in one piece.
        const QByteArray where = "pieces of " + QByteArray::number(size);
        QVERIFY2(gotData == data, where + ": data " + gotData.toHex(' '));
        QVERIFY2(gotReplies == replies, where + ": replies " + gotReplies.toHex(' '));
        QVERIFY2(layer.comPort() == comPort, where);
        QVERIFY2(gotAnswers == answers, where + ": answers " + gotAnswers.join(' '));
        QVERIFY2(layer.spokeTelnet() == spokeTelnet, where);
        QVERIFY2(layer.remoteBinary() == remoteBinary, where);
    }
}

void TestTelnetLayer::escapeDoublesEveryIac_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("none") << wire({0x00, 0x10, 0xFE}) << wire({0x00, 0x10, 0xFE});
    QTest::newRow("one") << wire({0xFF}) << wire({0xFF, 0xFF});
    // Each 0xFF is doubled by itself, so three become six. A pair already in the data is not taken
    // for an escaped one.
    QTest::newRow("run of three") << wire({0x01, 0xFF, 0xFF, 0xFF, 0x02})
                                  << wire({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02});
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestTelnetLayer::escapeDoublesEveryIac()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, escaped);
    QCOMPARE(TelnetLayer::escape(data), escaped);
    // escape() needs no layer, while encode() depends on what was negotiated. The greeting's DO
    // BINARY switches our side to binary, and from then on both must give the same bytes.
    TelnetLayer binary;
    binary.start();
    binary.receive(kGreeting);
    QVERIFY(binary.localBinary());
    QCOMPARE(binary.encode(data), escaped);
}

void TestTelnetLayer::everyByteValueSurvivesBothWays()
{
    TelnetLayer layer;
    layer.start();
    layer.receive(kGreeting);
    const QByteArray all = allByteValues() + allByteValues();
    const QByteArray sent = layer.encode(all);
    // This also shows that binary mode adds no NUL after a CR, which would make the result longer
    // still.
    QCOMPARE(sent.size(), all.size() + 2); // only the two 0xFF doubled
    // What the server echoes back, escaped by it the same way, cut anywhere.
    TelnetLayer back;
    back.start();
    QByteArray got;
    for (const QByteArray &piece : pieces(sent, 3))
        got += back.receive(piece);
    QCOMPARE(got, all);
}

void TestTelnetLayer::comPortCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("onWire");
    // The body goes in as written, without escaping, so a row whose value holds 0xFF must spell
    // out both bytes itself.
    const auto sb = [](std::initializer_list<int> body) {
        return wire({kIac, kSb, kComPortOption}) + wire(body) + wire({kIac, kSe});
    };
    // The speed travels as four bytes, high byte first: 115200 is 0x0001C200 and 9600 is
    // 0x00002580.
    QTest::newRow("115200 baud") << TelnetLayer::setBaudRate(115200)
                                 << sb({1, 0x00, 0x01, 0xC2, 0x00});
    QTest::newRow("9600 baud") << TelnetLayer::setBaudRate(9600) << sb({1, 0x00, 0x00, 0x25, 0x80});
    // A speed whose bytes hold 0xFF has them doubled inside the sub-negotiation.
    QTest::newRow("65535 baud") << TelnetLayer::setBaudRate(65535)
                                << sb({1, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    QTest::newRow("8 data bits") << TelnetLayer::setDataSize(8) << sb({2, 8});
    QTest::newRow("no parity") << TelnetLayer::setParity('n') << sb({3, 1});
    QTest::newRow("odd parity") << TelnetLayer::setParity('o') << sb({3, 2});
    QTest::newRow("even parity") << TelnetLayer::setParity('e') << sb({3, 3});
    QTest::newRow("mark parity") << TelnetLayer::setParity('m') << sb({3, 4});
    QTest::newRow("space parity") << TelnetLayer::setParity('s') << sb({3, 5});
    QTest::newRow("1 stop bit") << TelnetLayer::setStopSize(1) << sb({4, 1});
    QTest::newRow("2 stop bits") << TelnetLayer::setStopSize(2) << sb({4, 2});
    // The argument is the code sent on the wire, not a number of stop bits: 3 means one and a
    // half.
    QTest::newRow("1.5 stop bits") << TelnetLayer::setStopSize(3) << sb({4, 3});
    QTest::newRow("purge receive") << TelnetLayer::purge(Purge::ReceiveBuffer) << sb({12, 1});
    QTest::newRow("purge transmit") << TelnetLayer::purge(Purge::TransmitBuffer) << sb({12, 2});
}

void TestTelnetLayer::comPortCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, onWire);
    QCOMPARE(command.toHex(' '), onWire.toHex(' '));
    // Its own answer, as a server sends it (code + 100), is read back whole.
    QByteArray answer = command;
    // Index 3 is the command code, after IAC, SB and the option, so a command 1 becomes the answer
    // 101.
    answer[3] = char(uint8_t(answer[3]) + kServerAnswerOffset);
    TelnetLayer layer;
    QCOMPARE(layer.receive(answer), QByteArray());
    const auto answers = layer.takeAnswers();
    QCOMPARE(answers.size(), size_t(1));
    QCOMPARE(int(answers[0].command), int(uint8_t(command[3])));
    // Four bytes in front and IAC SE behind are cut off, six in all. The stored value is
    // unescaped, so it is escaped again to compare: for 65535 the 12-byte command leaves 6 bytes,
    // which match the 4-byte value with both 0xFF doubled.
    QCOMPARE(TelnetLayer::escape(answers[0].value), command.mid(4, command.size() - 6));
}

void TestTelnetLayer::startAsksForTheComPortAndBinary()
{
    TelnetLayer layer;
    QCOMPARE(layer.start(),
             wire({kIac, kWill, kComPortOption, kIac, kWill, kBinary, kIac, kDo, kBinary}));
    QCOMPARE(layer.comPort(), TelnetLayer::ComPort::Asked);
    // The server's DO answers our WILL, and its WILL our DO: nothing more is said.
    layer.receive(wire({kIac, kDo, kComPortOption, kIac, kDo, kBinary, kIac, kWill, kBinary}));
    QCOMPARE(layer.takeReplies(), QByteArray());
    QCOMPARE(layer.comPort(), TelnetLayer::ComPort::Accepted);
    QVERIFY(layer.localBinary() && layer.remoteBinary());
    // Taken back later: agreed to once.
    layer.receive(wire({kIac, kDont, kBinary, kIac, kDont, kBinary}));
    // The first DONT changes the state and is confirmed; the second finds binary already off and
    // gets no answer. Answering commands that change nothing can keep two Telnet ends replying to
    // each other without end.
    QCOMPARE(layer.takeReplies(), wire({kIac, kWont, kBinary}));
    QVERIFY(!layer.localBinary());
    // The control received, whole, for the trace.
    const auto control = layer.takeControl();
    // Three commands from the first receive() and two from the second: the repeated DONT is
    // recorded although it drew no reply.
    QCOMPARE(control.size(), size_t(5));
    QCOMPARE(TelnetLayer::describe(control[0]), QStringLiteral("DO COM-PORT-OPTION"));
    QCOMPARE(TelnetLayer::describe(TelnetLayer::setBaudRate(9600)),
             QStringLiteral("SB COM-PORT-OPTION SET-BAUDRATE"));
}

void TestTelnetLayer::withoutBinaryCrIsStuffed()
{
    TelnetLayer layer;
    layer.start();
    layer.receive(wire({kIac, kDont, kBinary}));
    QVERIFY(!layer.localBinary());
    // Outside binary mode every CR gets a NUL, even before LF and at the very end, and 0xFF is
    // doubled as well, so four bytes become seven.
    QCOMPARE(layer.encode(wire({0x0D, 0x0A, 0xFF, 0x0D})),
             wire({0x0D, 0x00, 0x0A, 0xFF, 0xFF, 0x0D, 0x00}));
}

void TestTelnetLayer::overlongSubnegotiationIsBounded()
{
    TelnetLayer layer;
    QByteArray flood = wire({kIac, kSb, kComPortOption, 101});
    // The filler holds no IAC, so nothing can end the sub-negotiation before the closing IAC SE.
    flood += QByteArray(100000, 0x55);
    flood += wire({kIac, kSe, 0x42});
    // The surplus must be swallowed, not handed out as data, and the end still be found, so that
    // 0x42 alone comes through.
    QCOMPARE(layer.receive(flood), wire({0x42}));
    const auto control = layer.takeControl();
    QCOMPARE(control.size(), size_t(1));
    QVERIFY(control[0].size() <= TelnetLayer::kMaxSubnegotiation);
    const auto answers = layer.takeAnswers();
    // The cut-off answer is still delivered, with a value shorter than the limit.
    QCOMPARE(answers.size(), size_t(1));
    QVERIFY(answers[0].value.size() < TelnetLayer::kMaxSubnegotiation);
}

// The guiless main sets up a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTelnetLayer)
#include "tst_telnetlayer.moc"
