/*
 * Cuts SQL text into the tokens SQLite would see, one token per call and with no state kept
 * between calls. next() looks at the first unit to pick the token's family and hands quotes,
 * blobs, numbers and named parameters to a helper that scans to the token's end. They read through
 * Input, which turns the end of the text into a 0 that stops each scan. The length returned is at
 * least 1, so a caller that adds it to its position moves on.
 */
#include "sqltokens.h"

namespace platform::sqltokens {

namespace {

// Both the builder of the message and the test for it use this prefix, so a change of wording
// keeps them in step.
const QString kRefusal = QStringLiteral("Its condition is not one expression: ");

// The character classes of SQLite's tokenizer (tokenize.c, sqlite3CtypeMap), over UTF-16: every unit past ASCII is a
// name character, as its UTF-8 bytes are.
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// sqlite3Isspace: "\v" too, though it starts no token of white space.
bool isSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isSpaceStart(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool isIdChar(char16_t c)
{
    return c >= 0x80 || isLetter(c) || isDigit(c) || c == u'_' || c == u'$';
}

// A unit of the text as it reaches SQLite: half a surrogate pair alone is written as "?" by the UTF-8 conversion.
char16_t unitAt(const char16_t *text, qsizetype size, qsizetype i)
{
    const char16_t c = text[i];
    if (c < 0xD800 || c > 0xDFFF)
        return c;
    // A high half looks forward for its low half, a low half looks back for its high one; a half
    // without its partner counts as "?".
    const bool paired = c < 0xDC00 ? i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF
                                   : i > 0 && text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00;
    return paired ? c : u'?';
}

// The text as SQLite sees it around a token: `after` where the text ends, then the end of the input (0).
class Input
{
public:
    Input(QStringView text, char16_t after) : m_text(text.utf16()), m_size(text.size()), m_after(after) {}
    char16_t operator[](qsizetype i) const
    {
        // Reading past the end is allowed and gives 0, so the scanners can look one or two units
        // ahead without a bounds check. A nonzero `after` is seen exactly once, at the index equal
        // to the size.
        return i < m_size ? unitAt(m_text, m_size, i) : i == m_size ? m_after : u'\0';
    }

private:
    const char16_t *m_text;
    qsizetype m_size;
    char16_t m_after;
};

Token quoted(const Input &z, qsizetype at)
{
    const char16_t delim = z[at];
    qsizetype i = at + 1;
    char16_t c = 0;
    for (; (c = z[i]) != 0; ++i) {
        if (c == delim) {
            // A doubled delimiter is content: both units are stepped over and the scan goes on.
            // 'it''s' is therefore one token of 7 units.
            if (z[i + 1] == delim)
                ++i;
            else
                break;
        }
    }
    if (c == 0)
        return {Kind::Illegal, i - at, true};
    return {delim == u'\'' ? Kind::String : Kind::QuotedName, i + 1 - at};
}

// There is no escape here: the first "]" closes the name.
Token bracketed(const Input &z, qsizetype at)
{
    qsizetype i = at + 1;
    char16_t c = 0;
    while ((c = z[i]) != 0 && c != u']')
        ++i;
    if (c == 0)
        return {Kind::Illegal, i - at, true};
    return {Kind::QuotedName, i + 1 - at};
}

Token blob(const Input &z, qsizetype at)
{
    qsizetype i = at + 2;
    while (isHexDigit(z[i]))
        ++i;
    Kind kind = Kind::Blob;
    // The x and the opening quote add 2 to the count, so its parity is that of the digits. x'abc'
    // stops at i - at = 5, which is odd: the token is illegal, but still runs through the closing
    // quote, 6 units in all.
    if (z[i] != u'\'' || (i - at) % 2 != 0) {
        kind = Kind::Illegal;
        while (z[i] != 0 && z[i] != u'\'')
            ++i;
    }
    if (z[i] == 0)
        return {kind, i - at, true};
    return {kind, i + 1 - at};
}

Token number(const Input &z, qsizetype at)
{
    // At least one hex digit must follow. A bare "0x" falls through to the decimal path, where the
    // x makes it an illegal token of 2 units.
    if (z[at] == u'0' && (z[at + 1] == u'x' || z[at + 1] == u'X') && isHexDigit(z[at + 2])) {
        qsizetype i = at + 3;
        while (isHexDigit(z[i]))
            ++i;
        return {Kind::Number, i - at}; // a name character after it starts a token of its own
    }
    qsizetype i = at;
    while (isDigit(z[i]))
        ++i;
    if (z[i] == u'.') {
        ++i;
        while (isDigit(z[i]))
            ++i;
    }
    // The e belongs to the number only if a digit follows, directly or after a sign. In "1e+" it
    // does not, so the loop below takes the e as a stray name character and the token "1e" is
    // illegal.
    if ((z[i] == u'e' || z[i] == u'E')
        && (isDigit(z[i + 1]) || ((z[i + 1] == u'+' || z[i + 1] == u'-') && isDigit(z[i + 2])))) {
        i += 2;
        while (isDigit(z[i]))
            ++i;
    }
    Kind kind = Kind::Number;
    while (isIdChar(z[i])) {
        kind = Kind::Illegal; // "1abc", "1_000"
        ++i;
    }
    return {kind, i - at};
}

// $ @ # : then name characters, "::" within, and the Tcl form's "(…)" up to the first ")" or white space.
Token variable(const Input &z, qsizetype at)
{
    qsizetype i = at + 1;
    // Counts name characters, not "::" pairs. With none, as in "@" alone, the token is illegal and
    // a "(" does not open a suffix.
    qsizetype n = 0;
    for (char16_t c = 0; (c = z[i]) != 0; ++i) {
        if (isIdChar(c)) {
            ++n;
        } else if (c == u'(' && n > 0) {
            do
                ++i;
            while ((c = z[i]) != 0 && !isSpace(c) && c != u')');
            if (c == u')')
                return {Kind::Variable, i + 1 - at};
            // White space inside the suffix also ends the token as illegal, but only the end of
            // the input marks it open.
            return {Kind::Illegal, i - at, c == 0};
        } else if (c == u':' && z[i + 1] == u':') {
            ++i;
        } else {
            break;
        }
    }
    return {n == 0 ? Kind::Illegal : Kind::Variable, i - at};
}

} // namespace

Token next(QStringView text, qsizetype at, char16_t after)
{
    const Input z(text, after);
    const char16_t c = z[at];
    if (c >= 0x80) {
        // Holds only where a token starts; inside a name the same unit is a name character. Other
        // units past ASCII go on to the name scan at the end.
        if (c == 0xFEFF)
            return {Kind::Space, 1};
    } else if (isSpaceStart(c)) {
        qsizetype i = at + 1;
        while (isSpace(z[i]))
            ++i;
        return {Kind::Space, i - at};
    } else if ((c == u'x' || c == u'X') && z[at + 1] == u'\'') {
        // Must be tested before the letters, or the x would be read as a name and the quote after
        // it as the start of a string.
        return blob(z, at);
    } else if (isDigit(c) || (c == u'.' && isDigit(z[at + 1]))) {
        return number(z, at);
    } else if (!isLetter(c) && c != u'_') {
        switch (c) {
        case u'\'':
        case u'"':
        case u'`':
            return quoted(z, at);
        case u'[':
            return bracketed(z, at);
        case u'$':
        case u'@':
        case u'#':
        case u':':
            return variable(z, at);
        case u'?': {
            qsizetype i = at + 1;
            while (isDigit(z[i]))
                ++i;
            return {Kind::Variable, i - at};
        }
        case u'-':
            if (z[at + 1] == u'-') {
                qsizetype i = at + 2;
                // The line feed is not part of the comment; it starts the next token, of white
                // space.
                while (z[i] != 0 && z[i] != u'\n')
                    ++i;
                return {Kind::Comment, i - at, z[i] == 0};
            }
            if (z[at + 1] == u'>')
                return {Kind::Operator, z[at + 2] == u'>' ? 3 : 2};
            return {Kind::Operator, 1};
        case u'/': {
            if (z[at + 1] != u'*' || z[at + 2] == 0)
                return {Kind::Operator, 1};
            qsizetype i = at + 3;
            char16_t d = z[at + 2];
            while ((d != u'*' || z[i] != u'/') && (d = z[i]) != 0)
                ++i;
            return d != 0 ? Token{Kind::Comment, i + 1 - at} : Token{Kind::Comment, i - at, true};
        }
        case u'(':
            return {Kind::LeftParen, 1};
        case u')':
            return {Kind::RightParen, 1};
        case u';':
            return {Kind::Semicolon, 1};
        case u'|':
            return {Kind::Operator, z[at + 1] == u'|' ? 2 : 1};
        case u'<':
            return {Kind::Operator, z[at + 1] == u'=' || z[at + 1] == u'>' || z[at + 1] == u'<' ? 2 : 1};
        case u'>':
            return {Kind::Operator, z[at + 1] == u'=' || z[at + 1] == u'>' ? 2 : 1};
        case u'=':
            return {Kind::Operator, z[at + 1] == u'=' ? 2 : 1};
        case u'!':
            return z[at + 1] == u'=' ? Token{Kind::Operator, 2} : Token{Kind::Illegal, 1};
        case u',':
        case u'.':
        case u'+':
        case u'*':
        case u'%':
        case u'&':
        case u'~':
            return {Kind::Operator, 1};
        default:
            return {Kind::Illegal, 1};
        }
    }
    // A name: a letter, "_" or a unit past ASCII, then name characters ("$" and digits too).
    qsizetype i = at + 1;
    while (isIdChar(z[i]))
        ++i;
    return {Kind::Name, i - at};
}

bool isParameterLike(QStringView text, qsizetype at)
{
    // Looks at the first unit alone, so it holds for tokens that next() calls illegal too. `at`
    // must be below the text's size.
    const char16_t c = unitAt(text.utf16(), text.size(), at);
    return c == u'?' || c == u':' || c == u'@' || c == u'#' || c == u'$';
}

bool isWord(QStringView token, QLatin1StringView word)
{
    if (token.size() != word.size())
        return false;
    for (qsizetype i = 0; i < token.size(); ++i) {
        char16_t c = token.at(i).unicode();
        // Both sides are folded by hand, so `word` may be given in either case and no letter past
        // ASCII ever matches an ASCII one.
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        char16_t w = char16_t(uchar(word.at(i).toLatin1()));
        if (w >= u'a' && w <= u'z')
            w = char16_t(w - (u'a' - u'A'));
        if (c != w)
            return false;
    }
    return true;
}

QString notOneExpressionMessage(const QString &why)
{
    return kRefusal + why + QLatin1Char('.');
}

bool isNotOneExpressionMessage(const QString &message)
{
    return message.startsWith(kRefusal);
}

} // namespace platform::sqltokens
