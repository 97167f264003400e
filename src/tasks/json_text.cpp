/*
 * Reads a flat JSON object into a list of members, and writes JSON values as text.
 * parseFlatJsonObject drops a byte order mark, checks the encoding, then runs nlohmann's event
 * parser over the bytes. The parser reports to FlatObjectReader: key() remembers the name, and the
 * value callback that follows stores it with the value's text. A callback that returns false ends
 * the parse, so the error it set stands. Syntax errors bring their own place; for the handler's
 * refusals it comes from a byte counter that iterators and reader share.
 */
#include "json_text.h"

#include "config_keys.h"

#include <QCoreApplication>

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <iterator>

namespace {
using json = nlohmann::json;

// Reads the input for the parser and counts what it has read, so that a
// refusal of the handler below can say where it stands.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    // The count sits outside the iterator because iterators are copied by value; each copy raises
    // the same counter.
    CountingIterator(const char *p, qsizetype *read) : m_p(p), m_read(read) {}
    reference operator*() const { return *m_p; }
    CountingIterator &operator++()
    {
        ++m_p;
        ++*m_read;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator &o) const { return m_p == o.m_p; }
    bool operator!=(const CountingIterator &o) const { return m_p != o.m_p; }

private:
    const char *m_p;
    qsizetype *m_read;
};

// Handler for nlohmann's parser that accepts one level of object. It keeps a reference to the text
// and a pointer to the count, so both must outlive it.
class FlatObjectReader : public nlohmann::json_sax<json> {
public:
    FlatObjectReader(const QByteArray &text, const qsizetype *read) : m_text(text), m_read(read)
    {
    }

    JsonObject result;

    bool null() override { return value(JsonMember::Type::Null, QStringLiteral("null")); }
    bool boolean(bool b) override
    {
        return value(JsonMember::Type::Bool, b ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // A whole number is written anew from its value. JSON allows no plus sign or leading zeros, so
    // the digits come out the same, except that -0 becomes 0.
    bool number_integer(number_integer_t v) override
    {
        return value(JsonMember::Type::Number, QString::number(v));
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        return value(JsonMember::Type::Number, QString::number(v));
    }
    // raw is kept instead of the parsed double, so 1.50 stays 1.50. nlohmann also sends whole
    // numbers too large for 64 bits here.
    bool number_float(number_float_t, const string_t &raw) override
    {
        return value(JsonMember::Type::Number, QString::fromStdString(raw));
    }
    bool string(string_t &s) override
    {
        return value(JsonMember::Type::String, QString::fromStdString(s));
    }
    bool binary(binary_t &) override
    {
        return refuse(QCoreApplication::translate("encoder-cli", "a value was expected"));
    }
    bool start_object(std::size_t) override
    {
        if (m_depth++ == 0)
            return true;
        return refuse(QCoreApplication::translate(
                          "encoder-cli", "the value of %1 must be a text or a number, not an "
                                         "object or a list")
                          .arg(quoted(m_key)));
    }
    bool key(string_t &k) override
    {
        // Stored before the test so that the refusal can name it. Escapes are already decoded, so
        // two spellings of one key count as a repeat.
        m_key = QString::fromStdString(k);
        if (m_seen.contains(m_key))
            return refuse(QCoreApplication::translate("encoder-cli", "the key %1 appears twice")
                              .arg(quoted(m_key)));
        m_seen.insert(m_key);
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        result.ok = true;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (m_depth == 0)
            return refuse(
                QCoreApplication::translate("encoder-cli", "a JSON object must start with {"));
        return refuse(QCoreApplication::translate(
                          "encoder-cli", "the value of %1 must be a text or a number, not an "
                                         "object or a list")
                          .arg(quoted(m_key)));
    }
    bool end_array() override { return true; }

    bool parse_error(std::size_t, const std::string &token,
                     const nlohmann::detail::exception &ex) override
    {
        const QString what = QString::fromStdString(ex.what());
        static const QRegularExpression place(QStringLiteral("line (\\d+), column (\\d+)"));
        const auto m = place.match(what);
        // Must run before result.ok is cleared below, because problem() reads it.
        const QString why = problem(what, token);
        // nlohmann's number overflow message has no line and column, so the place is worked out
        // from the count instead.
        if (!m.hasMatch())
            return refuse(why);
        result.ok = false;
        result.members.clear();
        result.error = QCoreApplication::translate("encoder-cli", "line %1, column %2: %3")
                           .arg(m.captured(1), m.captured(2), why);
        return false;
    }

private:
    // nlohmann's refusal in this program's words, where it has some.
    QString problem(const QString &what, const std::string &token) const
    {
        const auto has = [&what](const char *text) { return what.contains(QLatin1String(text)); };
        // Depth 0 without ok means that no object was opened yet. After the closing brace the
        // depth is 0 again but ok is true, so text after the object goes on to its own case below.
        if (m_depth == 0 && !result.ok)
            return has("end of input")
                       ? QCoreApplication::translate("encoder-cli",
                                                     "the file is empty; a JSON object was "
                                                     "expected")
                       : QCoreApplication::translate("encoder-cli",
                                                     "a JSON object must start with {");
        if (has("number overflow"))
            return QCoreApplication::translate("encoder-cli", "%1: %2 is far out of range")
                .arg(m_key, quoted(QString::fromStdString(token)));
        // Comes before the tests for bad tokens and for a plain end of input, since its message
        // can hold those words too: a stray x after the brace is also an invalid literal.
        if (has("; expected end of input"))
            return QCoreApplication::translate("encoder-cli", "nothing may follow the object");
        // Errors inside a token are tested before those about the object's structure: the message
        // for an unclosed key also says that an object key was being parsed.
        if (has("missing closing quote"))
            return QCoreApplication::translate("encoder-cli", "a text is not closed with \"");
        if (has("control character"))
            return QCoreApplication::translate("encoder-cli",
                                               "a control character must be escaped in a text");
        if (has("forbidden character after backslash"))
            return QCoreApplication::translate("encoder-cli", "unknown escape \\%1 in a text")
                .arg(QString::fromStdString(token).right(1));
        if (has("4 hex digits"))
            return QCoreApplication::translate("encoder-cli",
                                               "\\u must be followed by four hex digits");
        if (has("ill-formed UTF-8"))
            return QCoreApplication::translate("encoder-cli", "the file is not valid UTF-8");
        if (has("digit after '-'"))
            return QCoreApplication::translate("encoder-cli", "a digit was expected");
        if (has("digit after '.'"))
            return QCoreApplication::translate("encoder-cli",
                                               "a digit was expected after the decimal point");
        if (has("after exponent"))
            return QCoreApplication::translate("encoder-cli",
                                               "a digit was expected in the exponent");
        if (has("parsing object key"))
            return QCoreApplication::translate("encoder-cli",
                                               "a key in double quotes was expected");
        if (has("parsing object separator"))
            return QCoreApplication::translate("encoder-cli", "a colon was expected after %1")
                .arg(quoted(m_key));
        if (has("parsing object -")) {
            // JSON reads 0100 as 0, then 100 where a comma belongs.
            if (m_lastWasZero && !token.empty() && token[0] >= '0' && token[0] <= '9')
                return QCoreApplication::translate("encoder-cli", "a number may not start with 0");
            return QCoreApplication::translate("encoder-cli", "a comma or } was expected");
        }
        if (has("end of input"))
            return QCoreApplication::translate("encoder-cli",
                                               "the file ends where a value was expected");
        if (has("invalid literal"))
            return QCoreApplication::translate(
                "encoder-cli", "a value was expected (a text in double quotes or a number)");
        return shortened(what.mid(what.lastIndexOf(QLatin1String(" - ")) + 3));
    }

    bool value(JsonMember::Type type, const QString &text)
    {
        if (m_depth == 0)
            return refuse(
                QCoreApplication::translate("encoder-cli", "a JSON object must start with {"));
        // For 0100 the parser delivers 0 first, which sets this, and problem() then sees the token
        // 100. It works for -0100 too, where -0 arrives as 0. A 0.0 keeps its text and does not
        // set it.
        m_lastWasZero = type == JsonMember::Type::Number && (text == QLatin1String("0"));
        result.members << JsonMember{m_key, type, text};
        return true;
    }

    // A refusal of the handler, at the place the parser has read to.
    bool refuse(const QString &why)
    {
        const QByteArray before = m_text.left(*m_read);
        const qsizetype lastBreak = before.lastIndexOf('\n');
        const int line = 1 + int(before.count('\n'));
        const int column = 1 + int(QString::fromUtf8(before.mid(lastBreak + 1)).size());
        result.ok = false;
        result.members.clear();
        // The reason goes in last: it may quote a key from the file, and a %1 in that key would be
        // filled by a later arg().
        result.error = QCoreApplication::translate("encoder-cli", "line %1, column %2: %3")
                           .arg(line)
                           .arg(column)
                           .arg(why);
        return false;
    }

    const QByteArray &m_text;
    const qsizetype *m_read;
    int m_depth = 0;
    QString m_key;
    QSet<QString> m_seen;
    bool m_lastWasZero = false;
};
} // namespace

QString jsonText(const nlohmann::ordered_json &value, bool oneLine)
{
    // An indent of -1 puts everything on one line. dump() throws when a string in the value is not
    // valid UTF-8.
    return QString::fromStdString(value.dump(oneLine ? -1 : 2));
}

JsonObject parseFlatJsonObject(const QByteArray &utf8)
{
    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder(bytes));
    // The decoder works only when its result is turned into a QString, so hasError() has a meaning
    // only after the line above. This refusal has no line or column.
    if (decoder.hasError()) {
        JsonObject out;
        out.error = QCoreApplication::translate("encoder-cli", "the file is not valid UTF-8");
        return out;
    }
    qsizetype read = 0;
    FlatObjectReader reader(bytes, &read);
    const CountingIterator first(bytes.constData(), &read);
    const CountingIterator last(bytes.constData() + bytes.size(), &read);
    // sax_parse is strict by default: it demands the end of input after the object, which is how
    // trailing text comes to be refused.
    const bool ok = json::sax_parse(first, last, &reader);
    if (!ok && reader.result.error.isEmpty())
        reader.result.error = QCoreApplication::translate("encoder-cli", "not a JSON object");
    reader.result.ok = ok && reader.result.ok;
    return reader.result;
}
