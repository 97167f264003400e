#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Converts an operator's text to a signed 32-bit whole number: plain decimal
// digits with an optional sign and an optional fractional part, spaces around
// it ignored. A fraction is rounded to the nearest whole number, a half to the
// even neighbour (2.5 -> 2, 3.5 -> 4). Returns nothing for empty text, for
// anything else (exponents, hex prefixes, group separators, decimal commas,
// non-ASCII digits, control characters) and for values outside int32.
std::optional<int32_t> textToInt32(const QString &text);

// The same rule for a text that must name a whole number as written: a
// fraction other than zero ("3.5") returns nothing instead of being rounded;
// "3.0" and "3." are 3.
std::optional<int32_t> textToWholeInt32(const QString &text);
