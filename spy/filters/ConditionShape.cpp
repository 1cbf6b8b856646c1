#include "ConditionShape.h"

namespace spyfilters {

namespace {

const QString kRefusal = QStringLiteral("Its condition is not one expression: ");

// A character of a word as SQLite's tokenizer reads one: ASCII letters, digits, "_", "$" and all of non-ASCII.
bool isWordChar(char16_t c)
{
    return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
           || c == u'$';
}

bool isCompoundWord(QStringView word)
{
    return word.compare(u"UNION", Qt::CaseInsensitive) == 0 || word.compare(u"INTERSECT", Qt::CaseInsensitive) == 0
           || word.compare(u"EXCEPT", Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> whyNotOneExpression(const QString &text)
{
    // SQLite reads a statement up to its first NUL, wherever it stands.
    if (text.contains(QChar(u'\0')))
        return QStringLiteral("it holds a NUL character, which ends the statement");
    // Every step moves past a whole token or comment and never back: the scan is linear in the text.
    const qsizetype n = text.size();
    qsizetype depth = 0; // parentheses of its own that are open
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // A literal or quoted name: a doubled closing quote stands for itself ("[" has no such escape).
            const char16_t close = c == u'[' ? u']' : c;
            qsizetype j = i + 1;
            for (;;) {
                j = text.indexOf(QChar(close), j);
                if (j < 0)
                    return QStringLiteral("it leaves a quote (%1) open").arg(QChar(c));
                if (close != u']' && j + 1 < n && text.at(j + 1).unicode() == close) {
                    j += 2;
                    continue;
                }
                break;
            }
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && text.at(i + 1).unicode() == u'-') {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i + 2);
            if (end < 0)
                return QStringLiteral("its \u201C--\u201D comment runs to the end and comments out the rest of the statement");
            i = end + 1;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1).unicode() == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return QStringLiteral("its \u201C/*\u201D comment is never closed and comments out the rest of the statement");
            i = end + 2;
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            if (depth == 0)
                return QStringLiteral("it closes a parenthesis it did not open");
            --depth;
            ++i;
        } else if (c == u';') {
            return QStringLiteral("it ends the statement with \u201C;\u201D");
        } else if (isWordChar(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(text.at(j).unicode()))
                ++j;
            const QStringView word = QStringView(text).mid(i, j - i);
            // Inside a parenthesis of its own a compound is a subquery's; outside, it adds rows to the statement.
            if (depth == 0 && isCompoundWord(word))
                return QStringLiteral("it adds a compound arm (%1) to the statement").arg(word.toString().toUpper());
            i = j;
        } else {
            ++i;
        }
    }
    if (depth > 0)
        return QStringLiteral("it opens a parenthesis it does not close");
    return std::nullopt;
}

QString notOneExpressionMessage(const QString &why)
{
    return kRefusal + why + QLatin1Char('.');
}

bool isNotOneExpressionMessage(const QString &message)
{
    return message.startsWith(kRefusal);
}

} // namespace spyfilters
