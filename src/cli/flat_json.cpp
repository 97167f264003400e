/*
 * Reads one flat JSON object by hand and writes JSON string literals. parseFlatJsonObject checks
 * the encoding and hands the decoded text to a Reader, whose object method walks it once from left
 * to right with the shared position m_pos. The helpers that can refuse return false and leave the
 * reason in m_error; object then has fail add the line and column, taken from where m_pos stands.
 * A refusal at any point drops the members read so far.
 */
#include "flat_json.h"

#include <QSet>
#include <QStringDecoder>

namespace {
class Reader {
public:
    explicit Reader(const QString &text) : m_text(text) {}

    JsonObject object()
    {
        JsonObject out;
        skipBlanks();
        if (!take('{'))
            return fail(out, atEnd()
                                 ? QStringLiteral("the file is empty; a JSON object was expected")
                                 : QStringLiteral("a JSON object must start with {"));
        QSet<QString> seen;
        skipBlanks();
        // The empty object {} is accepted here only. After a comma the loop insists on a key, so
        // {"a":1,} is refused at its closing brace.
        if (!take('}')) {
            for (;;) {
                skipBlanks();
                JsonMember m;
                if (peek() != '"')
                    return fail(out, QStringLiteral("a key in double quotes was expected"));
                if (!string(m.key))
                    return fail(out, m_error);
                if (seen.contains(m.key))
                    return fail(out, QStringLiteral("the key \"%1\" appears twice").arg(m.key));
                seen.insert(m.key);
                skipBlanks();
                if (!take(':'))
                    return fail(out,
                                QStringLiteral("a colon was expected after \"%1\"").arg(m.key));
                skipBlanks();
                if (!value(m))
                    return fail(out, m_error);
                out.members << m;
                skipBlanks();
                if (take(','))
                    continue;
                if (take('}'))
                    break;
                return fail(out, QStringLiteral("a comma or } was expected"));
            }
        }
        skipBlanks();
        if (!atEnd())
            return fail(out, QStringLiteral("nothing may follow the object"));
        out.ok = true;
        return out;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // At the end this gives a null character, which matches nothing the callers look for, so take
    // and the digit tests need no end check of their own.
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    bool take(char c)
    {
        if (peek() != QLatin1Char(c))
            return false;
        ++m_pos;
        return true;
    }
    void skipBlanks()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    JsonObject &fail(JsonObject &out, const QString &why)
    {
        int line = 1, column = 1;
        for (qsizetype i = 0; i < m_pos && i < m_text.size(); ++i) {
            if (m_text.at(i) == '\n')
                ++line, column = 1;
            else
                ++column;
        }
        out.ok = false;
        out.members.clear();
        out.error = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(why);
        return out;
    }

    bool error(const QString &why)
    {
        m_error = why;
        return false;
    }

    bool value(JsonMember &m)
    {
        const QChar c = peek();
        if (c == '"') {
            m.type = JsonMember::Type::String;
            return string(m.text);
        }
        if (c == '{' || c == '[')
            return error(QStringLiteral("the value of \"%1\" must be a text or a number, "
                                        "not an object or a list")
                             .arg(m.key));
        if (c == '-' || (c >= '0' && c <= '9')) {
            m.type = JsonMember::Type::Number;
            return number(m.text);
        }
        for (const char *word : {"true", "false", "null"}) {
            const QLatin1String w(word);
            // Only the front is compared: nullx passes as null here, and object then refuses the x
            // where a comma or } belongs.
            if (m_text.mid(m_pos, w.size()) == w) {
                m_pos += w.size();
                m.type =
                    w == QLatin1String("null") ? JsonMember::Type::Null : JsonMember::Type::Bool;
                m.text = w;
                return true;
            }
        }
        return error(atEnd() ? QStringLiteral("the file ends where a value was expected")
                             : QStringLiteral("a value was expected (a text in double quotes "
                                              "or a number)"));
    }

    bool digits()
    {
        const qsizetype start = m_pos;
        while (peek() >= '0' && peek() <= '9')
            ++m_pos;
        return m_pos > start;
    }

    // The JSON number grammar, kept as written.
    bool number(QString &text)
    {
        const qsizetype start = m_pos;
        take('-');
        // After a leading 0 only a point, an exponent or the end of the number may come: 0.5
        // passes, 0100 is refused at its 1.
        if (take('0')) {
            if (peek() >= '0' && peek() <= '9')
                return error(QStringLiteral("a number may not start with 0"));
        } else if (!digits()) {
            return error(QStringLiteral("a digit was expected"));
        }
        if (take('.') && !digits())
            return error(QStringLiteral("a digit was expected after the decimal point"));
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return error(QStringLiteral("a digit was expected in the exponent"));
        }
        text = m_text.mid(start, m_pos - start);
        return true;
    }

    bool hex4(char16_t &unit)
    {
        bool ok = false;
        unit = char16_t(m_text.mid(m_pos, 4).toUShort(&ok, 16));
        // The length is checked as well, because 41 at the end of the text converts but is not
        // four digits.
        if (!ok || m_text.mid(m_pos, 4).size() != 4)
            return error(QStringLiteral("\\u must be followed by four hex digits"));
        m_pos += 4;
        return true;
    }

    // Must be called with m_pos on the opening quote, which is skipped unread; on success m_pos
    // stands after the closing one.
    bool string(QString &out)
    {
        out.clear();
        ++m_pos; // the opening quote
        for (;;) {
            if (atEnd())
                return error(QStringLiteral("a text is not closed with \""));
            const QChar c = m_text.at(m_pos++);
            if (c == '"')
                return true;
            if (c.unicode() < 0x20)
                return error(QStringLiteral("a control character must be escaped in a text"));
            if (c != '\\') {
                out += c;
                continue;
            }
            const QChar e = peek();
            ++m_pos;
            // The one-letter escapes and what they stand for.
            static const QString simple = QStringLiteral("\"\"\\\\//b\bf\fn\nr\rt\t");
            // The string holds pairs, escape letter then meaning, so only an even index is an
            // escape: n is found at 10 and gives the line break at 11, while a raw line break is
            // found at 11 and refused.
            const qsizetype at = simple.indexOf(e);
            if (e == QLatin1Char('u')) {
                char16_t unit = 0;
                if (!hex4(unit))
                    return false;
                // A character beyond U+FFFF comes as two escapes; each adds its half, and the two
                // make up the pair in the UTF-16 string.
                out += QChar(unit);
            } else if (at >= 0 && at % 2 == 0) {
                out += simple.at(at + 1);
            } else {
                return error(QStringLiteral("unknown escape \\%1 in a text").arg(e));
            }
        }
    }

    const QString m_text;
    qsizetype m_pos = 0;
    QString m_error;
};
} // namespace

JsonObject parseFlatJsonObject(const QByteArray &utf8)
{
    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Bad bytes decode to replacement characters rather than stopping the decoder, so this flag
    // has to be asked before the text is used.
    if (decoder.hasError()) {
        JsonObject out;
        out.error = QStringLiteral("the file is not valid UTF-8");
        return out;
    }
    return Reader(text).object();
}

QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == '"' || c == '\\')
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}
