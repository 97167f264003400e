/*
 * Builds texts from parts and turns them into a string only when asked, in the program's language
 * or in English. Arguments are phrases themselves, kept unrendered beside the part they fill,
 * which is what lets one Phrase give both versions. translated and english both end in render,
 * which appends the parts in order and calls itself for their arguments.
 */
#include "phrase.h"

#include <QCoreApplication>

#include <algorithm>

Phrase::Phrase(const char *source)
{
    // A part with a null source is read as plain text, so a null or empty source adds no part at
    // all.
    if (source && *source)
        m_parts.push_back({source, {}, {}});
}

Phrase Phrase::plain(const QString &text)
{
    Phrase p;
    if (!text.isEmpty())
        p.m_parts.push_back({nullptr, text, {}});
    return p;
}

Phrase Phrase::arg(const Phrase &a) const
{
    Phrase p = *this;
    if (p.m_parts.empty())
        p.m_parts.push_back({nullptr, {}, {}}); // nothing to fill: the argument is dropped
    // Only the last part takes arguments: after a + b they go to b, so a must be filled before
    // joining.
    p.m_parts.back().args.push_back(a);
    return p;
}

Phrase Phrase::operator+(const Phrase &other) const
{
    Phrase p = *this;
    p += other;
    return p;
}

Phrase &Phrase::operator+=(const Phrase &other)
{
    m_parts.insert(m_parts.end(), other.m_parts.begin(), other.m_parts.end());
    return *this;
}

bool Phrase::isEmpty() const
{
    // Judged by the rendered text: a phrase can have a part and still be empty, as after arg() on
    // an empty one.
    return english().isEmpty();
}

QString Phrase::translated() const
{
    return render(true);
}

QString Phrase::english() const
{
    return render(false);
}

QString Phrase::render(bool translate) const
{
    QString out;
    for (const Part &part : m_parts) {
        if (!part.source) {
            out += part.plain;
            continue;
        }
        const QString text = translate ? QCoreApplication::translate(kContext, part.source)
                                       : QString::fromUtf8(part.source);
        // One pass, as QString::arg with many arguments: an argument's own
        // "%1" is never filled in turn. %1 to %99, the lowest first.
        std::vector<QString> args;
        for (const Phrase &a : part.args)
            args.push_back(a.render(translate));
        // Collected from the text after translation, which may order or repeat its placeholders
        // differently from the source.
        std::vector<int> numbers;
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != QLatin1Char('%') || !text[i + 1].isDigit())
                continue;
            int n = text[i + 1].digitValue();
            if (i + 2 < text.size() && text[i + 2].isDigit())
                n = n * 10 + text[i + 2].digitValue();
            numbers.push_back(n);
        }
        std::sort(numbers.begin(), numbers.end());
        // Arguments go by rank, not by number, so a repeated number must count once: "%2 %5 %2"
        // leaves 2 and 5, and the first argument fills both %2.
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        qsizetype i = 0;
        while (i < text.size()) {
            if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1].isDigit()) {
                int n = text[i + 1].digitValue();
                qsizetype length = 2;
                if (i + 2 < text.size() && text[i + 2].isDigit()) {
                    n = n * 10 + text[i + 2].digitValue();
                    length = 3;
                }
                const auto rank =
                    std::lower_bound(numbers.begin(), numbers.end(), n) - numbers.begin();
                // A placeholder whose argument is not there yet stays in the text as written;
                // arguments beyond the last placeholder are ignored.
                if (std::size_t(rank) < args.size()) {
                    out += args[rank];
                    i += length;
                    continue;
                }
            }
            out += text[i];
            ++i;
        }
    }
    return out;
}
