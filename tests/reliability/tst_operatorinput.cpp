// Hostile text in every field the operator can type into, through the real
// window: each is refused with its field's message and changes nothing.

#include "form1.h"
#include "memoryserialcomm.h"
#include "replies.h"
#include "selector.h"
#include "window_on_pty.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// QString::fromLatin1 stops at the first NUL of a C string, so the NUL cannot be written inside
// the literal. It is put between two separately converted parts: withNul("12", "3") gives four
// characters, and an empty second part leaves the NUL last.
QString withNul(const char *before, const char *after)
{
    return QString::fromLatin1(before) + QChar(0) + QString::fromLatin1(after);
}

// Texts no number field may take, by name.
QList<QPair<const char *, QString>> hostileNumbers()
{
    // The escape and DEL texts are joined from two literals because a hex escape takes every hex
    // digit that follows: "\x1b5" in one literal would be a single character, not an escape
    // followed by 5.
    return {
        {"100000 digits", QString(100000, QLatin1Char('1'))},
        {"tab inside", QStringLiteral("12\t3")},
        {"newline after", QStringLiteral("5\n")},
        {"escape before", QStringLiteral("\x1b") + QStringLiteral("5")},
        {"DEL inside", QStringLiteral("1\x7f") + QStringLiteral("2")},
        {"NUL inside", withNul("12", "3")},
        {"NUL after", withNul("7", "")},
        {"full-width digits", QStringLiteral("１２３")},
        {"Arabic-Indic digits", QStringLiteral("١٢٣")},
        {"two signs", QStringLiteral("+-1")},
        {"exponent", QStringLiteral("1e9")},
        {"hex prefix", QStringLiteral("0x10")},
        {"group separator", QStringLiteral("1,000")},
        {"decimal comma", QStringLiteral("1,5")},
        {"no-break space", QStringLiteral("\u00a012")},
        {"negative", QStringLiteral("-1")},
        {"empty", QString()},
        {"blanks only", QStringLiteral("   ")},
    };
}

// Makes a deep copy of n bytes, so a frame saved before a click stays as it was even if the window
// rewrites its own array afterwards. The caller must keep n within the array.
QByteArray bytesOf(const uint8_t *p, int n)
{
    return QByteArray(reinterpret_cast<const char *>(p), n);
}
} // namespace

class TestOperatorInput : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void numberFieldRefused_data();
    void numberFieldRefused();
    void portNameRefused_data();
    void portNameRefused();
    void portPathWithControlCharacterOnRealPort();

private:
    void connectWindow();

    // Borrowed pointer: the object itself is handed to the form in init(), so this may be used
    // only while m_form exists.
    MemorySerialComm *m_comm = nullptr;
    std::unique_ptr<Form1> m_form;
    // Text of each message box since init(), in order of appearance; the second argument of the
    // callback is dropped.
    QStringList m_boxes;
};

void TestOperatorInput::init()
{
    // One test object serves all rows, so messages from the previous row must be dropped here or
    // the exact list comparisons would fail.
    m_boxes.clear();
    auto comm = std::make_unique<MemorySerialComm>();
    // The raw pointer has to be taken before the move below, which leaves comm null.
    m_comm = comm.get();
    // These devices are the targets a lenient reader would hit: "COM1e1" taken as a number gives
    // COM10, "COM0x10" gives COM16, and full-width digits folded to ASCII give COM123.
    for (const char *name : {"COM1", "COM10", "COM16", "COM123", "/dev/ttyUSB0"})
        m_comm->addDevice(QString::fromLatin1(name));
    m_form = std::make_unique<Form1>(std::move(comm));
    // Set before Form_Load() so that a message raised while loading is recorded as well. The
    // lambda captures this, which outlives the form.
    m_form->setMessageBox([this](const QString &text, const QString &) { m_boxes << text; });
    m_form->Form_Load();
}

void TestOperatorInput::cleanup()
{
    // The form goes first and the borrowed pointer is cleared after it, so nothing is left
    // pointing at a destroyed object.
    m_form.reset();
    m_comm = nullptr;
}

// Brings the window to polling without waiting for real time: the timer slots are called by hand,
// and each reply is queued just before the Timer1_Timer() call that follows it. The order is
// fixed: configuration first, then check data. The last two checks confirm that Command3 can be
// clicked and that the state is StatePoll, which the callers start from.
void TestOperatorInput::connectWindow()
{
    m_form->Combo1->setEditText(QStringLiteral("COM1"));
    m_form->Command1->click();
    QVERIFY(m_comm->portOpen());
    m_form->Timer2_Timer();
    m_comm->receive(replies::config(replies::configRegisters()));
    m_form->Timer1_Timer();
    m_comm->receive(replies::check({0, 1, 0, 1, 0, 1}));
    m_form->Timer1_Timer();
    QVERIFY(m_form->Command3->isEnabled());
    QCOMPARE(m_form->module().PollState, uint8_t(StatePoll));
}

// Crosses nine fields with eighteen texts, giving 162 rows. The expected refusal is the field's
// caption followed directly by the range sentence, so a message that names the wrong field or the
// wrong limit fails the row.
void TestOperatorInput::numberFieldRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");

    const QString limit16 = QStringLiteral("输入有误，请输入 0 到 65535 之间的整数");
    const QString limit31 = QStringLiteral("输入有误，请输入 0 到 2147483647 之间的整数");
    // The wide flag picks the range sentence: true for fields accepted up to 2147483647, false for
    // those that stop at 65535.
    const struct {
        const char *field;
        const char *caption;
        bool wide;
    } fields[] = {
        {"Text1", "通讯地址", false},   {"Text2", "循环值", true},    {"Text3", "往复值", true},
        {"Text4", "每圈分辨率", false}, {"Text5", "电流上限", false}, {"Text6", "电流下限", false},
        {"Text7", "上限位置", true},    {"Text8", "下限位置", true},  {"Text9", "置位值", true},
    };
    for (const auto &f : fields) {
        for (const auto &[name, text] : hostileNumbers()) {
            // The row name joins field and text name, for example "Text4 hex prefix", so a failure
            // shows both at once.
            QTest::addRow("%s %s", f.field, name)
                << QString::fromLatin1(f.field) << text
                << QString::fromUtf8(f.caption) + (f.wide ? limit31 : limit16);
        }
    }
}

// Makes a valid request pending, then types the hostile text and clicks the same button again. The
// refusal must leave state, both frames and the sent list alone, and the next timer call must
// still send the first request.
void TestOperatorInput::numberFieldRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    connectWindow();
    Module1 &m = m_form->module();
    // Text9 belongs to the preset request behind Command4; the other eight fields are all read by
    // the save request behind Command3.
    const bool preset = field == QLatin1String("Text9");
    QPushButton *button = preset ? m_form->Command4 : m_form->Command3;

    // A request of the same kind is pending already; it must go out as it was.
    m_form->Text9->setText(QStringLiteral("100"));
    // Timer2_Timer() is not called after this click, so the request stays pending and its frame
    // can be recorded before anything goes out.
    button->click();
    QVERIFY(m_boxes.isEmpty());
    const uint8_t pending = preset ? StatePresetRequest : StateSaveRequest;
    QCOMPARE(m.PollState, pending);
    // Both frames are recorded whichever button is used, so a refused save that touches the preset
    // frame, or the reverse, is noticed too.
    const QByteArray saveFrame = bytesOf(m.FrameWriteConfig.data(), 47);
    const QByteArray presetFrame = bytesOf(m.FramePreset.data(), 13);
    const int sentBefore = int(m_comm->sent().size());

    // The lookup goes by object name and yields null when no line edit has it, hence the check
    // before use.
    auto *edit = m_form->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setText(text);
    button->click();

    // The valid click left the list empty, so exactly one entry proves that the refusal is shown
    // once and that no second field complains.
    QCOMPARE(m_boxes, QStringList{refusal});
    QCOMPARE(m.PollState, pending);
    QCOMPARE(bytesOf(m.FrameWriteConfig.data(), 47), saveFrame);
    QCOMPARE(bytesOf(m.FramePreset.data(), 13), presetFrame);
    QCOMPARE(int(m_comm->sent().size()), sentBefore);
    QVERIFY(m_comm->portOpen());

    // This call sends what is pending. The bytes must equal the frame recorded before the hostile
    // text, and the state then returns to polling.
    m_form->Timer2_Timer();
    QCOMPARE(m_comm->lastSent(), preset ? presetFrame : saveFrame);
    QCOMPARE(m.PollState, uint8_t(StatePoll));
}

void TestOperatorInput::portNameRefused_data()
{
    QTest::addColumn<QString>("text");
    // Each would name a listed device if it were read loosely.
    QTest::newRow("100000 digits") << QStringLiteral("COM") + QString(100000, QLatin1Char('1'));
    QTest::newRow("full-width digits") << QStringLiteral("COM１２３");
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("COM١٢٣");
    QTest::newRow("two signs") << QStringLiteral("COM+-1");
    QTest::newRow("exponent") << QStringLiteral("COM1e1");
    QTest::newRow("hex prefix") << QStringLiteral("COM0x10");
    QTest::newRow("group separator") << QStringLiteral("COM1,0");
    // Rounded to a whole number, 9.5 would become 10, and COM10 is in the device list.
    QTest::newRow("fraction") << QStringLiteral("COM9.5");
    QTest::newRow("blank inside") << QStringLiteral("COM1 0");
    QTest::newRow("tab inside") << QStringLiteral("COM\t1");
    QTest::newRow("newline after") << QStringLiteral("COM1\n");
    QTest::newRow("NUL after") << withNul("COM1", "");
    // Cut at the NUL this reads COM1; with the NUL dropped it reads COM123. Both are listed, so
    // either shortcut would open a port.
    QTest::newRow("NUL inside") << withNul("COM1", "23");
    QTest::newRow("control only") << QStringLiteral("\x01\x02\x03");
    QTest::newRow("empty") << QString();
    QTest::newRow("COM alone") << QStringLiteral("COM");
    QTest::newRow("port 0") << QStringLiteral("COM0");
    QTest::newRow("port 256") << QStringLiteral("COM256");
    // A reader that stops at the NUL would see exactly the listed /dev/ttyUSB0.
    QTest::newRow("path with NUL") << withNul("/dev/ttyUSB0", "x");
    QTest::newRow("path with newline") << QStringLiteral("/dev/ttyUSB0\n");
    QTest::newRow("long path") << QStringLiteral("/dev/") + QString(100000, QLatin1Char('x'));
}

// Compares the window with its state before the click: no port open, nothing sent, both timers
// stopped, and the button, selector and status text as they were. A proper name is tried last to
// show that a refusal does not block the window.
void TestOperatorInput::portNameRefused()
{
    QFETCH(QString, text);
    const QString status = m_form->Label18->text();
    const int opened = m_comm->openCount(); // the start-up probe opens too
    m_form->Combo1->setEditText(text);
    m_form->Command1->click();

    QCOMPARE(m_boxes, QStringList{QStringLiteral("串口错误")});
    QVERIFY(!m_comm->portOpen());
    // The count is compared with the earlier reading, not with zero, and shows that the refused
    // name added no opening at all, not even one closed again.
    QCOMPARE(m_comm->openCount(), opened);
    QVERIFY(m_comm->sent().isEmpty());
    QCOMPARE(m_form->Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(m_form->Combo1->isEnabled());
    QCOMPARE(m_form->Label18->text(), status);
    QVERIFY(!m_form->Timer2->isActive());
    QVERIFY(!m_form->Timer3->isActive());
    QCOMPARE(m_form->module().PollState, uint8_t(StateIdle));

    // The same window opens a port named properly afterwards.
    m_form->Combo1->setEditText(QStringLiteral("COM1"));
    m_form->Command1->click();
    QVERIFY(m_comm->portOpen());
}

void TestOperatorInput::portPathWithControlCharacterOnRealPort()
{
    // The system cuts a path at its first NUL: the text would name another
    // device than the one that is opened.
    WindowOnPty t;
    QVERIFY(t.start());
    Form1 &form = t.w;
    for (const QString &suffix :
         {QString(QChar(0)) + QStringLiteral("x"), QString(QChar(0)), QStringLiteral("\n")}) {
        // Cleared on each pass so that the comparison below demands exactly one message per
        // suffix.
        t.messages.clear();
        QVERIFY(!t.openPort(t.sim.slavePath() + suffix));
        QCOMPARE(t.messages, QStringList{QStringLiteral("串口错误")});
        QVERIFY(!form.MSComm1->portOpen());
        QCOMPARE(form.Command1->text(), QStringLiteral("打开串口"));
    }
    // The bare path opens in the same window, which shows that the suffix caused the refusals and
    // not the device.
    QVERIFY(t.openPort(t.sim.slavePath()));
    form.Command1->click();
}

QTEST_MAIN(TestOperatorInput)
#include "tst_operatorinput.moc"
