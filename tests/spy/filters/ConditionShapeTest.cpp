#include <spy/filters/ConditionShape.h>

#include <tests/support/SQLiteOneExpression.h>

#include <gtest/gtest.h>

namespace {

struct ShapeCase
{
    QString condition;
    const char *refusal; // a part of the reason; nullptr: one expression
    bool breaksOut = false; // SQLite, given it, would run more than one expression
};

TEST(ConditionShapeTest, TellsOneExpressionFromTextThatChangesTheStatement)
{
    const ShapeCase cases[] = {
        // One expression, however its literals, names and comments are spelled.
        {QStringLiteral("pageRank  > 6"), nullptr},
        {QStringLiteral("title = ') UNION ALL SELECT 1 -- ;' OR url LIKE '%(%'"), nullptr},
        {QStringLiteral("title = 'it''s ) here' AND url != ''''"), nullptr},
        {QStringLiteral("\"odd ) name\" = 1 OR [a ) b] = 2 OR `c``) d` = 3 OR \"e\"\")\" = 4"), nullptr},
        {QStringLiteral("urlid IN (SELECT urlid FROM urls WHERE pageRank > 2 UNION ALL SELECT 1)"), nullptr},
        {QStringLiteral("EXISTS (SELECT 1 EXCEPT SELECT 2) AND urlid NOT IN (SELECT 3 INTERSECT SELECT 4)"), nullptr},
        {QStringLiteral("pageRank > 1 -- a note\n AND pageRank < 9"), nullptr},
        {QStringLiteral("pageRank > 1 /* ) ; -- ' */ AND pageRank < 9 /**/"), nullptr},
        {QStringLiteral("unionized = 1 OR title_except = 'x' OR x$union = 2 OR \"UNION\" = 3"), nullptr},
        {QStringLiteral("((pageRank)) > (1)"), nullptr},
        {QString(), nullptr},
        // Text that would close the statement's parenthesis, add rows, end it or cut it off.
        {QStringLiteral("0) UNION ALL SELECT printf('%.*c',16000000,'x') FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                        "SELECT x+1 FROM c LIMIT 40) SELECT x FROM c) WHERE (1"),
         "closes a parenthesis it did not open", true},
        {QStringLiteral("(1))OR((1"), "closes a parenthesis it did not open"},
        {QStringLiteral("1 UNION SELECT urlid FROM urls"), "compound arm (UNION)"},
        {QStringLiteral("1 intersect SELECT 1"), "compound arm (INTERSECT)"},
        {QStringLiteral("(1) Except (SELECT 1)"), "compound arm (EXCEPT)"},
        {QStringLiteral("1; DELETE FROM urls"), "ends the statement"},
        {QStringLiteral("1 OR title = 'x' ;"), "ends the statement"},
        {QStringLiteral("1") + QChar(u'\0') + QStringLiteral(") UNION SELECT 2"), "NUL"},
        {QStringLiteral("1 -- the rest goes"), "comment runs to the end"},
        {QStringLiteral("1 --"), "comment runs to the end"},
        {QStringLiteral("1 /* the rest goes"), "comment is never closed"},
        {QStringLiteral("1 /*/ still open"), "comment is never closed"},
        {QStringLiteral("title = 'open"), "quote (') open"},
        {QStringLiteral("title = 'it''s"), "quote (') open"},
        {QStringLiteral("\"title = 1"), "quote (\") open"},
        {QStringLiteral("[title = 1"), "quote ([) open"},
        {QStringLiteral("`title = 1"), "quote (`) open"},
        {QStringLiteral("(pageRank > 1"), "opens a parenthesis it does not close"},
        // Every parameter, however spelled: the Tcl form reads on to the first ")" or white space, hiding what
        // any other reading takes for a comment; a "?" takes a value of the statement's.
        {QStringLiteral("@a(/*)) UNION ALL SELECT urlid FROM urls WHERE (1 --*/)\n"), "parameter (@a(/*))", true},
        {QStringLiteral("$a(/*)) UNION ALL SELECT urlid FROM urls WHERE (1 --*/)\n"), "parameter ($a(/*))", true},
        {QStringLiteral(":a(/*)) UNION ALL SELECT urlid FROM urls WHERE (1 --*/)\n"), "parameter (:a(/*))", true},
        {QStringLiteral("#a(/*)) UNION ALL SELECT urlid FROM urls WHERE (1 --*/)\n"), "parameter (#a(/*))", true},
        {QStringLiteral("pageRank >= 0 AND (? IS NULL OR 1)"), "parameter (?)", true},
        {QStringLiteral("?12 = 1"), "parameter (?12)", true},
        {QStringLiteral(":name IS NULL"), "parameter (:name)", true},
        {QStringLiteral("$a::b::c IS NULL"), "parameter ($a::b::c)", true},
        {QStringLiteral("pageRank = 1 OR @x(y"), "parameter (@x(y)"}, // it would take in the statement's ")"
        {QStringLiteral("@ = 1"), "parameter (@)"},
        // Tokens as SQLite 3.40 reads them.
        {QStringLiteral("title = '@a(' OR \"@a(\" = 1 OR [$x] = 1 OR `?` = 1 /* ?1 :a */ -- @a(\n"), nullptr},
        {QStringLiteral("urlid = x'41' OR pageRank IN (1e5, 1.5e-3, .5, 0x1F, 1.)"), nullptr},
        {QStringLiteral("1 /*"), "comment is never closed"}, // "/*" then the statement's ")"
        {QStringLiteral("title = x'4"), "quote (') open"},
        {QStringLiteral("1 -- a line end of another kind\r"), "comment runs to the end"},
        {QStringLiteral("1 \uFEFFUNION SELECT 2"), "compound arm (UNION)"}, // U+FEFF where a token starts is white space
        {QStringLiteral("1 UNION\uFEFF SELECT 2"), nullptr},                // elsewhere a name's character
        {QStringLiteral("1 UNI\u00D6N SELECT 2 OR INTER\u017FECT = 1"), nullptr}, // keywords are ASCII
        {QStringLiteral("1\v OR 1"), nullptr}, // "\v" starts no white space: SQLite's syntax error
        // Half a surrogate pair reaches SQLite as "?"; a whole pair is a name's.
        {QStringLiteral("pageRank >= 0 AND (") + QChar(0xD800) + QStringLiteral(" IS NULL OR 1)"), "half a character (U+D800)", true},
        {QStringLiteral("pageRank >= 0 AND (") + QChar(0xDC00) + QStringLiteral(" IS NULL OR 1)"), "half a character (U+DC00)", true},
        {QStringLiteral("title = '") + QChar(0xD800) + QStringLiteral("' OR \U0001F600x = 1"), nullptr},
    };
    const testsupport::SQLiteOneExpression sqlite;
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        const std::optional<QString> why = spyfilters::whyNotOneExpression(c.condition);
        // What the check lets through runs as one expression in SQLite itself; the hostile cases would not.
        EXPECT_EQ(sqlite.staysOneExpression(c.condition), !c.breaksOut);
        if (!c.refusal) {
            EXPECT_FALSE(why) << why->toStdString();
            continue;
        }
        ASSERT_TRUE(why);
        EXPECT_TRUE(why->contains(QString::fromUtf8(c.refusal))) << why->toStdString();
    }
}

TEST(ConditionShapeTest, TheRefusalReadsAsASentenceAndIsKnownByItsWords)
{
    const QString message = spyfilters::notOneExpressionMessage(*spyfilters::whyNotOneExpression(QStringLiteral("1)")));
    EXPECT_EQ(message, QStringLiteral("Its condition is not one expression: it closes a parenthesis it did not open."));
    EXPECT_TRUE(spyfilters::isNotOneExpressionMessage(message));
    EXPECT_FALSE(spyfilters::isNotOneExpressionMessage(QStringLiteral("near \")\": syntax error")));
}

// The scan is linear: deep nesting and long runs of quotes, comments and words over megabytes answer at once.
TEST(ConditionShapeTest, LongAndDeepTextsAreScannedInOnePass)
{
    const qsizetype n = 1'000'000;
    EXPECT_FALSE(spyfilters::whyNotOneExpression(QString(n, QLatin1Char('(')) + QString(n, QLatin1Char(')'))));
    EXPECT_FALSE(spyfilters::whyNotOneExpression(QStringLiteral("'") + QString(2 * n, QLatin1Char('\'')) + QStringLiteral("'")));
    EXPECT_FALSE(spyfilters::whyNotOneExpression(QStringLiteral("/**/").repeated(n)));
    EXPECT_FALSE(spyfilters::whyNotOneExpression(QStringLiteral("--\n").repeated(n)));
    EXPECT_TRUE(spyfilters::whyNotOneExpression(QString(n, QLatin1Char('x')) + QStringLiteral(" UNION")));
    EXPECT_TRUE(spyfilters::whyNotOneExpression(QStringLiteral("'") + QStringLiteral("''").repeated(n)));
}

} // namespace
