/*
 * Turns text into an int32 in two steps: parse() reduces it to a sign, a capped whole part and a
 * summary of the fraction, then the caller rounds or rejects the fraction and toInt32() applies
 * sign and range. No floating point is involved, so halves are recognised exactly.
 */
#include "number_text.h"

#include <limits>

namespace {
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Magnitude capped just above the int32 range, so long inputs cannot overflow.
constexpr int64_t kCap = int64_t(std::numeric_limits<int32_t>::max()) + 2;

struct Parsed {
    bool negative = false;
    int64_t whole = 0; // the digits before the point, capped at kCap
    int fraction = 0;  // 0: below a half, 1: exactly a half, 2: above a half
    bool exact = true; // every fraction digit is 0
};

std::optional<Parsed> parse(const QString &text)
{
    int begin = 0;
    int end = static_cast<int>(text.size());
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;

    Parsed p;
    int i = begin;
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        p.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }

    int digits = 0;
    // The cap is 2147483649, one past the magnitude of the lowest int32, so a capped number fails
    // the range check with either sign.
    for (; i < end && isDigit(text.at(i)); ++i, ++digits)
        p.whole = std::min(kCap, p.whole * 10 + (text.at(i).unicode() - '0'));

    int fractionDigits = 0;
    if (i < end && text.at(i) == QLatin1Char('.')) {
        ++i;
        for (; i < end && isDigit(text.at(i)); ++i, ++fractionDigits) {
            const int d = text.at(i).unicode() - '0';
            p.exact = p.exact && d == 0;
            // The first digit settles it unless it is 5: 2.50 stays a half, 2.501 becomes more
            // than a half.
            if (fractionDigits == 0)
                p.fraction = d > 5 ? 2 : d == 5 ? 1 : 0;
            else if (p.fraction == 1 && d != 0)
                p.fraction = 2;
        }
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "+" do not.
    if (i != end || digits + fractionDigits == 0)
        return std::nullopt;
    return p;
}

std::optional<int32_t> toInt32(const Parsed &p, int64_t whole)
{
    const int64_t value = p.negative ? -whole : whole;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}
} // namespace

std::optional<int32_t> textToInt32(const QString &text)
{
    const auto p = parse(text);
    if (!p)
        return std::nullopt;
    int64_t whole = p->whole;
    // Rounding works on the magnitude, so -3.5 gives -4; 2147483647.5 goes up to 2147483648 and is
    // then rejected.
    if (p->fraction == 2 || (p->fraction == 1 && whole % 2 == 1))
        whole = std::min(kCap, whole + 1);
    return toInt32(*p, whole);
}

std::optional<int32_t> textToWholeInt32(const QString &text)
{
    const auto p = parse(text);
    if (!p || !p->exact)
        return std::nullopt;
    return toInt32(*p, p->whole);
}
