// End to end: the window connects to the virtual encoder, shows what it holds,
// reads, saves and presets, over a real pseudo-terminal and real timers.

#include "selector.h"
#include "window_on_pty.h"

#include <QLabel>

namespace {
constexpr int kWait = 10000;

// A configuration unlike the window's start-up values in every field.
EncoderSim::Registers sampleRegisters()
{
    EncoderSim::Registers r = EncoderSim::defaultRegisters();
    r[0x00] = 9;
    r[0x01] = 2; // 19200
    r[0x02] = 1; // ODD
    r[0x03] = 4; // 被动
    r[0x04] = 0; // 单圈
    r[0x05] = 2; // 测速
    r[0x06] = 1; // 逆时针
    r[0x07] = 1024;
    r[0x08] = 1; // 7组
    r[0x09] = 500;
    r[0x0A] = 20;
    r[0x0B] = 0x0001, r[0x0C] = 0xE240; // 123456
    r[0x0D] = 0x0009, r[0x0E] = 0xFBF1; // 654321
    r[0x0F] = 0x001E, r[0x10] = 0x8480; // 2000000
    r[0x11] = 0x0000, r[0x12] = 0x000A; // 10
    r[0x13] = 0x0000, r[0x14] = 0x0309; // 777
    r[0x1B] = 291;
    return r;
}

// Consecutive repeats folded into one.
QStringList folded(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        if (out.isEmpty() || out.last() != n)
            out << n;
    return out;
}
} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void connectSequence_data();
    void connectSequence();
    void readSaveAndPreset();
};

void TestSession::connectSequence_data()
{
    QTest::addColumn<QList<int>>("check");
    QTest::addColumn<QString>("shown");
    QTest::newRow("pass, last byte only") << QList<int>{0, 0, 5} << "Pass";
    QTest::newRow("fail, all zero") << QList<int>{0, 0, 0} << "Fail";
}

void TestSession::connectSequence()
{
    QFETCH(QList<int>, check);
    QFETCH(QString, shown);
    WindowOnPty t;
    EncoderSim::Registers regs = sampleRegisters();
    for (int i = 0; i < 3; ++i)
        regs[0x17 + i] = uint16_t(check[i]);
    t.sim.setRegisters(regs);
    t.sim.setStepPerSecond(1000);
    QVERIFY(t.open());
    QCOMPARE(t.w.Label18->text(), QStringLiteral("正在加载配置参数"));
    QVERIFY(!t.w.Combo1->isEnabled());

    QVERIFY(t.waitConnected());
    Form1 &w = t.w;
    QCOMPARE(w.Label18->text(), QStringLiteral("配置参数读取成功"));
    QCOMPARE(w.Label19->text(), shown);
    QCOMPARE(w.Label20->text(), QStringLiteral("Ver0291"));

    QCOMPARE(w.Text1->text(), QStringLiteral("9"));
    QCOMPARE(w.Text2->text(), QStringLiteral("123456"));
    QCOMPARE(w.Text3->text(), QStringLiteral("654321"));
    QCOMPARE(w.Text4->text(), QStringLiteral("1024"));
    QCOMPARE(w.Text5->text(), QStringLiteral("500"));
    QCOMPARE(w.Text6->text(), QStringLiteral("20"));
    QCOMPARE(w.Text7->text(), QStringLiteral("2000000"));
    QCOMPARE(w.Text8->text(), QStringLiteral("10"));
    QCOMPARE(w.Text9->text(), QStringLiteral("777"));
    const struct {
        Selector *combo;
        int index;
        const char *text;
    } lists[] = {
        {w.Combo2, 2, "19200"}, {w.Combo8, 1, "ODD"},  {w.Combo3, 1, "被动"},
        {w.Combo4, 0, "单圈"},  {w.Combo5, 2, "测速"}, {w.Combo6, 1, "逆时针"},
        {w.Combo7, 1, "7组"},
    };
    for (const auto &l : lists) {
        QCOMPARE(l.combo->selectedIndex(), l.index);
        QCOMPARE(l.combo->currentText(), QString::fromUtf8(l.text));
    }

    // The position keeps coming: two different readings, both from the encoder.
    const QString first = w.Text10->text();
    QTRY_VERIFY_WITH_TIMEOUT(w.Text10->text() != first && w.Text10->text() != QLatin1String("0"),
                             kWait);
    const int shownPosition = w.Text10->text().toInt();
    QVERIFY(shownPosition > 0 && uint32_t(shownPosition) <= t.sim.position());

    QTRY_VERIFY_WITH_TIMEOUT(t.count(QStringLiteral("position")) >= 3, kWait);
    QStringList names = folded(t.requestNames());
    // On a slow machine the tick can come before the check reply is handled:
    // it then reads the configuration again, and that read is checked too.
    const QStringList again = {"config", "check", "config", "check"};
    if (names.mid(0, again.size()) == again)
        names.remove(0, 2);
    const QStringList expected = {"config", "check", "position", "version", "position"};
    QCOMPARE(names.mid(0, expected.size()), expected);
    QCOMPARE(names.size(), expected.size()); // nothing but the position from then on
    QVERIFY(t.messages.isEmpty());
}

void TestSession::readSaveAndPreset()
{
    WindowOnPty t;
    t.sim.setRegisters(sampleRegisters());
    t.sim.setStepPerSecond(10);
    QVERIFY(t.openConnected());
    Form1 &w = t.w;

    // A manual read shows what the encoder holds now.
    t.sim.setReg(0x07, 4000);
    t.sim.setReg(0x05, 1); // 循环
    t.sim.clearReceived();
    w.Command2->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.Text4->text(), QStringLiteral("4000"), kWait);
    QCOMPARE(w.Combo5->currentText(), QStringLiteral("循环"));
    // A poll already on its way when the button was clicked may come first.
    const auto fromRead = [&t] {
        const QStringList names = folded(t.requestNames());
        const qsizetype at = names.indexOf(QStringLiteral("config"));
        return at < 0 ? QStringList() : names.mid(at);
    };
    QTRY_VERIFY_WITH_TIMEOUT(fromRead().size() >= 3, kWait);
    QCOMPARE(fromRead().mid(0, 3), (QStringList{"config", "check", "position"}));
    QCOMPARE(w.Label18->text(), QStringLiteral("配置参数读取成功"));

    // A save of several changed fields: the encoder then holds exactly them.
    w.Text1->setText(QStringLiteral("17"));
    w.Text2->setText(QStringLiteral("2147483647"));
    w.Text4->setText(QStringLiteral(" 2048 "));
    w.Text6->setText(QStringLiteral("3"));
    w.Text8->setText(QStringLiteral("65536"));
    w.Combo2->setSelectedIndex(5); // 115200
    w.Combo3->setSelectedIndex(2); // MODBUS: code 2
    w.Combo6->setSelectedIndex(0);
    w.Combo8->setSelectedIndex(2); // EVEN
    EncoderSim::Registers expected = t.sim.registers();
    expected[0x00] = 17;
    expected[0x01] = 5;
    expected[0x02] = 2;
    expected[0x03] = 2;
    expected[0x06] = 0;
    expected[0x07] = 2048;
    expected[0x0A] = 3;
    expected[0x0B] = 0x7FFF, expected[0x0C] = 0xFFFF;
    expected[0x11] = 0x0001, expected[0x12] = 0x0000;
    w.Command3->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.Label18->text(), QStringLiteral("保存配置参数成功"), kWait);
    EncoderSim::Registers now = t.sim.registers();
    for (int r = 0; r <= 0x12; ++r)
        QCOMPARE(now[r], expected[r]);
    QCOMPARE(now[0x13], uint16_t(0x0000)); // the save leaves the preset alone
    QCOMPARE(now[0x14], uint16_t(0x0309));
    QVERIFY(t.messages.isEmpty());

    // A preset: the position follows.
    const int saves = t.count(QStringLiteral("save"));
    QCOMPARE(saves, 1);
    QVERIFY(w.Text10->text().toInt() < 500000);
    w.Text9->setText(QStringLiteral("500000"));
    w.Command4->click();
    QTRY_COMPARE_WITH_TIMEOUT(t.count(QStringLiteral("preset")), 1, kWait);
    QCOMPARE(t.sim.reg(0x13), uint16_t(0x0007));
    QCOMPARE(t.sim.reg(0x14), uint16_t(0xA120));
    QTRY_VERIFY_WITH_TIMEOUT(w.Text10->text().toInt() >= 500000, kWait);
    QVERIFY(uint32_t(w.Text10->text().toInt()) <= t.sim.position());
    QCOMPARE(w.Label18->text(), QStringLiteral("保存配置参数成功"));
    QVERIFY(t.messages.isEmpty());
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
