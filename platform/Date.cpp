/*
 * Converts between a count of seconds since the start of 1904 and calendar fields, SQL text and
 * locale display text. Reading goes through fields(), which splits the count; the part setters
 * read all fields, change one and hand them to setFields(), which joins them and lets out-of-range
 * parts roll over. SQL text comes in through parse(), which refuses such parts instead. Nothing is
 * cached, so each getter call splits the count anew.
 */
#include "Date.h"

#include "RuntimeException.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr qint64 SecondsPerDay = 86400;
// About 300,000 years either way: far inside what QDate and qint64 hold.
constexpr double MaxSeconds = 1e13;

// The day number of total 0. wallSeconds, fields and setFields must share it, or joining and
// splitting would disagree.
qint64 epochJulianDay()
{
    static const qint64 day = QDate(1904, 1, 1).toJulianDay();
    return day;
}

// Floor division, so dates before 1904 (negative totals) split into days correctly.
qint64 floorDiv(qint64 a, qint64 b)
{
    // Integer division truncates toward zero: -1 / 86400 gives 0 with a remainder, so q drops to
    // -1; -86400 / 86400 is exact and stays -1.
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

double wallSeconds(const QDate &date, int hour, int minute, int second)
{
    return double((date.toJulianDay() - epochJulianDay()) * SecondsPerDay + hour * 3600 + minute * 60 + second);
}

std::optional<Date> parse(const QString &text, bool allowTime)
{
    // The time is optional, and so are its seconds; a group that took no part captures as an empty
    // string, whose toInt() is 0. So "2024-3-5 9:05" gives 2024-03-05 09:05:00.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = allowTime ? m.captured(4).toInt() : 0;
    const int minute = allowTime ? m.captured(5).toInt() : 0;
    const int second = allowTime ? m.captured(6).toInt() : 0;
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return Date::fromTotalSeconds(wallSeconds(date, hour, minute, second));
}

} // namespace

Date::Date()
    : Date(QDateTime::currentDateTime())
{
}

Date::Date(int year, int month, int day, int hour, int minute, int second)
{
    setFields({year, month, day, hour, minute, second, 0});
}

Date::Date(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return; // 1904-01-01 00:00:00
    const QDateTime local = dateTime.toLocalTime();
    const QTime t = local.time();
    m_totalSeconds = wallSeconds(local.date(), t.hour(), t.minute(), t.second()) + t.msec() / 1000.0;
}

Date Date::fromTotalSeconds(double totalSeconds)
{
    // Built from a fixed date because the default constructor would read the clock; the total is
    // then replaced.
    Date d(1904, 1, 1);
    d.m_totalSeconds = totalSeconds;
    return d;
}

std::optional<Date> Date::fromSQLDateTime(const QString &text)
{
    return parse(text, true);
}

std::optional<Date> Date::fromSQLDate(const QString &text)
{
    return parse(text, false);
}

Date::Fields Date::fields() const
{
    // The cast to qint64 and QDate need a bounded, finite number, so NaN and infinities read as
    // the epoch. m_totalSeconds itself keeps its value until a part setter writes the fields back.
    const double seconds = std::isfinite(m_totalSeconds) ? std::clamp(m_totalSeconds, -MaxSeconds, MaxSeconds) : 0.0;
    // Rounds down, not toward zero, to keep the fraction from going negative: -0.25 becomes whole
    // -1 and fraction 0.75, read as 1903-12-31 23:59:59.
    const double whole = std::floor(seconds);
    const auto total = static_cast<qint64>(whole);
    const qint64 days = floorDiv(total, SecondsPerDay);
    const qint64 secs = total - days * SecondsPerDay;
    const QDate date = QDate::fromJulianDay(epochJulianDay() + days);
    return {date.year(), date.month(), date.day(), secs / 3600, (secs / 60) % 60, secs % 60, seconds - whole};
}

void Date::setFields(const Fields &f)
{
    // Normalise month into 1..12 first, then let day, hour, minute and second overflow through
    // plain second arithmetic from the first of that month.
    const qint64 monthIndex = f.year * 12 + (f.month - 1);
    // Month 13 of 2023 has index 2023 * 12 + 12 = 24288, so year 2024, month 1; month 0 has 24275,
    // so year 2022, month 12.
    const qint64 year = floorDiv(monthIndex, 12);
    const qint64 month = monthIndex - year * 12 + 1;
    const QDate first(int(year), int(month), 1);
    m_totalSeconds = double((first.toJulianDay() - epochJulianDay()) * SecondsPerDay)
        + double((f.day - 1) * SecondsPerDay + f.hour * 3600 + f.minute * 60 + f.second) + f.fraction;
}

QString Date::SQLDateTime() const
{
    // The fraction is dropped, not rounded: 59.9 seconds is written as 59.
    const Fields f = fields();
    return QStringLiteral("%1 %2:%3:%4")
        .arg(SQLDate())
        .arg(f.hour, 2, 10, QLatin1Char('0'))
        .arg(f.minute, 2, 10, QLatin1Char('0'))
        .arg(f.second, 2, 10, QLatin1Char('0'));
}

void Date::SetSQLDateTime(const QString &text)
{
    // Assigned only after the check, so a text that throws leaves the date as it was.
    const std::optional<Date> d = fromSQLDateTime(text);
    if (!d)
        throw UnsupportedFormatException(QStringLiteral("Not an SQL date-time: \"%1\"").arg(text));
    *this = *d;
}

QString Date::SQLDate() const
{
    const Fields f = fields();
    return QStringLiteral("%1-%2-%3")
        .arg(f.year, 4, 10, QLatin1Char('0'))
        .arg(f.month, 2, 10, QLatin1Char('0'))
        .arg(f.day, 2, 10, QLatin1Char('0'));
}

void Date::SetSQLDate(const QString &text)
{
    // A date-time text is accepted too; its time is dropped.
    std::optional<Date> d = fromSQLDateTime(text);
    if (!d)
        throw UnsupportedFormatException(QStringLiteral("Not an SQL date: \"%1\"").arg(text));
    const Fields f = d->fields();
    setFields({f.year, f.month, f.day, 0, 0, 0, 0});
}

int Date::Year() const { return int(fields().year); }
int Date::Month() const { return int(fields().month); }
int Date::Day() const { return int(fields().day); }
int Date::Hour() const { return int(fields().hour); }
int Date::Minute() const { return int(fields().minute); }
int Date::Second() const { return int(fields().second); }

int Date::DayOfWeek() const
{
    const Fields f = fields();
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0, so it becomes 1,
    // and Saturday's 6 becomes 7.
    return QDate(int(f.year), int(f.month), int(f.day)).dayOfWeek() % 7 + 1;
}

int Date::DayOfYear() const
{
    const Fields f = fields();
    return QDate(int(f.year), int(f.month), int(f.day)).dayOfYear();
}

void Date::SetYear(int year)
{
    Fields f = fields();
    f.year = year;
    setFields(f);
}

// The day is kept and may spill over: 31 January 2023 set to month 2 becomes 3 March. Setting
// year, month and day one after another can therefore depend on their order.
void Date::SetMonth(int month)
{
    Fields f = fields();
    f.month = month;
    setFields(f);
}

void Date::SetDay(int day)
{
    Fields f = fields();
    f.day = day;
    setFields(f);
}

void Date::SetHour(int hour)
{
    Fields f = fields();
    f.hour = hour;
    setFields(f);
}

void Date::SetMinute(int minute)
{
    Fields f = fields();
    f.minute = minute;
    setFields(f);
}

// The fraction survives, as in the other part setters: 5.5 seconds set to 7 becomes 7.5.
void Date::SetSecond(int second)
{
    Fields f = fields();
    f.second = second;
    setFields(f);
}

QString Date::ShortDate() const
{
    return QLocale().toString(toQDateTime().date(), QLocale::ShortFormat);
}

QString Date::AbbreviatedDate() const
{
    QString format = QLocale().dateFormat(QLocale::LongFormat);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    format.replace(QStringLiteral("dddd"), QStringLiteral("ddd"));
    return QLocale().toString(toQDateTime().date(), format);
}

QString Date::LongDate() const
{
    return QLocale().toString(toQDateTime().date(), QLocale::LongFormat);
}

QString Date::ShortTime() const
{
    return QLocale().toString(toQDateTime().time(), QLocale::ShortFormat);
}

QString Date::LongTime() const
{
    // The long time format of most locales appends the zone name; the framework's has seconds only.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // "h:mm:ss AP t" becomes "h:mm:ss AP"; the next removal takes a t with no space before it.
    format.remove(QStringLiteral(" t"));
    format.remove(u't');
    return QLocale().toString(toQDateTime().time(), format.trimmed());
}

QDateTime Date::toQDateTime() const
{
    const Fields f = fields();
    return QDateTime(QDate(int(f.year), int(f.month), int(f.day)),
                     QTime(int(f.hour), int(f.minute), int(f.second), int(f.fraction * 1000)),
                     Qt::LocalTime);
}

} // namespace platform
