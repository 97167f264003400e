#include "replies.h"
#include "reply_decode.h"

#include <QTest>

class TestReplyDecode : public QObject {
    Q_OBJECT
private slots:
    void position_data();
    void position();
    void check_data();
    void check();
    void version_data();
    void version();
    void refusals();
};

namespace {
const uint8_t *bytesOf(const QByteArray &frame)
{
    return reinterpret_cast<const uint8_t *>(frame.constData());
}
} // namespace

void TestReplyDecode::position_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("00 00 01 00") << replies::bytes({0, 0, 1, 0}) << true << 256;
    QTest::newRow("zero") << replies::bytes({0, 0, 0, 0}) << true << 0;
    QTest::newRow("7F FF FF FF") << replies::bytes({0x7F, 0xFF, 0xFF, 0xFF}) << true << 2147483647;
    QTest::newRow("80 00 00 00") << replies::bytes({0x80, 0, 0, 0}) << false << 0;
    QTest::newRow("FF FF FF FF") << replies::bytes({0xFF, 0xFF, 0xFF, 0xFF}) << false << 0;
}

void TestReplyDecode::position()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto decoded = decodePosition(bytesOf(replies::read(data)));
    QCOMPARE(decoded.has_value(), ok);
    if (ok)
        QCOMPARE(*decoded, value);
}

void TestReplyDecode::check_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("all zero") << replies::bytes({0, 0, 0, 0, 0, 0}) << "Fail";
    QTest::newRow("last byte") << replies::bytes({0, 0, 0, 0, 0, 1}) << "Pass";
    QTest::newRow("first byte") << replies::bytes({0x80, 0, 0, 0, 0, 0}) << "Pass";
}

void TestReplyDecode::check()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    // The CRC after the six bytes must not count as a set byte.
    QCOMPARE(checkText(decodeCheck(bytesOf(replies::read(data)))), text);
}

void TestReplyDecode::version_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Ver0000";
    QTest::newRow("7") << 7 << "Ver0007";
    QTest::newRow("22") << 22 << "Ver0022";
    QTest::newRow("12345") << 12345 << "Ver12345";
    QTest::newRow("65535") << 65535 << "Ver65535";
}

void TestReplyDecode::version()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    const int decoded = decodeVersion(bytesOf(replies::version(value)));
    QCOMPARE(decoded, value);
    QCOMPARE(versionText(decoded), text);
}

void TestReplyDecode::refusals()
{
    QCOMPARE(checkUnknownText(), QStringLiteral("Unknow"));
    QCOMPARE(versionRefusedText(), QStringLiteral(" "));
}

QTEST_GUILESS_MAIN(TestReplyDecode)
#include "tst_replydecode.moc"
