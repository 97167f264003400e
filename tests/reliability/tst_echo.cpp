// Two-wire RS485 adapters hand back every byte the tool sends: on a real
// pseudo-terminal the far side echoes each request in front of its reply.

#include "form1.h"
#include "line_responder.h"
#include "pty_pair.h"
#include "selector.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestEcho : public QObject {
    Q_OBJECT

private slots:
    void connectsAndShowsValues_data();
    void connectsAndShowsValues();
    void echoAloneIsNoReply();
    void echoedSaveIsNoAcknowledgement();
};

void TestEcho::connectsAndShowsValues_data()
{
    QTest::addColumn<bool>("echo");
    QTest::newRow("echoing adapter") << true;
    QTest::newRow("plain line") << false;
}

void TestEcho::connectsAndShowsValues()
{
    QFETCH(bool, echo);
    PtyPair pty;
    QVERIFY(pty.isValid());
    LineResponder responder(pty.masterFd());
    responder.setEcho(echo);
    responder.setPosition(987654);

    Form1 form;
    QStringList boxes;
    form.setMessageBox([&boxes](const QString &text, const QString &) { boxes << text; });
    form.Form_Load();
    form.Text4->setText(QStringLiteral("1"));
    form.Combo2->setSelectedIndex(0);
    form.Combo1->setEditText(pty.slavePath());
    form.Command1->click();
    QVERIFY(form.MSComm1->portOpen());

    QTRY_VERIFY_WITH_TIMEOUT(form.Command2->isEnabled(), 10000);
    QCOMPARE(form.Label19->text(), QStringLiteral("Pass"));
    QCOMPARE(form.Text4->text(), QStringLiteral("3600"));
    QCOMPARE(form.Text2->text(), QStringLiteral("4096"));
    QCOMPARE(form.Combo2->currentText(), QStringLiteral("115200"));
    QTRY_COMPARE_WITH_TIMEOUT(form.Label20->text(), QStringLiteral("Ver0021"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("987654"), 10000);
    responder.setPosition(5);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("5"), 10000);

    // A save goes out and its acknowledgement is recognised behind the echo too.
    form.Command3->click();
    QTRY_COMPARE_WITH_TIMEOUT(form.Label18->text(), QStringLiteral("保存配置参数成功"), 10000);
    QVERIFY(boxes.isEmpty());
    responder.detach();
    form.Command1->click();
}

void TestEcho::echoAloneIsNoReply()
{
    // The adapter echoes but no encoder answers: the echo must not pass for
    // a reply, so the connect-load timeout comes as on a silent line.
    PtyPair pty;
    QVERIFY(pty.isValid());
    LineResponder responder(pty.masterFd());
    responder.setEcho(true);
    responder.setSilent(true);

    Form1 form;
    QStringList boxes;
    form.setMessageBox([&boxes](const QString &text, const QString &) { boxes << text; });
    form.Form_Load();
    form.Combo1->setEditText(pty.slavePath());
    form.Command1->click();
    QVERIFY(form.MSComm1->portOpen());
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 15000);
    QCOMPARE(boxes.first(), QStringLiteral("配置参数加载失败，请检查设备后重试"));
    QVERIFY(responder.requests() >= 10);
    QVERIFY(!form.MSComm1->portOpen());
    QVERIFY(!form.Command2->isEnabled());
    QCOMPARE(form.Label18->text(), QStringLiteral("串口关闭"));
    QCOMPARE(form.Label19->text(), QStringLiteral("Fail"));
    QCOMPARE(form.Text10->text(), QStringLiteral("0"));
    responder.detach();
}

void TestEcho::echoedSaveIsNoAcknowledgement()
{
    // The echo of a save is itself a CRC-valid frame of function 0x10: taken
    // as a reply it would report a save that no encoder acknowledged.
    PtyPair pty;
    QVERIFY(pty.isValid());
    LineResponder responder(pty.masterFd());
    responder.setEcho(true);

    Form1 form;
    QStringList boxes;
    form.setMessageBox([&boxes](const QString &text, const QString &) { boxes << text; });
    form.Form_Load();
    form.Combo1->setEditText(pty.slavePath());
    form.Command1->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.Command2->isEnabled(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form.module().PollState, uint8_t(StatePoll), 10000);

    responder.setSilent(true); // the encoder is gone, the adapter still echoes
    form.Command3->click();
    QTRY_COMPARE_WITH_TIMEOUT(form.Label18->text(), QStringLiteral("保存配置中"), 10000);
    const int requests = responder.requests();
    QTRY_VERIFY_WITH_TIMEOUT(responder.requests() >= requests + 3, 10000);
    QCOMPARE(form.Label18->text(), QStringLiteral("保存配置中"));
    QVERIFY(boxes.isEmpty());
    responder.detach();
    form.Command1->click();
}

QTEST_MAIN(TestEcho)
#include "tst_echo.moc"
