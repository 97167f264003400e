/*
 * Drives a Form1 through the rig and checks what the save and preset buttons put on the line. A
 * click checks the fields, fills FrameWriteConfig or FramePreset and sets PollState; the frame
 * itself leaves on the next tick(), which puts PollState back to StatePoll, and feed() then
 * delivers the encoder's acknowledgement. Refused input must leave both the frame and an already
 * pending request as they were, so those tests plant an earlier request first. Refusals collect in
 * the rig's texts and confirmations in its questions, which lets a test tell the two apart.
 */
#include "form1_rig.h"

#include <QApplication>
#include <QtTest>

using rig::Window;

using Frames = QList<QByteArray>;

namespace {
// The QByteArray constructor copies the bytes, so the result is a snapshot: a later click that
// rewrites the array does not change a value saved for comparison.
template <std::size_t N> QByteArray bytesOf(const std::array<uint8_t, N> &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), int(N));
}

// Shows the window and makes it active, so that setFocus() takes effect.
void activate(Form1 &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        qInfo("window not reported active; the focus is checked all the same");
}

// Which request a frame the tick sent is, by its function and register.
const char *requestNameOf(const QByteArray &frame)
{
    // The size test comes first because frame[1] must exist. Function 0x10 covers both writes, so
    // the length decides: a save is 7 + 38 + 2 = 47 bytes, a preset 7 + 4 + 2 = 13.
    if (frame.size() > 1 && uint8_t(frame[1]) == 0x10)
        return frame.size() == 47 ? "save" : "preset";
    return frame == rig::readPosition() ? "position" : "other read";
}

bool hasFocus(QWidget *control)
{
    // focusWidget() is null when no widget of the application has the focus. An editable list may
    // hand the focus to the line edit inside it, so a focused descendant counts as well.
    QWidget *f = QApplication::focusWidget();
    return f && (f == control || control->isAncestorOf(f));
}
} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data. The test
// functions build their own Window, so no frame or state passes from one row to the next.
class TestForm1SavePreset : public QObject {
    Q_OBJECT
private slots:
    void preset_data();
    void preset();
    void saveAtLimits();
    void protocolCodes_data();
    void protocolCodes();
    void badSaveInput_data();
    void badSaveInput();
    void saveBeforeAnyRead();
    void badPresetInput_data();
    void badPresetInput();
    void twoPresetsSendTheSecond();
    void clickThenEditSendsClickedValue();
    void saveThatCutsTheLineAsks_data();
    void saveThatCutsTheLineAsks();
    void lineGoneWhileAsking();
};

// The value travels as two registers, high word first: 65536 is 0x00010000 and goes out as 0001
// 0000. Two bytes of checksum close the frame, so a new row needs these worked out too.
void TestForm1SavePreset::preset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("0") << "0" << rig::hex("0010001300020400000000b64a");
    QTest::newRow("1000") << "1000" << rig::hex("00100013000204000003e8b6f4");
    QTest::newRow("65536") << "65536" << rig::hex("0010001300020400010000e78a");
    QTest::newRow("2147483647") << "2147483647" << rig::hex("001000130002047fffffff9e1e");
    QTest::newRow("blanks 12") << " 12 " << rig::hex("001000130002040000000cb64f");
    // A half rounds to the even neighbour: 12.5 gives 12 (0x0c), the same frame as " 12 ", while
    // 13.5 gives 14 (0x0e). The pair is needed, since 12.5 alone would also pass with plain
    // truncation.
    QTest::newRow("12.5") << "12.5" << rig::hex("001000130002040000000cb64f");
    QTest::newRow("13.5") << "13.5" << rig::hex("001000130002040000000e378e");
}

void TestForm1SavePreset::preset()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    Window r;
    r.connectWith();
    r.w.Label18->setText("sentinel");
    // With Timer2 stopped beforehand, the check after the click can show that a preset does not
    // start it. A save does, as saveAtLimits checks.
    r.w.Timer2->stop();
    r.w.Text9->setText(text);

    r.w.Command4_Click();
    QCOMPARE(r.m().PollState, uint8_t(StatePresetRequest));
    QCOMPARE(bytesOf(r.m().FramePreset), frame);
    QCOMPARE(r.w.Text9->text(), text);
    // The click sends nothing, shows nothing and leaves Timer2 alone.
    QVERIFY(r.comm->sent().isEmpty());
    QCOMPARE(r.w.Label18->text(), QStringLiteral("sentinel"));
    QVERIFY(!r.w.Timer2->isActive());

    QCOMPARE(r.tick(), Frames({frame}));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("置位中"));
    // The state is back at polling as soon as the frame is sent, before the acknowledgement
    // arrives; the success text comes from the acknowledgement alone.
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    r.feed(replies::writeAck(0x13, 2));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("保存配置参数成功"));
    QVERIFY(r.texts.isEmpty());
}

void TestForm1SavePreset::saveAtLimits()
{
    Window r;
    r.connectWith();
    r.w.Timer2->stop();
    r.w.Label18->setText("sentinel");
    // Numbers sit at the ends of their ranges, 0 to 65535 or 0 to 2147483647. Text9 holds the
    // preset value, and its 123 (0x7b) must not turn up in the save frame.
    const QList<QPair<QLineEdit *, const char *>> texts = {
        {r.w.Text1, "65535"},      {r.w.Text2, "2147483647"}, {r.w.Text3, "0"},
        {r.w.Text4, "65535"},      {r.w.Text5, "0"},          {r.w.Text6, "65535"},
        {r.w.Text7, "2147483647"}, {r.w.Text8, "0"},          {r.w.Text9, "123"}};
    for (const auto &[box, text] : texts)
        box->setText(QString::fromLatin1(text));
    r.w.Combo2->setSelectedIndex(5);
    // Parity entry 2 is one that saveThatCutsTheLineAsks shows raising a question. The test sets
    // no answer, so it relies on the rig letting the save through by default.
    r.w.Combo8->setSelectedIndex(2);
    r.w.Combo3->setSelectedIndex(2);
    r.w.Combo4->setSelectedIndex(1);
    r.w.Combo5->setSelectedIndex(2);
    r.w.Combo6->setSelectedIndex(1);
    r.w.Combo7->setSelectedIndex(1);

    r.w.Command3_Click();
    QVERIFY(r.texts.isEmpty());
    QCOMPARE(r.m().PollState, uint8_t(StateSaveRequest));
    QVERIFY(r.w.Timer2->isActive());
    QCOMPARE(r.w.Label18->text(), QStringLiteral("sentinel"));
    QVERIFY(r.comm->sent().isEmpty());

    // The header asks for 0x13 = 19 registers from register 0, which is 0x26 = 38 data bytes.
    // Eleven single registers take 22 of them and four 32-bit values, high word first, the other
    // 16.
    const QByteArray expected = rig::hex("00100000001326"
                                         "ffff 0005 0002 0002 0001 0002 0001 ffff 0001 0000 ffff"
                                         "7fffffff 00000000 7fffffff 00000000"
                                         "0308");
    QCOMPARE(expected.size(), 47);
    QCOMPARE(r.tick(), Frames({expected}));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("保存配置中"));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    r.feed(replies::writeAck(0, 19));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("保存配置参数成功"));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
}

// The protocol is the list whose entry number is not the code sent: entries 0, 1 and 2 go out as
// 3, 4 and 2. Sending the index unchanged would pass for the last row alone.
void TestForm1SavePreset::protocolCodes_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("code");
    QTest::newRow("主动") << 0 << 3;
    QTest::newRow("被动") << 1 << 4;
    QTest::newRow("MODBUS") << 2 << 2;
}

void TestForm1SavePreset::protocolCodes()
{
    QFETCH(int, entry);
    QFETCH(int, code);
    Window r;
    r.connectWith();
    r.w.Combo3->setSelectedIndex(entry);
    r.w.Command3_Click();
    // value(0) gives an empty array when nothing was sent, so the size check fails and returns
    // before bytes 13 and 14 are indexed.
    const QByteArray frame = r.tick().value(0);
    QCOMPARE(frame.size(), 47);
    // Protocol is the fourth register: 7 header bytes plus three registers of 2 bytes put its high
    // byte at 13 and its low byte at 14.
    QCOMPARE(int(uint8_t(frame[13])), 0);
    QCOMPARE(int(uint8_t(frame[14])), code);
}

void TestForm1SavePreset::badSaveInput_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text"); // for a list: "typed" or "unselected"
    QTest::addColumn<QString>("caption");

    const auto row = [](const char *control, const char *text, const char *caption) {
        QTest::addRow("%s %s", control, text)
            << QString::fromLatin1(control) << QString::fromUtf8(text)
            << QString::fromUtf8(caption);
    };
    // 65536 is one above what a 16-bit register holds and -1 one below. "12abc" makes sure that a
    // leading number is not accepted with the rest dropped.
    for (const char *t : {"65536", "-1", "", "12abc"}) {
        row("Text1", t, "通讯地址");
        row("Text6", t, "电流下限");
    }
    row("Text4", "65536", "每圈分辨率");
    row("Text5", "-1", "电流上限");
    // These fields take two registers but stop at 2147483647, so 2147483648 is the first value
    // refused. "1e3" is refused although a floating-point parser would read it as 1000.
    for (const char *t : {"-1", "2147483648", "", "1e3"}) {
        row("Text2", t, "循环值");
        row("Text8", t, "下限位置");
    }
    row("Text3", "-1", "往复值");
    row("Text7", "2147483648", "上限位置");
    const QList<QPair<const char *, const char *>> lists = {
        {"Combo2", "通讯波特率"}, {"Combo8", "校验位"},   {"Combo3", "通讯协议"},
        {"Combo4", "计圈模式"},   {"Combo5", "工作模式"}, {"Combo6", "旋转方向"},
        {"Combo7", "齿轮选择"}};
    for (const auto &[control, caption] : lists) {
        row(control, "typed", caption);
        row(control, "unselected", caption);
    }
}

// A refused save must be without effect: one message naming the field, the earlier save still in
// FrameWriteConfig, and the pending preset still due on the next tick.
void TestForm1SavePreset::badSaveInput()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    Window r;
    r.connectWith();
    activate(r.w);
    r.w.Command3_Click(); // an earlier save, now in the frame
    const QByteArray saved = bytesOf(r.m().FrameWriteConfig);
    r.tick();
    r.w.Text9->setText("1000");
    r.w.Command4_Click(); // a pending preset
    // Puts the focus somewhere neutral, so that finding it on the faulty control later proves that
    // the refusal moved it.
    r.w.Command1->setFocus();

    QWidget *c = r.w.findChild<QWidget *>(control);
    QVERIFY(c);
    if (auto *box = qobject_cast<QLineEdit *>(c)) {
        box->setText(text);
    } else {
        auto *s = qobject_cast<Selector *>(c);
        if (text == "typed") {
            // A valid entry is chosen before the typing, so the row shows that edited text is
            // refused even after a proper selection.
            s->setSelectedIndex(s->count() - 1);
            QTest::keyClicks(s->lineEdit(), "x");
        } else {
            s->showUnselected(s->itemText(0)); // as at start-up
        }
    }
    // Filling in the bad value must not raise a message by itself; otherwise the count of one
    // after the click would not belong to the click.
    QVERIFY(r.texts.isEmpty());

    r.w.Command3_Click();
    QCOMPARE(r.texts.size(), 1);
    QVERIFY2(r.texts.first().contains(caption), qPrintable(r.texts.first()));
    QCOMPARE(bytesOf(r.m().FrameWriteConfig), saved);
    QCOMPARE(r.m().PollState, uint8_t(StatePresetRequest));
    // A hidden control cannot take the focus, so for one that is not visible only the message and
    // the untouched state are checked.
    if (c->isVisible())
        QVERIFY2(hasFocus(c), QApplication::focusWidget()
                                  ? qPrintable(QApplication::focusWidget()->objectName())
                                  : "no focus");
    QCOMPARE(r.tick(), Frames({rig::hex("00100013000204000003e8b6f4")}));
}

// The connect-time configuration failed at its first step, so no list has an
// entry; the operator chooses every list shown and saves.
void TestForm1SavePreset::saveBeforeAnyRead()
{
    Window r;
    r.open();
    r.tick();
    r.feed(rig::withByte(rig::EncoderConfig().reply(), 6, 6)); // baud index 6: fails at once
    QVERIFY(r.commandsEnabled());
    activate(r.w);
    // Combo7, the gear list, is left out on purpose: with the other lists chosen, it is the one
    // thing left for the save to refuse.
    for (Selector *s : {r.w.Combo2, r.w.Combo3, r.w.Combo4, r.w.Combo5, r.w.Combo6, r.w.Combo8})
        s->setSelectedIndex(0);
    r.w.Command1->setFocus();
    r.comm->clearSent();

    r.w.Command3_Click();
    QCOMPARE(r.texts, QStringList({QStringLiteral("齿轮选择尚未读取，请先读取参数")}));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    // Past the 7 header bytes come 38 data bytes and 2 checksum bytes, 40 in all. Zeros there show
    // that the fields which passed were not written before the gear stopped the save.
    QCOMPARE(bytesOf(r.m().FrameWriteConfig).mid(7), QByteArray(40, '\0'));
    // The gear field cannot take the focus; "读取参数" is what helps.
    QVERIFY(hasFocus(r.w.Command2));
    QCOMPARE(r.tick(), Frames({rig::readPosition()}));

    // Reading the parameters sets it, and the save goes out.
    r.w.Command2_Click();
    r.tick();
    r.feed(rig::EncoderConfig().reply());
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    r.w.Command3_Click();
    // The count is still 1 from the earlier refusal, so this second save raised no message.
    QCOMPARE(r.texts.size(), 1);
    QCOMPARE(r.m().PollState, uint8_t(StateSaveRequest));
    QCOMPARE(r.tick().value(0).mid(7, 38), rig::EncoderConfig().registers().left(38));
}

void TestForm1SavePreset::badPresetInput_data()
{
    QTest::addColumn<QString>("text");
    // " " is refused although blanks around a number are accepted. 2147483647.5 lies above the
    // limit before rounding, and to even it would become 2147483648.
    for (const char *t :
         {"", " ", "abc", "12abc", "-1", "2147483648", "2147483647.5", "1e3", "0x10", "1,000"})
        QTest::newRow(*t ? t : "empty") << QString::fromLatin1(t);
}

// The mirror image of badSaveInput: here the save is pending and the preset is refused. The text
// stays in the field for the operator to correct.
void TestForm1SavePreset::badPresetInput()
{
    QFETCH(QString, text);
    Window r;
    r.connectWith();
    activate(r.w);
    r.w.Text9->setText("7");
    r.w.Command4_Click(); // an earlier preset, now in the frame
    const QByteArray earlier = bytesOf(r.m().FramePreset);
    r.tick();
    r.w.Command3_Click(); // a pending save
    r.w.Command1->setFocus();
    r.w.Text9->setText(text);

    r.w.Command4_Click();
    QCOMPARE(r.texts.size(), 1);
    QVERIFY(!r.texts.first().isEmpty());
    QCOMPARE(bytesOf(r.m().FramePreset), earlier);
    QCOMPARE(r.m().PollState, uint8_t(StateSaveRequest));
    QCOMPARE(r.w.Text9->text(), text);
    QVERIFY(hasFocus(r.w.Text9));
    QCOMPARE(r.tick(), Frames({bytesOf(r.m().FrameWriteConfig)}));
}

// A second preset click before the tick overwrites FramePreset and does not queue another request:
// 65536 goes out once, 1000 not at all, and the next tick polls again.
void TestForm1SavePreset::twoPresetsSendTheSecond()
{
    Window r;
    r.connectWith();
    r.w.Text9->setText("1000");
    r.w.Command4_Click();
    r.w.Text9->setText("65536");
    r.w.Command4_Click();
    QCOMPARE(r.tick(), Frames({rig::hex("0010001300020400010000e78a")}));
    QCOMPARE(r.tick(), Frames({rig::readPosition()}));
}

// The value is taken from Text9 at the click, not at the tick, so later typing changes neither the
// frame nor gets overwritten by it.
void TestForm1SavePreset::clickThenEditSendsClickedValue()
{
    Window r;
    r.connectWith();
    r.w.Text9->setText("1000");
    r.w.Command4_Click();
    r.w.Text9->setText("2147483647");
    QCOMPARE(r.tick(), Frames({rig::hex("00100013000204000003e8b6f4")}));
    QCOMPARE(r.w.Text9->text(), QStringLiteral("2147483647"));
}

void TestForm1SavePreset::saveThatCutsTheLineAsks_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("named"); // what the question says the line becomes
    // The answer is false although no question is expected: a question raised by mistake would
    // then also stop the save.
    QTest::newRow("115200, no parity: no question") << 5 << 0 << false << QString();
    QTest::newRow("9600, saved") << 1 << 0 << true << "9600 波特、无校验";
    QTest::newRow("9600, cancelled") << 1 << 0 << false << "9600 波特、无校验";
    QTest::newRow("EVEN, saved") << 5 << 2 << true << "115200 波特、EVEN";
    QTest::newRow("4800 ODD, cancelled") << 0 << 1 << false << "4800 波特、ODD";
}

// The tool opens 115200 and no parity only: a save that sets the encoder to
// anything else asks first, says how to find it again, and 取消 saves nothing.
void TestForm1SavePreset::saveThatCutsTheLineAsks()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(bool, answer);
    QFETCH(QString, named);
    Window r;
    r.connectWith();
    r.answer = answer;
    r.w.Combo2->setSelectedIndex(baud);
    r.w.Combo8->setSelectedIndex(parity);
    const QByteArray before = bytesOf(r.m().FrameWriteConfig);
    r.w.Command3_Click();
    QVERIFY(r.texts.isEmpty());
    if (named.isEmpty()) {
        QVERIFY(r.questions.isEmpty());
    } else {
        QCOMPARE(r.questions, QStringList{QStringLiteral("保存配置将改变编码器的通讯参数")});
        const QString detail = r.questionDetails.first();
        QVERIFY2(detail.contains(named), qPrintable(detail));
        QVERIFY2(detail.contains(QStringLiteral("工具 > 搜索编码器")), qPrintable(detail));
        QVERIFY2(detail.contains(QStringLiteral("取消")), qPrintable(detail));
    }
    const bool saves = named.isEmpty() || answer;
    QCOMPARE(r.m().PollState, uint8_t(saves ? StateSaveRequest : StatePoll));
    const QList<QByteArray> sent = r.tick();
    QCOMPARE(sent.size(), 1);
    // QCOMPARE compares two const char pointers as text, so a failure prints both request names.
    QCOMPARE(requestNameOf(sent.first()), saves ? "save" : "position");
    if (saves) {
        // Baud rate and parity are the second and third registers, with their low bytes at 7 + 3 =
        // 10 and 7 + 5 = 12. Both go out as the plain entry number.
        QCOMPARE(uint8_t(sent.first()[10]), uint8_t(baud));
        QCOMPARE(uint8_t(sent.first()[12]), uint8_t(parity));
    } else {
        QCOMPARE(bytesOf(r.m().FrameWriteConfig), before);
    }
}

// The line lost while the question is up: a yes then saves nothing.
void TestForm1SavePreset::lineGoneWhileAsking()
{
    Window r;
    r.connectWith();
    r.w.Combo2->setSelectedIndex(0);
    // Runs inside Command3_Click, while the question is open. The handler must therefore look at
    // the connection again after the answer; setting StateSaveRequest regardless would leave a
    // request pending on a closed port.
    r.duringQuestion = [&r] { r.w.Command1_Click(); };
    r.w.Command3_Click();
    QCOMPARE(r.questions.size(), 1);
    QVERIFY(!r.comm->portOpen());
    QCOMPARE(r.m().PollState, uint8_t(StateIdle));
}

QTEST_MAIN(TestForm1SavePreset)
#include "tst_form1_save_preset.moc"
