/*
 * Pins how the form looks and behaves before any device is connected: geometry, fonts, texts,
 * timers, tab order, first focus, the selection rules of its combo boxes and the drawing of
 * Chinese captions. The table of controls is written in twips and compared with the live widgets
 * in pixels, and the widgets are found by name through one shared lookup. Each test builds its own
 * Window, so typing, clearing or showing in one does not reach another. Only the focus and
 * rendering tests show the form; the others read widget state directly.
 */
#include "dark_pixels.h"
#include "form1_rig.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <stdexcept>

using rig::Window;

namespace {
// Keys each widget by its objectName, not by the member's name, so a control whose objectName is
// wrong is missing under the expected key and value() gives null. Two controls with the same name
// would leave only the later one in the map.
QHash<QString, QWidget *> members(Form1 &w)
{
    QHash<QString, QWidget *> out;
    const QList<QWidget *> all = {
        w.Label1,   w.Label2,   w.Label3,  w.Label4,  w.Label5,  w.Label6,  w.Label7,   w.Label8,
        w.Label9,   w.Label10,  w.Label11, w.Label12, w.Label13, w.Label14, w.Label15,  w.Label16,
        w.Label17,  w.Label18,  w.Label19, w.Label20, w.Text1,   w.Text2,   w.Text3,    w.Text4,
        w.Text5,    w.Text6,    w.Text7,   w.Text8,   w.Text9,   w.Text10,  w.Combo1,   w.Combo2,
        w.Combo3,   w.Combo4,   w.Combo5,  w.Combo6,  w.Combo7,  w.Combo8,  w.Command1, w.Command2,
        w.Command3, w.Command4, w.Command5};
    for (QWidget *c : all)
        out.insert(c->objectName(), c);
    return out;
}

// Holds the 23 combo boxes, line edits and buttons, including those that start hidden (Combo7,
// Command5) or disabled, because the focus chain keeps such widgets too. Labels are left out.
const QStringList kTabOrder = {"Combo1",   "Command1", "Combo2",   "Text1",  "Text2",   "Combo3",
                               "Combo4",   "Combo5",   "Combo6",   "Combo7", "Text3",   "Text4",
                               "Text5",    "Text6",    "Text7",    "Text8",  "Text9",   "Command2",
                               "Command3", "Text10",   "Command4", "Combo8", "Command5"};
} // namespace

class TestForm1Window : public QObject {
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void window();
    void timers();
    void tabOrder();
    void focusOnCombo1();
    void selectorStartsUnselected_data();
    void selectorStartsUnselected();
    void typingDeselects();
    void selectOutOfRangeThrows();
    void rendersChineseCaptions();
};

void TestForm1Window::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");

    // Fixes bold and enabled to true, so a label row can differ only in place, point size, caption
    // and visibility.
    const auto label = [](const char *name, const char *caption, int l, int t, int w, int h,
                          double pt, bool visible = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h) << pt << true
                            << QString::fromUtf8(caption) << QStringList() << visible << true;
    };
    label("Label1", "端口号", 360, 1320, 1215, 495, 15.75);
    label("Label2", "通讯波特率", 3480, 2160, 2415, 495, 21.75);
    label("Label3", "通讯协议", 3960, 3840, 1935, 495, 21.75);
    label("Label4", "计圈模式", 3960, 4680, 1935, 495, 21.75);
    label("Label5", "工作模式", 3960, 5520, 1935, 495, 21.75);
    label("Label6", "旋转方向", 3960, 6360, 1935, 495, 21.75);
    label("Label7", "通讯地址", 3840, 1320, 1815, 495, 21.75);
    label("Label8", "循环值", 9480, 1320, 1575, 495, 21.75);
    label("Label9", "往复值", 9480, 2160, 1575, 495, 21.75);
    label("Label10", "每圈分辨率", 8640, 3000, 2415, 495, 21.75);
    label("Label11", "校验位", 4320, 3000, 1575, 495, 21.75);
    label("Label12", "齿轮选择", 10560, 7200, 1815, 495, 21.75, false);
    label("Label13", "电流上限", 9000, 3840, 2055, 495, 21.75);
    label("Label14", "电流下限", 9000, 4680, 1935, 495, 21.75);
    label("Label15", "上限位置", 9000, 5520, 1815, 495, 21.75);
    label("Label16", "下限位置", 9000, 6360, 1815, 495, 21.75);
    label("Label17", "当前位置", 3720, 7440, 2175, 495, 21.75);
    label("Label18", "", 360, 480, 7455, 495, 15.75);
    label("Label19", "Fail", 840, 5880, 1815, 495, 18);
    label("Label20", "", 840, 5400, 1935, 375, 18);

    const auto text = [](const char *name, const char *start, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h) << 21.75 << false
                            << QString::fromUtf8(start) << QStringList() << true << true;
    };
    text("Text1", "1", 6240, 1320, 1695, 555);
    text("Text2", "4096", 11280, 1320, 2415, 555);
    text("Text3", "4096", 11280, 2160, 2415, 555);
    text("Text4", "3600", 11280, 3000, 2415, 555);
    text("Text5", "3276", 11280, 3840, 2415, 555);
    text("Text6", "0", 11280, 4680, 2415, 555);
    text("Text7", "4096", 11280, 5520, 2415, 555);
    text("Text8", "0", 11280, 6360, 2415, 555);
    text("Text9", "0", 6240, 8400, 4335, 495);
    text("Text10", "0", 6240, 7440, 4335, 555);

    // The starting text is a column apart from the entries because it says nothing about
    // selection: most of these boxes show an entry's text with none selected.
    const auto combo = [](const char *name, const char *start, QStringList entries, int l, int t,
                          int w, int h, double pt, bool visible = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h) << pt << false
                            << QString::fromUtf8(start) << entries << visible << true;
    };
    // The probe found COM3 only.
    combo("Combo1", "COM3", {"COM3"}, 1680, 1320, 1575, 435, 15.75);
    combo("Combo2", "115200", {"4800", "9600", "19200", "38400", "57600", "115200"}, 6240, 2160,
          1695, 555, 21.75);
    combo("Combo3", "主动", {"主动", "被动", "MODBUS"}, 6240, 3840, 1695, 555, 21.75);
    combo("Combo4", "多圈", {"单圈", "多圈"}, 6240, 4680, 1695, 555, 21.75);
    combo("Combo5", "往复", {"往复", "循环", "测速"}, 6240, 5520, 1695, 555, 21.75);
    combo("Combo6", "顺时针", {"顺时针", "逆时针"}, 6240, 6360, 1695, 555, 21.75);
    combo("Combo7", "6组", {"6组", "7组"}, 12840, 7200, 1695, 555, 21.75, false);
    combo("Combo8", "无校验", {"无校验", "ODD", "EVEN"}, 6240, 3000, 1695, 555, 21.75);

    // Takes enabled as a parameter because only Command1 can be used at the start; the other four
    // buttons begin disabled.
    const auto button = [](const char *name, const char *caption, int l, int t, int w, int h,
                           double pt, bool visible, bool enabled) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h) << pt << true
                            << QString::fromUtf8(caption) << QStringList() << visible << enabled;
    };
    button("Command1", "打开串口", 840, 2160, 1935, 855, 18, true, true);
    button("Command2", "读取参数", 840, 3360, 1935, 855, 18, true, false);
    button("Command3", "保存配置", 840, 4560, 1935, 735, 18, true, false);
    button("Command4", "置位", 3720, 8400, 1935, 615, 21.75, true, false);
    button("Command5", "零位校正", 840, 6960, 1935, 615, 18, false, false);
}

void TestForm1Window::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);

    Window r;
    QWidget *c = members(r.w).value(name);
    QVERIFY2(c, "no member of that name");
    // Geometry is relative to the parent, so the control must sit directly on the form for the
    // next comparison to mean a position on the form.
    QCOMPARE(r.w.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly), c);

    // 15 twips make one pixel. Label1, at 360, 1320 with size 1215 by 495, is expected at 24, 88
    // with size 81 by 33.
    QCOMPARE(c->geometry(),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    QCOMPARE(c->font().pointSizeF(), points);
    QCOMPARE(c->font().bold(), bold);
    // SimSun and 宋体 are two names of the same font, and listing both lets it be found whichever
    // name the system knows it by.
    const QStringList families = c->font().families();
    QVERIFY2(families.size() >= 2, qPrintable(families.join(',')));
    QCOMPARE(families.at(0), QStringLiteral("SimSun"));
    QCOMPARE(families.at(1), QStringLiteral("宋体"));

    // The form is not shown here, so isVisible() would be false for every control; isHidden()
    // tells whether the control itself was hidden.
    QCOMPARE(!c->isHidden(), visible);
    QCOMPARE(c->isEnabled(), enabled);

    // Tells the kinds apart by type, and the last branch fails the row, so a control of a new kind
    // cannot pass with its text unchecked.
    if (auto *l = qobject_cast<QLabel *>(c)) {
        QCOMPARE(l->text(), text);
        const bool centred = name == "Label19" || name == "Label20";
        QCOMPARE(bool(l->alignment() & Qt::AlignHCenter), centred);
        QCOMPARE(bool(l->alignment() & Qt::AlignLeft), !centred);
    } else if (auto *t = qobject_cast<QLineEdit *>(c)) {
        QCOMPARE(t->text(), text);
        QVERIFY(!t->isReadOnly());
        // 32767 is QLineEdit's default limit, so the check fails as soon as a field is given a
        // shorter one.
        QVERIFY(t->maxLength() >= 32767);
    } else if (auto *s = qobject_cast<Selector *>(c)) {
        QVERIFY(s->isEditable());
        QCOMPARE(s->currentText(), text);
        QStringList items;
        for (int i = 0; i < s->count(); ++i)
            items << s->itemText(i);
        QCOMPARE(items, entries);
    } else if (auto *b = qobject_cast<QPushButton *>(c)) {
        QCOMPARE(b->text(), text);
    } else {
        QFAIL("unexpected kind of control");
    }
}

void TestForm1Window::window()
{
    Window r;
    QCOMPARE(r.w.objectName(), QStringLiteral("Form1"));
    QVERIFY(r.w.windowTitle().endsWith(QStringLiteral("Ver2.2")));
    // Together with the line above, this requires the version to follow the title without a space.
    QVERIFY(!r.w.windowTitle().endsWith(QStringLiteral(" Ver2.2")));
    QCOMPARE(r.w.size(), QSize(977, 623));
    QCOMPARE(r.m().PollState, uint8_t(StateIdle));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(1));
    // Building the window must not open the port.
    QVERIFY(!r.comm->portOpen());
}

void TestForm1Window::timers()
{
    Window r;
    const QList<QPair<QTimer *, int>> timers = {
        {r.w.Timer1, 50}, {r.w.Timer2, 200}, {r.w.Timer3, 5000}};
    // The expected name comes from the position in the list, so the entries must stay in the order
    // Timer1, Timer2, Timer3.
    int n = 1;
    for (const auto &[timer, interval] : timers) {
        QCOMPARE(timer->objectName(), QStringLiteral("Timer%1").arg(n++));
        QCOMPARE(timer->interval(), interval);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QVERIFY(!timer->isSingleShot());
        QVERIFY(!timer->isActive());
    }
}

void TestForm1Window::tabOrder()
{
    Window r;
    const QHash<QString, QWidget *> byName = members(r.w);
    QSet<QWidget *> focusable;
    for (const QString &name : kTabOrder)
        focusable.insert(byName.value(name));

    QStringList chain;
    QWidget *w = r.w.Combo1;
    // The focus chain is a ring that also runs through labels and inner widgets, so only the names
    // in kTabOrder are collected. The condition comes last because the walk starts on Combo1,
    // which is also where it ends. The size limit stops it once a 24th name is added, and the
    // comparison then fails.
    do {
        if (focusable.contains(w))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != r.w.Combo1 && chain.size() <= kTabOrder.size());
    QCOMPARE(chain, kTabOrder);
}

void TestForm1Window::focusOnCombo1()
{
    Window r;
    r.w.show();
    QApplication::setActiveWindow(&r.w);
    // Some platforms never report a window as active, so a timeout here is only logged and the
    // focus check below decides the result.
    if (!QTest::qWaitForWindowActive(&r.w))
        qInfo("window not reported active on this platform; checking the focus widget anyway");
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != nullptr, 5000);
    QWidget *f = QApplication::focusWidget();
    // An editable combo box contains a line edit, so focus on a widget inside Combo1 counts as
    // well.
    QVERIFY2(f == r.w.Combo1 || r.w.Combo1->isAncestorOf(f), qPrintable(f->objectName()));
}

// Covers Combo2 to Combo8. Combo1 has no row because it starts with entry 0 selected, which the
// test checks alongside each of the others.
void TestForm1Window::selectorStartsUnselected_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Combo2") << "Combo2"
                            << "115200";
    QTest::newRow("Combo3") << "Combo3"
                            << "主动";
    QTest::newRow("Combo4") << "Combo4"
                            << "多圈";
    QTest::newRow("Combo5") << "Combo5"
                            << "往复";
    QTest::newRow("Combo6") << "Combo6"
                            << "顺时针";
    QTest::newRow("Combo7") << "Combo7"
                            << "6组";
    QTest::newRow("Combo8") << "Combo8"
                            << "无校验";
}

void TestForm1Window::selectorStartsUnselected()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    Window r;
    auto *s = qobject_cast<Selector *>(members(r.w).value(name));
    QVERIFY(s);
    // The start-up text matches an entry, and still none is selected.
    QCOMPARE(s->currentText(), text);
    QCOMPARE(s->selectedIndex(), -1);
    QCOMPARE(r.w.Combo1->selectedIndex(), 0);
}

void TestForm1Window::typingDeselects()
{
    Window r;
    Selector *s = r.w.Combo2;
    const int entries = s->count();
    // Indices count from 0, so 3 is the fourth entry, 38400. The key typed next lands at the end
    // of the text and makes 384000, which matches no entry.
    s->setSelectedIndex(3);
    QCOMPARE(s->selectedIndex(), 3);
    QCOMPARE(s->currentText(), QStringLiteral("38400"));

    QTest::keyClicks(s->lineEdit(), QStringLiteral("0"));
    QCOMPARE(s->currentText(), QStringLiteral("384000"));
    QCOMPARE(s->selectedIndex(), -1);
    // By default an editable QComboBox adds the typed text to its list on Return; the unchanged
    // count shows that this does not happen here.
    QTest::keyClick(s->lineEdit(), Qt::Key_Return);
    QCOMPARE(s->count(), entries);
    QCOMPARE(s->selectedIndex(), -1);

    // Typing an entry's exact text selects nothing either.
    s->lineEdit()->clear();
    QTest::keyClicks(s->lineEdit(), QStringLiteral("9600"));
    QTest::keyClick(s->lineEdit(), Qt::Key_Return);
    QCOMPARE(s->selectedIndex(), -1);
    QCOMPARE(s->count(), entries);
    // Nor does leaving the field.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Sends the event straight to the line edit, so the handler runs at once and the test needs
    // neither a shown window nor real focus.
    QApplication::sendEvent(s->lineEdit(), &out);
    QCOMPARE(s->selectedIndex(), -1);
    QCOMPARE(s->currentText(), QStringLiteral("9600"));

    // Selecting again counts; the typed text is replaced.
    s->setSelectedIndex(1);
    // Entry 1 has the same text as was typed, 9600, so only the index going from -1 to 1 shows
    // that a selection took place.
    QCOMPARE(s->selectedIndex(), 1);
    QCOMPARE(s->currentText(), QStringLiteral("9600"));
}

void TestForm1Window::selectOutOfRangeThrows()
{
    Window r;
    Selector *s = r.w.Combo4;
    // Combo4 has two entries, so 2 is the first index past the end. -1 is refused too, although
    // selectedIndex() returns it for no selection: it cannot be used to deselect. The checks below
    // show that a refused call leaves text and index as they were.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, s->setSelectedIndex(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, s->setSelectedIndex(-1));
    QCOMPARE(s->currentText(), QStringLiteral("多圈"));
    QCOMPARE(s->selectedIndex(), -1);

    // clearAll removes the shown text along with the entries, and in an empty box even index 0 is
    // out of range.
    r.w.Combo1->clearAll();
    QCOMPARE(r.w.Combo1->count(), 0);
    QCOMPARE(r.w.Combo1->currentText(), QString());
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, r.w.Combo1->setSelectedIndex(0));
}

void TestForm1Window::rendersChineseCaptions()
{
    Window r;
    // Every caption's characters are in the font the label resolves to.
    for (QLabel *l : {r.w.Label1, r.w.Label2, r.w.Label10, r.w.Label17}) {
        // Built from the label's own font, so the test fails on a machine where a caption's
        // characters are not available to that font.
        const QFontMetrics metrics(l->font());
        for (const uint ucs : l->text().toUcs4())
            QVERIFY2(metrics.inFontUcs4(ucs), qPrintable(l->objectName()));
    }

    r.w.show();
    const QImage image = r.w.grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2 it measures 1954 by 1246, which
    // divides back to 977 by 623.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(977, 623));
    // The picture is written next to the test program, where each run replaces the last, so the
    // directory must be writable for the test to pass.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("form1.png");
    QVERIFY(image.save(path));
    qInfo("window rendered to %s", qPrintable(path));

    const qreal ratio = image.devicePixelRatio();
    // Converts widget coordinates to image pixels. At a ratio of 2, Label2 at 232, 144 with size
    // 161 by 33 becomes 464, 288 with size 322 by 66; without this the count would look at the
    // wrong part of the image.
    const auto scaled = [ratio](const QRect &rect) {
        return QRect((rect.topLeft() * ratio), rect.size() * ratio);
    };
    // The empty status line draws nothing; a caption draws many dark pixels.
    QCOMPARE(darkPixels(image, scaled(r.w.Label18->geometry())), 0);
    // The zero count on the empty Label18 shows that blank background is not counted as dark, so
    // more than 100 here has to come from drawn text.
    for (QLabel *l : {r.w.Label2, r.w.Label3, r.w.Label17})
        QVERIFY2(darkPixels(image, scaled(l->geometry())) > 100, qPrintable(l->objectName()));
}

QTEST_MAIN(TestForm1Window)
#include "tst_form1_window.moc"
