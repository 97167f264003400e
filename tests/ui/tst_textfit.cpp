// Every text a control shows fits inside that control's text area, in the
// font the control resolves to on this machine: where SimSun is missing, the
// fallback face with its own glyph widths.

#include "form1_rig.h"
#include "language.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QScopeGuard>
#include <QTranslator>
#include <QtTest>

#include <cmath>

using rig::Window;

namespace {
// The widgets' own style options: initStyleOption is protected, but a pointer
// to it taken through a subclass may be called on any instance.
struct EditAccess : QLineEdit {
    static void init(const QLineEdit *w, QStyleOptionFrame *o)
    {
        (w->*(&EditAccess::initStyleOption))(o);
    }
};
struct ComboAccess : QComboBox {
    static void init(const QComboBox *w, QStyleOptionComboBox *o)
    {
        (w->*(&ComboAccess::initStyleOption))(o);
    }
};
struct ButtonAccess : QPushButton {
    static void init(const QPushButton *w, QStyleOptionButton *o)
    {
        (w->*(&ButtonAccess::initStyleOption))(o);
    }
};

// QLineEdit keeps this much room between its contents rectangle and the text
// on either side, and one pixel for the cursor after the last character.
constexpr int kEditMargin = 2;
constexpr int kCursorWidth = 1;

#ifdef Q_OS_WIN
// GDI reports advances and glyph bounds in whole pixels and draws on them, so
// each may be up to a pixel off the fractional layout.
constexpr qreal kWholePixels = 1.0;
#else
constexpr qreal kWholePixels = 0.0;
#endif

// Where a control draws its text, and where that text's ink and advance go.
struct Placement {
    QRectF area;    // the text must stay inside
    QRectF advance; // from the first character's origin to the end of the last
    QRectF ink;     // the glyphs' tight bounds
};

// A line edit lays its single line out in `rect` (its own rectangle, or the
// edit field of a drop-down): text margins and a small margin off each side,
// the line centred vertically, scrolled sideways once text and cursor no
// longer fit.
Placement inLineEdit(const QLineEdit *edit, const QRect &rect)
{
    QStyleOptionFrame option;
    EditAccess::init(edit, &option);
    option.rect = rect;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    const QFontMetricsF fm(edit->font());
    const QString text = edit->text();
    // The line's height and place in whole pixels, as QLineEdit computes them.
    const QFontMetrics whole(edit->font());
    const int lineHeight = std::max(whole.boundingRect(text).height(), whole.height());
    const int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
    const QPointF origin(contents.x() + kEditMargin, top + fm.ascent());
    Placement p;
    p.area = QRectF(contents).adjusted(kEditMargin, 0, -kEditMargin, 0);
    // The line scrolls once the text's width rounded, plus the cursor, is wider.
    p.advance =
        QRectF(origin.x(), top, std::round(fm.horizontalAdvance(text)) + kCursorWidth, fm.height());
    p.ink = fm.tightBoundingRect(text).translated(origin);
    return p;
}

// Labels and buttons draw their text aligned inside `area`, one line.
Placement aligned(const QWidget *w, const QRect &area, Qt::Alignment alignment, const QString &text)
{
    const QFontMetricsF fm(w->font());
    const QRect line =
        w->style()->itemTextRect(QFontMetrics(w->font()), area, int(alignment), true, text);
    const QPointF origin(line.x(), line.y() + fm.ascent());
    Placement p;
    p.area = area;
    p.advance = QRectF(origin.x(), line.y(), fm.horizontalAdvance(text), fm.height());
    p.ink = fm.tightBoundingRect(text).translated(origin);
    return p;
}

Placement placement(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        return aligned(label, label->contentsRect(), label->alignment(), label->text());
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        ButtonAccess::init(button, &option);
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return aligned(button, contents, Qt::AlignCenter, button->text());
    }
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        QStyleOptionComboBox option;
        ComboAccess::init(combo, &option);
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        return inLineEdit(combo->lineEdit(), field);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return inLineEdit(edit, edit->rect());
    return {}; // no text area: fails the test
}

// Puts `text` into the control the way the window does: a selector's entry
// is selected, any other control's text set.
bool show(QWidget *control, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *button = qobject_cast<QPushButton *>(control))
        button->setText(text);
    else if (auto *selector = qobject_cast<Selector *>(control)) {
        const int entry = selector->findText(text, Qt::MatchExactly);
        if (entry < 0)
            return false; // every text a selector is given here is one of its entries
        selector->setSelectedIndex(entry);
    } else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else
        return false;
    return true;
}

QString describe(const QRectF &r)
{
    return QStringLiteral("x %1..%2, y %3..%4")
        .arg(r.left(), 0, 'f', 1)
        .arg(r.right(), 0, 'f', 1)
        .arg(r.top(), 0, 'f', 1)
        .arg(r.bottom(), 0, 'f', 1);
}

bool within(const QRectF &inner, const QRectF &outer)
{
    // A hair of rounding in the glyph metrics is no clipped pixel.
    constexpr qreal slack = 0.01 + kWholePixels;
    return inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack &&
           inner.top() >= outer.top() - slack && inner.bottom() <= outer.bottom() + slack;
}
} // namespace

class TestTextFit : public QObject {
    Q_OBJECT
private slots:
    void fallbackFace();
    void fits_data();
    void fits();
};

// Without SimSun the controls draw in a face whose Latin glyphs are half as
// wide as its Chinese ones, as SimSun's are.
void TestTextFit::fallbackFace()
{
    for (const char *song : {"SimSun", "宋体", "NSimSun"})
        if (QFontDatabase::hasFamily(QString::fromUtf8(song)))
            QSKIP("a SimSun face is installed; the fallback is not used here");
    Window r;
    for (QWidget *c : {static_cast<QWidget *>(r.w.Label2), static_cast<QWidget *>(r.w.Text2),
                       static_cast<QWidget *>(r.w.Combo2), static_cast<QWidget *>(r.w.Command1)}) {
        QCOMPARE(c->font().families().value(0), QStringLiteral("SimSun"));
        QCOMPARE(QFontInfo(c->font()).family(), QStringLiteral("Noto Sans Mono CJK SC"));
        const QFontMetricsF fm(c->font());
        const qreal latin = fm.horizontalAdvance(QStringLiteral("00"));
        const qreal chinese = fm.horizontalAdvance(QStringLiteral("中"));
        QVERIFY2(qAbs(latin - chinese) < 0.1 + kWholePixels,
                 qPrintable(QStringLiteral("%1 against %2").arg(latin).arg(chinese)));
    }
}

void TestTextFit::fits_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("english"); // the window in English

    // Each text in Chinese, as the program writes it, and in English, as its
    // translation has it (the translation's context: where the text comes from).
    const struct {
        const char *control;
        QStringList texts;
        const char *context;
    } rows[] = {
        {"Label1", {"端口号"}, "Form1"},
        {"Label2", {"通讯波特率"}, "Field"},
        {"Label3", {"通讯协议"}, "Field"},
        {"Label4", {"计圈模式"}, "Field"},
        {"Label5", {"工作模式"}, "Field"},
        {"Label6", {"旋转方向"}, "Field"},
        {"Label7", {"通讯地址"}, "Field"},
        {"Label8", {"循环值"}, "Field"},
        {"Label9", {"往复值"}, "Field"},
        {"Label10", {"每圈分辨率"}, "Field"},
        {"Label11", {"校验位"}, "Field"},
        {"Label12", {"齿轮选择"}, "Field"},
        {"Label13", {"电流上限"}, "Field"},
        {"Label14", {"电流下限"}, "Field"},
        {"Label15", {"上限位置"}, "Field"},
        {"Label16", {"下限位置"}, "Field"},
        {"Label17", {"当前位置"}, "Field"},
        // Every status caption.
        {"Label18",
         {"正在加载配置参数", "串口关闭", "读取参数中", "保存配置中", "置位中", "配置参数读取成功",
          "保存配置参数成功", "数据超范围溢出"},
         "Session"},
        {"Label19", {"Fail", "Pass", "Unknow"}, nullptr},
        {"Label20", {"Ver0000", "Ver0022", "Ver65535"}, nullptr},
        // 16-bit fields up to 65535, 32-bit ones up to 2147483647.
        {"Text1", {"1", "65535"}, nullptr},
        {"Text2", {"4096", "2147483647"}, nullptr},
        {"Text3", {"4096", "2147483647"}, nullptr},
        {"Text4", {"3600", "65535"}, nullptr},
        {"Text5", {"3276", "65535"}, nullptr},
        {"Text6", {"0", "65535"}, nullptr},
        {"Text7", {"4096", "2147483647"}, nullptr},
        {"Text8", {"0", "2147483647"}, nullptr},
        {"Text9", {"0", "2147483647"}, nullptr},
        {"Text10", {"0", "2147483647"}, nullptr},
        // The probe lists COM1 to COM20.
        {"Combo1", {"COM1", "COM9", "COM10", "COM20"}, nullptr},
        {"Combo2", {"4800", "9600", "19200", "38400", "57600", "115200"}, nullptr},
        {"Combo3", {"主动", "被动", "MODBUS"}, "Field"},
        {"Combo4", {"单圈", "多圈"}, "Field"},
        {"Combo5", {"往复", "循环", "测速"}, "Field"},
        {"Combo6", {"顺时针", "逆时针"}, "Field"},
        {"Combo7", {"6组", "7组"}, "Field"},
        {"Combo8", {"无校验", "ODD", "EVEN"}, "Field"},
        {"Command1", {"打开串口", "关闭串口"}, "Form1"},
        {"Command2", {"读取参数"}, "Form1"},
        {"Command3", {"保存配置"}, "Form1"},
        {"Command4", {"置位"}, "Form1"},
        {"Command5", {"零位校正"}, "Form1"},
    };
    QTranslator english;
    QVERIFY(english.load(QStringLiteral("encoder-config_en"), QStringLiteral(":/i18n")));
    for (const auto &row : rows) {
        for (const QString &text : row.texts) {
            QTest::addRow("%s %s", row.control, qPrintable(text))
                << QString::fromLatin1(row.control) << text << false;
            // Texts that are no words ("MODBUS", "ODD") stay as they are.
            const QString en = row.context
                                   ? english.translate(row.context, text.toUtf8().constData())
                                   : QString();
            if (en.isEmpty())
                continue;
            QTest::addRow("%s %s", row.control, qPrintable(en))
                << QString::fromLatin1(row.control) << en << true;
        }
    }
    // The window's own statuses, after a configuration file.
    for (const char *status : {"配置已导入，尚未保存", "配置已导出"}) {
        const QString zh = QString::fromUtf8(status);
        const QString en = english.translate("Form1", status);
        QTest::addRow("Label18 %s", qPrintable(zh)) << QStringLiteral("Label18") << zh << false;
        QTest::addRow("Label18 %s", qPrintable(en)) << QStringLiteral("Label18") << en << true;
    }
}

void TestTextFit::fits()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(bool, english);

    setLanguage(*qApp, english ? Language::English : Language::Chinese);
    const auto chinese = qScopeGuard([] { setLanguage(*qApp, Language::Chinese); });
    QStringList ports;
    for (int n = 1; n <= 20; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    Window r(ports);
    auto *c = r.w.findChild<QWidget *>(control, Qt::FindDirectChildrenOnly);
    QVERIFY(c);
    QVERIFY2(show(c, text), "the control cannot show that text");

    const Placement p = placement(c);
    const QString where = QStringLiteral("%1 in %2 %3pt: area %4, text %5, ink %6")
                              .arg(text, QFontInfo(c->font()).family())
                              .arg(c->font().pointSizeF())
                              .arg(describe(p.area), describe(p.advance), describe(p.ink));
    QVERIFY2(!p.ink.isEmpty(), qPrintable(where));
    QVERIFY2(p.advance.left() >= p.area.left() && p.advance.right() <= p.area.right(),
             qPrintable(where));
    QVERIFY2(within(p.ink, p.area), qPrintable(where));
}

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
