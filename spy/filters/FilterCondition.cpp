/*
 * Turns filter criteria (column, operator, value) into SQL and reads such SQL back. buildCondition
 * joins the pieces buildFragment writes into the text form; parseCondition splits that text at its
 * joiner and gives each piece to parseFragment. rebuildsToItself runs the round trip and compares
 * the texts, so the spelling in buildFragment and the patterns in parseFragment have to change
 * together, down to the spaces. bindCondition starts from the same rows but writes "?"
 * placeholders and a list of values in matching order.
 */
#include "FilterCondition.h"

#include "FilterTexts.h"

#include <db/records/mSPY.h>
#include <foundation/StringUtils.h>
#include <platform/sqltokens.h>

#include <QRegularExpression>

namespace spyfilters {

namespace {

using FilterTexts::Text;

// The catalogue's own spelling of a column, or "" for a name outside it.
QString catalogueName(const QString &column)
{
    // The name goes to its header and back, so the result is the catalogue's text and not the
    // caller's.
    return mSPY::GetDBHeaderForColumnHeader(mSPY::GetColumnHeaderForDBHeader(column));
}

// A number past 64 bits also counts 0, since toLongLong returns 0 when it fails. bindCondition
// trims and converts its day count the same way, so both forms mean the same span.
QString dayCount(const QString &typed)
{
    // Typed "007" or " 7" is written back as 7; text that is no number counts 0 days.
    return QString::number(typed.trimmed().toLongLong());
}

// Positions of `needle` in `text` outside single-quoted SQL literals, each read whole as SQLite reads one ('' inside,
// one never closed up to the end). One pass, nothing copied: a stored text may be megabytes.
QList<qsizetype> findOutsideLiterals(const QString &text, const QString &needle)
{
    QList<qsizetype> found;
    const QStringView view(text);
    // The next quote and the next needle, each searched for again only once the scan has passed it.
    qsizetype quote = -1, match = -1;
    // With " OR " sought in "a  = 'x OR y' OR b  = 1", the first match (7) lies behind the quote
    // (5), so the scan jumps over the eight characters of the literal to 13. The match at 7 is now
    // passed, the next search finds 13, and only that one is recorded.
    for (qsizetype i = 0; i < view.size();) {
        if (quote >= 0 && quote < i)
            quote = -1;
        // Not found is kept as the text's size, which the scan never passes inside the loop, so a
        // missing quote or needle is searched for once and the pass stays linear.
        if (quote < 0 && (quote = view.indexOf(QLatin1Char('\''), i)) < 0)
            quote = view.size();
        if (match >= 0 && match < i)
            match = -1;
        if (match < 0 && (match = view.indexOf(needle, i)) < 0)
            match = view.size();
        // The needle comes before the next literal, so it stands outside. The scan resumes behind
        // it, so matches never overlap.
        if (match < quote) {
            found << match;
            i = match + needle.size();
        } else if (quote < view.size()) {
            // A match that lies beyond this literal stays remembered; only one the jump has passed
            // is searched for again.
            i = quote + platform::sqltokens::next(view, quote).length;
        } else {
            break;
        }
    }
    return found;
}

// Returns one part more than there are joiners outside literals, so at least one, even for an
// empty text. A joiner at the very start or end yields an empty part, which parseFragment refuses.
QStringList splitOutsideLiterals(const QString &text, const QString &joiner)
{
    QStringList parts;
    qsizetype from = 0;
    for (const qsizetype at : findOutsideLiterals(text, joiner)) {
        parts << text.mid(from, at - from);
        from = at + joiner.size();
    }
    parts << text.mid(from);
    return parts;
}

// Reads back exactly one piece written by buildFragment, or nothing. Two spaces follow the column
// outside dates because buildFragment adds one and the operator's text begins with another. The
// patterns end in \z because "$" would also accept a trailing newline.
std::optional<Criterion> parseFragment(const QString &fragment)
{
    // Date: "col <= date( 'now', '+7 days' )AND col>= date('now') " and the '-' twin.
    static const QRegularExpression date(QStringLiteral(
        R"(^(\w+) (<=|>=) date\( 'now', '([+-])(\d+) days' \)AND (\w+)(<=|>=) date\('now'\) ?\z)"));
    // Text: "col  = 'v'", "col  != 'v'", "col  LIKE '%v%'", "col  NOT LIKE '%v%'".
    static const QRegularExpression quoted(QStringLiteral(R"(^(\w+)  (=|!=|LIKE|NOT LIKE) '((?:[^']|'')*)'\z)"));
    // "col  LIKE ('%v') || '%'" (begins with) and "col  LIKE '%' || ('v%')" (ends with).
    static const QRegularExpression apart(QStringLiteral(
        R"(^(\w+)  LIKE (?:\('((?:[^']|'')*)'\) \|\| '%'|'%' \|\| \('((?:[^']|'')*)'\))\z)"));
    // Numbers: "col  = 5", "col  > 5", "col  < 5"; booleans "col  = 1", "col  = 0".
    static const QRegularExpression number(QStringLiteral(R"(^(\w+)  (=|>|<) (\d+)\z)"));

    Criterion c;
    if (const auto m = date.match(fragment); m.hasMatch()) {
        c.column = catalogueName(m.captured(1));
        // Both halves must name the same column, or the text is a comparison that no single
        // criterion can express.
        if (c.column.isEmpty() || kindOf(c.column) != Kind::Date || m.captured(5) != m.captured(1))
            return std::nullopt;
        const bool next = m.captured(2) == QLatin1String("<=") && m.captured(3) == QLatin1String("+")
                          && m.captured(6) == QLatin1String(">=");
        const bool last = m.captured(2) == QLatin1String(">=") && m.captured(3) == QLatin1String("-")
                          && m.captured(6) == QLatin1String("<=");
        // Sign and both comparisons must agree: "<= … +7 … >=" is the next 7 days and ">= … -7 …
        // <=" the last 7. Any other mix is left unread.
        if (!next && !last)
            return std::nullopt;
        c.kind = Kind::Date;
        c.op = next ? op::InTheNext : op::InTheLast;
        c.value = m.captured(4);
        return c;
    }
    if (const auto m = quoted.match(fragment); m.hasMatch()) {
        c.column = catalogueName(m.captured(1));
        if (c.column.isEmpty() || kindOf(c.column) != Kind::String)
            return std::nullopt;
        c.kind = Kind::String;
        QString literal = m.captured(3);
        // Undoes the doubling of quotes: 'it''s' becomes it's.
        literal.replace(QStringLiteral("''"), QStringLiteral("'"));
        const QString how = m.captured(2);
        const bool starts = literal.startsWith(QLatin1Char('%'));
        const bool ends = literal.endsWith(QLatin1Char('%'));
        // Equality takes the literal whole; a "%" in it is part of the value here, not a pattern
        // mark.
        if (how == QLatin1String("=") || how == QLatin1String("!=")) {
            c.op = how == QLatin1String("=") ? op::IsEqualTo : op::IsNotEqualTo;
            c.value = literal;
        } else if (how == QLatin1String("NOT LIKE")) {
            if (literal.size() < 2 || !starts || !ends)
                return std::nullopt;
            c.op = op::DoesNotContain;
            // The position of "%" tells the operator: '%ab%' contains ab, 'ab%' begins with it,
            // '%ab' ends with it. Both ends are tested first, since such a literal would pass
            // either of the later tests too.
            c.value = literal.mid(1, literal.size() - 2);
        } else if (starts && ends && literal.size() >= 2) {
            c.op = op::Contains;
            c.value = literal.mid(1, literal.size() - 2);
        } else if (ends) {
            c.op = op::BeginsWith;
            c.value = literal.chopped(1);
        } else if (starts) {
            c.op = op::EndsWith;
            c.value = literal.mid(1);
        } else {
            return std::nullopt;
        }
        // buildFragment writes nothing for an empty value, so a row read from '' or '%' would
        // vanish when the text is built again. It is refused instead.
        if (c.value.isEmpty())
            return std::nullopt;
        return c;
    }
    if (const auto m = apart.match(fragment); m.hasMatch()) {
        c.column = catalogueName(m.captured(1));
        if (c.column.isEmpty() || kindOf(c.column) != Kind::String)
            return std::nullopt;
        c.kind = Kind::String;
        // Only one alternative of the pattern takes part in a match; the group of the other has
        // start -1. An emptiness test could not tell an absent group from an empty literal.
        const bool begins = m.capturedStart(2) >= 0;
        c.op = begins ? op::BeginsWith : op::EndsWith;
        c.value = m.captured(begins ? 2 : 3).replace(QStringLiteral("''"), QStringLiteral("'"));
        if (c.value.isEmpty())
            return std::nullopt;
        return c;
    }
    if (const auto m = number.match(fragment); m.hasMatch()) {
        c.column = catalogueName(m.captured(1));
        if (c.column.isEmpty())
            return std::nullopt;
        c.kind = kindOf(c.column);
        const QString how = m.captured(2);
        if (c.kind == Kind::Boolean) {
            // A boolean is only ever written as "= 1" or "= 0", so "> 0" or "= 2" has no operator
            // to become.
            if (how != QLatin1String("=") || (m.captured(3) != QLatin1String("1") && m.captured(3) != QLatin1String("0")))
                return std::nullopt;
            c.op = m.captured(3) == QLatin1String("1") ? op::Yes : op::No;
            return c;
        }
        if (c.kind != Kind::Integer)
            return std::nullopt;
        c.op = how == QLatin1String("=") ? op::IntEqual : how == QLatin1String(">") ? op::IntGreater : op::IntLess;
        // The digits stay text, so "007" is written back as "007" and a number too long for 64
        // bits loses nothing.
        c.value = m.captured(3);
        return c;
    }
    return std::nullopt;
}

// The column as SQL compares it for a date criterion.
QString dateOf(const QString &column)
{
    // domainAge holds local wall-clock seconds since 1904-01-01; 2082844800 of them lie before 1970.
    if (column == QLatin1String("domainAge"))
        return QStringLiteral("date(domainAge - 2082844800, 'unixepoch')");
    // date() reduces the column to a YYYY-MM-DD day, the form of the bound today, so the two
    // compare correctly as text.
    return QStringLiteral("date(") + column + QLatin1Char(')');
}

} // namespace

// A tag that kindFromTag does not know makes the column a String.
Kind kindOf(const QString &column)
{
    return kindFromTag(mSPY::KindTag(column));
}

// The inverse of kindFromTag. The switch has no default, so a compiler can warn when a new Kind is
// not handled.
QString kindTag(Kind kind)
{
    switch (kind) {
    case Kind::Boolean:
        return QStringLiteral("boolean");
    case Kind::Integer:
        return QStringLiteral("integer");
    case Kind::Date:
        return QStringLiteral("date");
    case Kind::String:
        break;
    }
    return QStringLiteral("string");
}

Kind kindFromTag(const QString &tag)
{
    if (tag == QLatin1String("boolean"))
        return Kind::Boolean;
    if (tag == QLatin1String("integer"))
        return Kind::Integer;
    if (tag == QLatin1String("date"))
        return Kind::Date;
    return Kind::String;
}

// Counted from the list itself, so it cannot drift from the texts.
int operatorCount(Kind kind)
{
    return operatorTexts(kind).size();
}

// For String and Integer the order is that of the tables in buildFragment and bindCondition which
// the operator indexes: position 2 of String is "contains" in all three. Reorder them together.
QStringList operatorTexts(Kind kind)
{
    auto t = [](Text text) { return FilterTexts::text(text); };
    switch (kind) {
    case Kind::Date:
        return {t(Text::kIsInTheNext), t(Text::kWasInTheLast)};
    case Kind::Integer:
        return {t(Text::kIsEqualTo), t(Text::kIsGreaterThan), t(Text::kIsLessThan)};
    case Kind::Boolean:
        return {t(Text::kYes), t(Text::kNo)};
    case Kind::String:
        break;
    }
    return {t(Text::kIsEqualTo), t(Text::kIsNotEqualTo), t(Text::kContains),
            t(Text::kDoesNotContains), t(Text::kBeginsWith), t(Text::kEndsWith)};
}

// Writes one criterion as text: column c, "contains", value ab gives "c  LIKE '%ab%'". Returns an
// empty string when a value is needed and there is none; a Boolean carries its answer in the
// operator and needs no value.
QString buildFragment(const Criterion &c)
{
    if (c.kind != Kind::Boolean && c.value.isEmpty())
        return {};
    QString f = c.column + QLatin1Char(' ');
    switch (c.kind) {
    case Kind::String: {
        const QString v = StringUtils::EscapeSingleQuotes(c.value);
        // What stands before and after the value, indexed by the operator.
        static const char *const pieces[][2] = {{" = '", "'"},           {" != '", "'"},      {" LIKE '%", "%'"},
                                                {" NOT LIKE '%", "%'"}, {" LIKE '", "%'"}, {" LIKE '%", "'"}};
        // "Begins with" a value that starts with "%" would write the very text of "contains" (and "ends
        // with" one ending in "%" likewise; "%" alone gives "'%%'" for both): these two keep the value
        // apart, the same pattern for SQL.
        if (c.op == op::BeginsWith && c.value.startsWith(QLatin1Char('%')))
            f += QStringLiteral(" LIKE ('") + v + QStringLiteral("') || '%'");
        else if (c.op == op::EndsWith && c.value.endsWith(QLatin1Char('%')))
            f += QStringLiteral(" LIKE '%' || ('") + v + QStringLiteral("')");
        else if (c.op >= 0 && c.op < 6)
            f += QLatin1String(pieces[c.op][0]) + v + QLatin1String(pieces[c.op][1]);
        break;
    }
    case Kind::Integer: {
        static const char *const ops[] = {" = ", " > ", " < "};
        if (c.op >= 0 && c.op < 3)
            f += QLatin1String(ops[c.op]) + c.value;
        break;
    }
    case Kind::Boolean:
        if (c.op == op::Yes)
            f += QStringLiteral(" = 1");
        else if (c.op == op::No)
            f += QStringLiteral(" = 0");
        break;
    // ")AND" has no space before it on purpose of the format: parseCondition splits at " AND ", so
    // a date criterion stays in one piece. The trailing space of the "next" form is part of the
    // text too, and parseFragment's pattern allows for it.
    case Kind::Date:
        if (c.op == op::InTheNext)
            f += QStringLiteral("<= date( 'now', '+") + dayCount(c.value) + QStringLiteral(" days' )AND ") + c.column
                 + QStringLiteral(">= date('now') ");
        else if (c.op == op::InTheLast)
            f += QStringLiteral(">= date( 'now', '-") + dayCount(c.value) + QStringLiteral(" days' )AND ") + c.column
                 + QStringLiteral("<= date('now')");
        break;
    }
    return f;
}

QString buildCondition(const FilterCriteria &criteria)
{
    QString condition;
    for (const Criterion &c : criteria.rows) {
        const QString fragment = buildFragment(c);
        // Skipped before the joiner is added, so an empty row leaves no dangling AND or OR.
        if (fragment.isEmpty())
            continue;
        if (!condition.isEmpty())
            condition += criteria.joiner();
        condition += fragment;
    }
    return condition;
}

// Returns a message for the first bad row, or nothing. buildFragment writes an Integer value as it
// stands, so this check belongs before it. An empty value passes, because the builders drop such a
// row.
std::optional<QString> checkValues(const FilterCriteria &criteria)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]*\\z")); // "$" would pass "5\n"
    for (const Criterion &c : criteria.rows) {
        if ((c.kind == Kind::Integer || c.kind == Kind::Date) && !digits.match(c.value).hasMatch())
            return QStringLiteral("The value \u201C%1\u201D of \u201C%2\u201D is not a whole number.")
                .arg(c.value, mSPY::GetColumnHeaderForDBHeader(c.column));
    }
    return std::nullopt;
}

ParsedCondition parseCondition(const QString &text)
{
    ParsedCondition parsed;
    QString joiner;
    // OR is looked for first. A text mixing both, such as "a  = 1 AND b  = 2 OR c  = 3", is cut at
    // OR, and its first piece then matches no pattern, so the mix ends up unread rather than
    // misread.
    if (!findOutsideLiterals(text, QStringLiteral(" OR ")).isEmpty()) {
        joiner = QStringLiteral(" OR ");
    } else if (!findOutsideLiterals(text, QStringLiteral(" AND ")).isEmpty()) {
        joiner = QStringLiteral(" AND ");
        parsed.criteria.all = true;
    }
    // A single criterion has no joiner, so its text does not say whether all or any was chosen.
    parsed.joinerFound = !joiner.isEmpty();
    const QStringList fragments = joiner.isEmpty() ? QStringList{text} : splitOutsideLiterals(text, joiner);
    for (qsizetype i = 0; i < fragments.size(); ++i) {
        const std::optional<Criterion> c = parseFragment(fragments.at(i));
        // Reading stops at the first piece not understood. If the second of three fails, the first
        // stays as a row and the second and third go to unread, joined as they were.
        if (!c) {
            parsed.unread = i == 0 ? text : fragments.mid(i).join(joiner); // the whole text shared, not copied
            break;
        }
        parsed.criteria.rows << *c;
    }
    return parsed;
}

bool rebuildsToItself(const QString &text, const ParsedCondition &parsed)
{
    // Parsing can succeed and still lose spelling: "+007 days" is read as 007 but written back as
    // 7, so the texts differ and the answer is false. Rows are required because an empty text
    // would equal the empty rebuild.
    return parsed.complete() && !parsed.criteria.rows.isEmpty() && buildCondition(parsed.criteria) == text;
}

// Takes today from the caller, whereas the stored text uses SQLite's date('now'), which is the UTC
// day. Rows without a needed value are skipped, as in buildCondition.
BoundCondition bindCondition(const FilterCriteria &criteria, const QDate &today)
{
    BoundCondition bound;
    const QString todayText = today.toString(Qt::ISODate);
    for (const Criterion &c : criteria.rows) {
        if (c.kind != Kind::Boolean && c.value.isEmpty())
            continue;
        // Only the catalogue's own spelling of a column is ever written into the statement.
        const QString column = catalogueName(c.column);
        // One unknown column gives up the whole condition: the result holds the message, without
        // SQL or binds from earlier rows.
        if (column.isEmpty()) {
            return {{}, {}, QStringLiteral("\u201C%1\u201D is not a column of the results.").arg(c.column)};
        }
        QString f;
        QVariantList binds;
        // What the stored text's literal holds: EscapeSingleQuotes drops NUL characters.
        QString value = c.value;
        value.remove(QChar(u'\0'));
        switch (c.kind) {
        case Kind::String: {
            static const char *const forms[] = {" = ?", " != ?", " LIKE '%' || ? || '%'", " NOT LIKE '%' || ? || '%'",
                                                " LIKE ? || '%'", " LIKE '%' || ?"};
            // This continue goes on to the next row, not just out of the switch, so neither the
            // SQL nor the binds have grown.
            if (c.op < 0 || c.op >= 6)
                continue;
            f = column + QLatin1String(forms[c.op]);
            binds << value;
            break;
        }
        case Kind::Integer: {
            static const char *const forms[] = {" = ?", " > ?", " < ?"};
            if (c.op < 0 || c.op >= 3)
                continue;
            f = column + QLatin1String(forms[c.op]);
            // Past 64 bits SQLite reads the stored text's number as a real: so is it bound.
            bool whole = false;
            const qlonglong number = value.toLongLong(&whole);
            // 99999999999999999999 does not fit, so it is bound as the real 1e20.
            binds << (whole ? QVariant(number) : QVariant(value.toDouble()));
            break;
        }
        case Kind::Boolean:
            if (c.op != op::Yes && c.op != op::No)
                continue;
            f = column + QStringLiteral(" = ?");
            binds << (c.op == op::Yes ? 1 : 0);
            break;
        case Kind::Date: {
            const QString d = dateOf(column);
            if (c.op == op::InTheNext)
                f = d + QStringLiteral(" <= date(?, '+' || ? || ' days') AND ") + d + QStringLiteral(" >= ?");
            else if (c.op == op::InTheLast)
                f = d + QStringLiteral(" >= date(?, '-' || ? || ' days') AND ") + d + QStringLiteral(" <= ?");
            else
                continue;
            // Three values for three placeholders, in their order: today, the day count, today.
            // The count is joined into a modifier such as "+7 days", and both end days are
            // included.
            binds << todayText << value.trimmed().toLongLong() << todayText;
            break;
        }
        }
        if (!bound.sql.isEmpty())
            bound.sql += criteria.joiner();
        // The parentheses keep a row one unit whatever the joiner, as a date row holds an AND of
        // its own.
        bound.sql += QLatin1Char('(') + f + QLatin1Char(')');
        // Appended in the same step as the SQL, so the nth "?" always meets the nth value.
        bound.binds << binds;
    }
    return bound;
}

} // namespace spyfilters
