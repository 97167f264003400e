/*
 * Parses operator text as a decimal number and rounds it to a 32-bit integer, with exact halves
 * going to the even neighbour. It works on digits alone, without floating point, and yields
 * nothing for malformed or out-of-range text.
 */
#include "number_text.h"

#include <limits>

namespace {
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

std::optional<int32_t> textToInt32(const QString &text)
{
    int begin = 0;
    int end = static_cast<int>(text.size());
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;

    int i = begin;
    bool negative = false;
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }

    // Magnitude capped just above the int32 range, so long inputs cannot overflow.
    constexpr int64_t kCap = int64_t(std::numeric_limits<int32_t>::max()) + 2;
    int64_t whole = 0;
    int digits = 0;
    // The cap is 2147483649, one more than the magnitude of the smallest int32, so a capped number
    // fails the range check with either sign.
    for (; i < end && isDigit(text.at(i)); ++i, ++digits)
        whole = std::min(kCap, whole * 10 + (text.at(i).unicode() - '0'));

    // 0: below a half, 1: exactly a half, 2: above a half.
    int fraction = 0;
    int fractionDigits = 0;
    if (i < end && text.at(i) == QLatin1Char('.')) {
        ++i;
        for (; i < end && isDigit(text.at(i)); ++i, ++fractionDigits) {
            const int d = text.at(i).unicode() - '0';
            // The first decimal digit decides, except that a 5 counts as exactly half only while
            // zeros follow: .50 is a half, .501 is above it.
            if (fractionDigits == 0)
                fraction = d > 5 ? 2 : d == 5 ? 1 : 0;
            else if (fraction == 1 && d != 0)
                fraction = 2;
        }
    }
    // Rejects trailing characters and text without a digit, such as "" or "-."; "5." and ".5" both
    // pass.
    if (i != end || digits + fractionDigits == 0)
        return std::nullopt;

    // So 2.5 gives 2, 3.5 gives 4 and 2.51 gives 3. The sign is applied afterwards, so -3.5 gives
    // -4.
    if (fraction == 2 || (fraction == 1 && whole % 2 == 1))
        whole = std::min(kCap, whole + 1);
    const int64_t value = negative ? -whole : whole;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}
