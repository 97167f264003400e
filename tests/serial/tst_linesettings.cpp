/*
 * Checks that parseLineSettings() turns a text of four comma-separated fields into baud rate,
 * parity letter, data bits and stop bits, and gives an empty optional for other texts.
 * parse_data() builds its rows through two lambdas, one for accepted and one for refused texts,
 * and parse() compares the fields only when a result is expected.
 */
#include "line_settings.h"

#include <QTest>

class TestLineSettings : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestLineSettings::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("baud");
    QTest::addColumn<char>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");

    // The text serves as the row name too, so each accepted text should appear once.
    const auto good = [](const char *text, int baud, char parity, int data, int stop) {
        QTest::newRow(text) << QString::fromLatin1(text) << true << baud << parity << data << stop;
    };
    // The numbers and the 'n' are fillers that parse() does not fetch.
    const auto bad = [](const char *name, const char *text) {
        QTest::newRow(name) << QString::fromLatin1(text) << false << 0 << 'n' << 0 << 0;
    };

    good("115200,n,8,1", 115200, 'n', 8, 1);
    // The parity letter is accepted in either case and stored in lower case.
    good("9600,E,7,2", 9600, 'e', 7, 2);
    // 1.5 stop bits are stored as 3, while 1 and 2 stand for themselves.
    good("115200,n,8,1.5", 115200, 'n', 8, 3);
    good("4800,o,5,1", 4800, 'o', 5, 1);
    good("300,M,6,2", 300, 'm', 6, 2);
    good("1200,s,8,1", 1200, 's', 8, 1);
    good("115200,N,8,1", 115200, 'n', 8, 1);

    bad("empty", "");
    bad("one field", "115200");
    bad("three fields", "115200,n,8");
    bad("five fields", "115200,n,8,1,1");
    bad("trailing comma", "115200,n,8,1,");
    bad("semicolons", "115200;n;8;1");
    bad("unknown parity letter", "115200,x,8,1");
    bad("parity word", "115200,none,8,1");
    bad("empty parity", "115200,,8,1");
    bad("digit as parity", "115200,0,8,1");
    bad("zero baud", "0,n,8,1");
    bad("negative baud", "-9600,n,8,1");
    bad("baud not a number", "fast,n,8,1");
    bad("empty baud", ",n,8,1");
    bad("9 data bits", "115200,n,9,1");
    bad("4 data bits", "115200,n,4,1");
    bad("data bits not a number", "115200,n,x,1");
    bad("0 stop bits", "115200,n,8,0");
    // 3 is only the stored form of 1.5 and is refused as typed text.
    bad("3 stop bits", "115200,n,8,3");
    // Equal to 1 as a number but still refused, so the spelling matters.
    bad("stop bits 1.0", "115200,n,8,1.0");
    bad("empty stop bits", "115200,n,8,");
}

void TestLineSettings::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);

    const std::optional<LineSettings> s = parseLineSettings(text);
    QCOMPARE(s.has_value(), ok);
    // Leaves before s is dereferenced, which needs a value in the optional.
    if (!ok)
        return;
    QFETCH(int, baud);
    QFETCH(char, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QCOMPARE(s->baudRate, baud);
    QCOMPARE(s->parity, parity);
    QCOMPARE(s->dataBits, dataBits);
    QCOMPARE(s->stopBits, stopBits);
}

QTEST_APPLESS_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
