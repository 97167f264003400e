/*
 * Table-driven checks of two conversions from text to a 32-bit integer. One is expected to round a
 * fraction to the nearest whole number, with halves going to the even neighbour, and the other to
 * refuse a fraction that isn't zero. Each data function lays down the same columns and fills them
 * with accepted and refused texts. QtTest then runs the matching test function once per row, and
 * both tests judge their result through one shared helper.
 */
#include "number_text.h"

#include <QTest>

namespace {
// Must run before the first row is added. Both tables share these columns because verifyResult
// fetches "ok" and "value" by name and type.
void addColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
}

void good(const char *name, const QString &text, int value)
{
    QTest::newRow(name) << text << true << value;
}

// The 0 only fills the column: verifyResult skips the value when a refusal is expected.
void bad(const char *name, const QString &text)
{
    QTest::newRow(name) << text << false << 0;
}

// Checks a conversion against the current row.
void verifyResult(const std::optional<int32_t> &got)
{
    QFETCH(bool, ok);
    QFETCH(int, value);
    // A failed QCOMPARE returns from this helper, so an empty result on a row that expects a
    // number never reaches the dereference below.
    QCOMPARE(got.has_value(), ok);
    if (ok)
        QCOMPARE(*got, value);
}
} // namespace

// QtTest finds the tests as private slots and pairs each with its table through the _data suffix.
class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    void convert_data();
    void convert();
    void wholeNumber_data();
    void wholeNumber();
};

void TestNumberText::convert_data()
{
    addColumns();

    good("0", QStringLiteral("0"), 0);
    good("blanks around", QStringLiteral(" 12 "), 12);
    good("many blanks", QStringLiteral("   3600   "), 3600);
    good("plus sign", QStringLiteral("+5"), 5);
    good("minus sign", QStringLiteral("-7"), -7);
    good("minus zero", QStringLiteral("-0"), 0);
    good("leading zeros", QStringLiteral("0012"), 12);
    // The text has 61 digits but the value 1, so length alone must not count as overflow.
    good("long leading zeros", QString(60, QLatin1Char('0')) + QStringLiteral("1"), 1);
    // 3276.5 lies midway between 3276 and 3277 and goes down to the even one, while 3277.5 goes up
    // to 3278. Together the rows rule out both always-up and always-down rounding of halves.
    good("3276.5 to even", QStringLiteral("3276.5"), 3276);
    good("3277.5 to even", QStringLiteral("3277.5"), 3278);
    good("12.5 to even", QStringLiteral("12.5"), 12);
    good("13.5 to even", QStringLiteral("13.5"), 14);
    good("0.5 to even", QStringLiteral("0.5"), 0);
    good("above a half", QStringLiteral("2.5000001"), 3);
    // A double would hold this as exactly 2.5 and round it to 2; the expected 3 needs the last
    // digit to count.
    good("far above a half", QStringLiteral("2.50000000000000000000000000001"), 3);
    good("below a half", QStringLiteral("2.4999999"), 2);
    good("half with trailing zeros", QStringLiteral("2.50000"), 2);
    good("-2.5 to even", QStringLiteral("-2.5"), -2);
    good("-3.5 to even", QStringLiteral("-3.5"), -4);
    good("-2.6", QStringLiteral("-2.6"), -3);
    good("int32 max", QStringLiteral("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, even with a minus in front.
    good("int32 min", QStringLiteral("-2147483648"), -2147483647 - 1);
    good("2147483646.5 to even", QStringLiteral("2147483646.5"), 2147483646);
    good("2147483647.4", QStringLiteral("2147483647.4"), 2147483647);
    // The range applies after rounding: this text lies below the minimum, but its even neighbour
    // -2147483648 fits. With .6 it would round to -2147483649, which is refused below.
    good("-2147483648.5 to even", QStringLiteral("-2147483648.5"), -2147483647 - 1);
    good("trailing point", QStringLiteral("12."), 12);
    good("leading point", QStringLiteral(".5"), 0);
    good("leading point above a half", QStringLiteral(".6"), 1);

    bad("2147483648", QStringLiteral("2147483648"));
    bad("-2147483649", QStringLiteral("-2147483649"));
    bad("2147483647.5 rounds to 2^31", QStringLiteral("2147483647.5"));
    bad("-2147483648.6", QStringLiteral("-2147483648.6"));
    bad("long digit string", QString(40, QLatin1Char('9')));
    bad("long negative digit string", QStringLiteral("-") + QString(40, QLatin1Char('9')));
    bad("long digit string with fraction", QString(30, QLatin1Char('1')) + QStringLiteral(".5"));
    bad("empty", QString());
    bad("blank", QStringLiteral(" "));
    bad("digits then letters", QStringLiteral("12a"));
    bad("letters", QStringLiteral("abc"));
    bad("exponent", QStringLiteral("1e9"));
    bad("hex prefix", QStringLiteral("0x10"));
    bad("group separator", QStringLiteral("1,000"));
    bad("decimal comma", QStringLiteral("1.000,5"));
    bad("comma only", QStringLiteral("12,5"));
    // QChar::isDigit accepts these characters too, so a check built on it would let them through.
    bad("full-width digits", QStringLiteral("１２３"));
    bad("arabic-indic digits", QStringLiteral("١٢"));
    bad("plus minus", QStringLiteral("+-1"));
    bad("double minus", QStringLiteral("--1"));
    bad("sign after number", QStringLiteral("1-"));
    bad("blank between sign and digits", QStringLiteral("- 1"));
    bad("blank inside", QStringLiteral("1 2"));
    bad("two points", QStringLiteral("1.2.3"));
    bad("point", QStringLiteral("."));
    bad("plus", QStringLiteral("+"));
    bad("minus", QStringLiteral("-"));
    bad("sign and point", QStringLiteral("-."));
    // Spaces around a number are accepted but tabs are not, so QString::trimmed, which strips
    // both, would be too generous.
    bad("leading tab", QStringLiteral("\t12"));
    bad("trailing tab", QStringLiteral("12\t"));
    bad("NUL inside", QStringLiteral("1") + QChar(0) + QStringLiteral("2"));
    // QString keeps the NUL as a character; read as a C string, the text would end early and pass
    // as 12.
    bad("trailing NUL", QStringLiteral("12") + QChar(0));
    bad("newline", QStringLiteral("12\n"));
    bad("carriage return", QStringLiteral("\r12"));
    // The literal is split because a hex escape takes every hex digit that follows, so an
    // adjoining 2 would become part of it.
    bad("control character inside", QStringLiteral("1\x01"
                                                   "2"));
    bad("DEL", QStringLiteral("12\x7f"));
    bad("unicode minus", QStringLiteral("−7"));
}

void TestNumberText::convert()
{
    QFETCH(QString, text);
    verifyResult(textToInt32(text));
}

void TestNumberText::wholeNumber_data()
{
    addColumns();

    struct Case {
        const char *name;
        const char *text;
        std::optional<int> value; // nothing: refused
    };
    const Case cases[] = {
        {"digits", "3", 3},
        {"blanks around", "  25 ", 25},
        {"plus sign", "+7", 7},
        {"minus sign", "-7", -7},
        {"leading zeros", "003", 3},
        {"zero fraction", "3.0", 3},
        {"long zero fraction", "3.000000", 3},
        {"trailing point", "3.", 3},
        {"zero as fraction only", ".0", 0},
        {"int32 max", "2147483647.0", 2147483647},
        {"int32 min", "-2147483648", -2147483647 - 1},
        {"a half", "3.5", {}},
        {"below a half", "3.1", {}},
        {"above a half", "2.6", {}},
        {"a late digit", "3.0000001", {}},
        {"fraction only", ".5", {}},
        {"negative fraction", "-2.5", {}},
        {"above int32", "2147483648", {}},
        {"below int32", "-2147483649", {}},
        {"empty", "", {}},
        {"blank", " ", {}},
        {"blank inside", "1 2", {}},
        {"letters", "3a", {}},
        {"tab", "\t3", {}},
        {"decimal comma", "3,0", {}},
    };
    // The test is for presence, not for nonzero, so ".0" with the value 0 still counts as
    // accepted.
    for (const Case &c : cases) {
        if (c.value)
            good(c.name, QString::fromLatin1(c.text), *c.value);
        else
            bad(c.name, QString::fromLatin1(c.text));
    }
}

void TestNumberText::wholeNumber()
{
    QFETCH(QString, text);
    // The cross-check below is limited to accepted texts, since the two conversions differ on
    // others: "-2.5" is refused here but rounds to -2 in the other table.
    const std::optional<int32_t> got = textToWholeInt32(text);
    verifyResult(got);
    // A whole number reads the same under the rounding rule.
    if (got)
        QCOMPARE(textToInt32(text), got);
}

// No application object is created; these tests handle only strings and need no event loop.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
