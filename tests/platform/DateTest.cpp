/*
 * Checks a date type that counts seconds from the start of 1904 and converts to and from SQL text,
 * QDateTime and locale-dependent display forms. Numeric setters roll out-of-range values over into
 * the neighbouring unit, while text parsing refuses them. The display test swaps the process-wide
 * default locale and puts it back at its end.
 */
#include <platform/Date.h>
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

#include <QDateTime>

using namespace platform;

TEST(Date, TotalSecondsCountFromTheStartOf1904)
{
    struct Row
    {
        const char *sql;
        double seconds;
    };
    const Row rows[] = {
        {"1904-01-01 00:00:00", 0},
        {"1904-01-01 00:00:01", 1},
        {"1904-01-02 00:00:00", 86400},
        {"1904-03-01 00:00:00", 60 * 86400.0},  // 1904 is a leap year
        {"1903-12-31 23:59:59", -1},
        {"1970-01-01 00:00:00", 2082844800},    // the well-known Mac-to-Unix offset
        {"2001-01-01 00:00:00", 3061152000},
        {"2024-02-29 12:34:56", 3792054896},
    };
    // Each row runs both ways, text to seconds and seconds to text. The row at -1 shows that
    // moments before 1904 count backwards instead of being refused.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sql);
        Date d(1904, 1, 1);
        d.SetSQLDateTime(r.sql);
        EXPECT_DOUBLE_EQ(d.TotalSeconds(), r.seconds);
        const Date back = Date::fromTotalSeconds(r.seconds);
        EXPECT_EQ(back.SQLDateTime(), QString::fromLatin1(r.sql));
    }
}

TEST(Date, FieldsSQLFormsAndNormalisingSetters)
{
    Date d(2023, 7, 4, 9, 5, 3);
    EXPECT_EQ(d.SQLDateTime(), "2023-07-04 09:05:03");
    EXPECT_EQ(d.SQLDate(), "2023-07-04");
    EXPECT_EQ(d.Year(), 2023);
    EXPECT_EQ(d.Month(), 7);
    EXPECT_EQ(d.Day(), 4);
    EXPECT_EQ(d.Hour(), 9);
    EXPECT_EQ(d.Minute(), 5);
    EXPECT_EQ(d.Second(), 3);
    EXPECT_EQ(d.DayOfWeek(), 3); // a Tuesday; 1 is Sunday
    // Month 13 of 2023 becomes January 2024, and day 0 of that month then steps back to the last
    // day of December.
    d.SetMonth(13);
    EXPECT_EQ(d.SQLDate(), "2024-01-04");
    d.SetDay(0);
    EXPECT_EQ(d.SQLDate(), "2023-12-31");
    d.SetSecond(60);
    EXPECT_EQ(d.SQLDateTime(), "2023-12-31 09:06:00");
    // Only the date part is taken: the 13:14:15 in the text is dropped and the earlier 09:06:00 is
    // reset to midnight.
    d.SetSQLDate("2020-02-29 13:14:15");
    EXPECT_EQ(d.SQLDateTime(), "2020-02-29 00:00:00");
    // Fractions of a second survive in TotalSeconds but not in the text.
    Date f = Date::fromTotalSeconds(10.75);
    // The fraction is cut, not rounded: 10.75 shows as second 10, not 11.
    EXPECT_EQ(f.SQLDateTime(), "1904-01-01 00:00:10");
    EXPECT_DOUBLE_EQ(f.TotalSeconds(), 10.75);
}

TEST(Date, InvalidTextIsRefused)
{
    // Besides impossible dates, the list holds hour 24, a two-digit year and trailing text, so a
    // parser that stops at the first valid part would fail.
    for (const char *text : {"", "yesterday", "2023-13-01 00:00:00", "2023-02-30", "2023-01-01 24:00:00",
                             "2023-01-01 10:60:00", "23-01-01", "2023-01-01 10:00:00 extra"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Date::fromSQLDateTime(QString::fromLatin1(text)).has_value());
        Date d(2000, 1, 1);
        EXPECT_THROW(d.SetSQLDateTime(QString::fromLatin1(text)), UnsupportedFormatException);
        EXPECT_EQ(d.SQLDate(), "2000-01-01"); // unchanged after the failure
    }
    EXPECT_EQ(Date::fromSQLDateTime("2023-01-01")->SQLDateTime(), "2023-01-01 00:00:00");
    EXPECT_EQ(Date::fromSQLDate("2023-01-01 10:00:00")->SQLDateTime(), "2023-01-01 00:00:00");
}

TEST(Date, NowAndQDateTimeAgreeOnLocalWallClock)
{
    const QDateTime local = QDateTime::currentDateTime();
    const Date now;
    // The clock is read twice, so the two values may differ slightly; two seconds leave room for
    // that.
    EXPECT_LE(std::abs(now.TotalSeconds() - Date(local).TotalSeconds()), 2.0);
    const QDateTime fixed(QDate(2015, 6, 1), QTime(8, 30, 0), Qt::LocalTime);
    EXPECT_EQ(Date(fixed).SQLDateTime(), "2015-06-01 08:30:00");
    EXPECT_EQ(Date(fixed).toQDateTime(), fixed);
    EXPECT_LT(Date(2000, 1, 1), Date(2000, 1, 2));
}

TEST(Date, DisplayFormsFollowTheLocale)
{
    // A default-constructed QLocale copies the current default, which makes it the value to
    // restore below.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Date d(2023, 12, 31, 9, 5, 3);
    EXPECT_EQ(d.ShortDate(), "12/31/23");
    EXPECT_EQ(d.AbbreviatedDate(), "Sun, Dec 31, 2023");
    EXPECT_EQ(d.LongDate(), "Sunday, December 31, 2023");
    // Locale data may put a special no-break space before AM; simplified() turns it into a plain
    // one, so the comparison holds either way.
    EXPECT_EQ(d.ShortTime().simplified(), "9:05 AM");
    EXPECT_EQ(d.LongTime().simplified(), "9:05:03 AM");
    QLocale::setDefault(saved);
}
