#include "ConditionShape.h"

#include <platform/sqltokens.h>

namespace spyfilters {

namespace sql = platform::sqltokens;

namespace {

bool isCompoundWord(QStringView word)
{
    return sql::isWord(word, QLatin1StringView("UNION")) || sql::isWord(word, QLatin1StringView("INTERSECT"))
           || sql::isWord(word, QLatin1StringView("EXCEPT"));
}

// A token shown in a sentence: its start, cut so that a long one stays a word.
QString shown(QStringView token)
{
    constexpr qsizetype kShown = 24;
    return token.size() <= kShown ? token.toString() : token.left(kShown).toString() + QChar(0x2026);
}

} // namespace

std::optional<QString> whyNotOneExpression(const QString &text)
{
    // SQLite reads a statement up to its first NUL, wherever it stands.
    if (text.contains(QChar(u'\0')))
        return QStringLiteral("it holds a NUL character, which ends the statement");
    // Token by token as SQLite reads the text where it stands, before the statement's ")": each step moves past a
    // whole token and never back, so the pass is linear in the text.
    const QStringView view(text);
    const qsizetype n = view.size();
    qsizetype depth = 0; // parentheses of its own that are open
    for (qsizetype i = 0; i < n;) {
        const sql::Token token = sql::next(view, i, u')');
        const qsizetype end = i + token.length;
        const QStringView spelled = view.mid(i, qMin(end, n) - i);
        const char16_t first = view.at(i).unicode();
        if (sql::isParameterLike(view, i)) {
            if (QChar::isSurrogate(first))
                return QStringLiteral("it holds half a character (U+%1), which reaches SQLite as a parameter (?)")
                    .arg(QString::number(uint(first), 16).toUpper());
            return QStringLiteral("it holds a parameter (%1), and a stored condition carries no values")
                .arg(shown(spelled));
        }
        if (token.open || end > n) {
            if (first == u'-')
                return QStringLiteral("its \u201C--\u201D comment runs to the end and comments out the rest of the statement");
            if (first == u'/')
                return QStringLiteral("its \u201C/*\u201D comment is never closed and comments out the rest of the statement");
            return QStringLiteral("it leaves a quote (%1) open").arg(QChar(first == u'x' || first == u'X' ? u'\'' : first));
        }
        switch (token.kind) {
        case sql::Kind::LeftParen:
            ++depth;
            break;
        case sql::Kind::RightParen:
            if (depth == 0)
                return QStringLiteral("it closes a parenthesis it did not open");
            --depth;
            break;
        case sql::Kind::Semicolon:
            return QStringLiteral("it ends the statement with \u201C;\u201D");
        case sql::Kind::Name:
            // Inside a parenthesis of its own a compound is a subquery's; outside, it adds rows to the statement.
            if (depth == 0 && isCompoundWord(spelled))
                return QStringLiteral("it adds a compound arm (%1) to the statement").arg(spelled.toString().toUpper());
            break;
        default:
            break; // an unrecognized token is SQLite's syntax error, told as before
        }
        i = end;
    }
    if (depth > 0)
        return QStringLiteral("it opens a parenthesis it does not close");
    return std::nullopt;
}

QString notOneExpressionMessage(const QString &why)
{
    return sql::notOneExpressionMessage(why);
}

bool isNotOneExpressionMessage(const QString &message)
{
    return sql::isNotOneExpressionMessage(message);
}

} // namespace spyfilters
