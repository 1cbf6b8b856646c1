#pragma once

#include <QString>
#include <QStringView>

// SQL's tokens as the SQLite this build links (3.40) reads them, over the UTF-16 text the application holds, which
// reaches SQLite as UTF-8: the one reader of SQL that a file brings (a stored condition), so that no check reads it
// by rules of its own. Each code unit past ASCII is bytes of 0x80 and above to SQLite, which are name characters,
// save U+FEFF (the bytes EF BB BF) where a token starts, which is white space, and half a surrogate pair alone, which
// Qt's conversion writes as "?", a parameter. A NUL ends the input, as it does
// SQLite's; the text's end is followed by `after` (0: nothing, else the character the statement has there), so a
// token read up to the end is read as SQLite reads it inside the statement.
namespace platform::sqltokens {

enum class Kind : quint8 {
    Space,      // " \t\n\f\r" (a run may hold "\v", which cannot start one), U+FEFF
    Comment,    // "--" up to the line end, "/* … */" (up to the input's end when never closed)
    String,     // '…', '' inside
    Blob,       // x'…', an even number of hex digits
    Number,     // 12, 1.5, .5, 1e5, 0x1F
    Name,       // a word: a keyword or a name
    QuotedName, // "…", `…` (the quote doubled inside), […]
    Variable,   // a parameter: ?, ?NNN, :name, @name, #name, $name (with "::" and a "(…)" suffix)
    LeftParen,
    RightParen,
    Semicolon,
    Operator, // every other punctuation: , . + - * / % & | ~ < > = == != <> <= >= << >> || -> ->>
    Illegal,  // what SQLite refuses as an unrecognized token (a quote never closed among them)
};

struct Token
{
    Kind kind = Kind::Illegal;
    qsizetype length = 0; // code units; past the text's end when it takes in `after`
    bool open = false;    // a literal, quoted name, comment or parameter's "(…)" the input ends inside
};

// The token at `at` (below the text's size, not at a NUL).
Token next(QStringView text, qsizetype at, char16_t after = 0);

// Whether a token is a parameter in SQLite's eyes or would be one but for its spelling (a "@" alone, a "(…)" never
// closed): it begins with ? : @ # or $ (or half a surrogate pair, a "?" to SQLite).
bool isParameterLike(QStringView text, qsizetype at);

// The words of SQLite that a token of Kind::Name may be, compared as SQLite does (ASCII letters, case aside).
bool isWord(QStringView token, QLatin1StringView word);

// The sentence a stored condition that is not one expression is refused by, whoever finds it (the application's
// check, the query process's own reading): "Its condition is not one expression: <why>.", with SQLITE_ERROR.
QString notOneExpressionMessage(const QString &why);
bool isNotOneExpressionMessage(const QString &message);

} // namespace platform::sqltokens
