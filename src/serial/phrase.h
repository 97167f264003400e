#pragma once

#include <QString>

#include <type_traits>
#include <vector>

// A text for people that can be said both ways: in the language the program
// speaks (translated()) and in English as it is written (english()), which is
// what JSON, the station's log and the record of changes hold in every
// language. Its parts and arguments keep both ways down to the system's own
// words, which are the same in each.
class Phrase {
public:
    // The context of every text written in English: the CLI's and those of
    // the layers below it.
    static constexpr const char *kContext = "encoder-cli";

    Phrase() = default;
    // `source` is marked QT_TRANSLATE_NOOP("encoder-cli", ...) where it is
    // written, so that lupdate finds it; arg() fills its %1, %2, ...
    explicit Phrase(const char *source);
    // The same in every language: a port's name, a number, what the system said.
    static Phrase plain(const QString &text);

    // Fills the lowest-numbered placeholder not filled yet of the last part.
    Phrase arg(const Phrase &a) const;
    Phrase arg(const QString &a) const { return arg(plain(a)); }
    template <typename N, std::enable_if_t<std::is_integral_v<N>, int> = 0> Phrase arg(N n) const
    {
        return arg(plain(QString::number(n)));
    }

    // This one and `other` after it.
    Phrase operator+(const Phrase &other) const;
    Phrase &operator+=(const Phrase &other);

    bool isEmpty() const;
    QString translated() const;
    QString english() const;

private:
    struct Part {
        const char *source = nullptr; // translated; else `plain`
        QString plain;
        std::vector<Phrase> args;
    };
    QString render(bool translate) const;
    std::vector<Part> m_parts;
};
