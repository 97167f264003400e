/*
 * Turns a pair of list indexes into line settings, as text for the port or for people, and lists
 * the pairs to scan.
 */
#include "line_choice.h"

#include "register_map.h"

namespace {
// Both tables are indexed by parityIndex and must keep the order and length of
// listEntries(Field::Parity), whose size bounds scanOrder(): index 2 gives e and even parity.
const char *const kParityLetters = "noe";
const char *const kParityWords[] = {QT_TRANSLATE_NOOP("encoder-cli", "no parity"),
                                    QT_TRANSLATE_NOOP("encoder-cli", "odd parity"),
                                    QT_TRANSLATE_NOOP("encoder-cli", "even parity")};
} // namespace

int LineChoice::baud() const
{
    return baudOfEntry(baudIndex);
}

char LineChoice::parityLetter() const
{
    return kParityLetters[parityIndex];
}

QString LineChoice::settingsText() const
{
    return QStringLiteral("%1,%2,8,1").arg(baud()).arg(QLatin1Char(parityLetter()));
}

Phrase LineChoice::describe() const
{
    return Phrase(QT_TRANSLATE_NOOP("encoder-cli", "%1 baud, %2"))
        .arg(baud())
        .arg(Phrase(kParityWords[parityIndex]));
}

std::vector<LineChoice> scanOrder()
{
    std::vector<LineChoice> order;
    const int bauds = static_cast<int>(listEntries(Field::Baud).size());
    const int parities = static_cast<int>(listEntries(Field::Parity).size());
    // The index is signed because the loop ends when b reaches -1.
    for (int b = bauds - 1; b >= 0; --b)
        for (int p = 0; p < parities; ++p)
            order.push_back({b, p});
    return order;
}
