#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {

// The framework's date. It is held as local wall-clock seconds since 1904-01-01 00:00:00 (the value
// that TotalSeconds gives), so SQL text and total seconds convert into each other the same way in
// every time zone; only now() and QDateTime conversions look at the zone.
class Date
{
public:
    // The current local date and time.
    Date();
    Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    explicit Date(const QDateTime &dateTime);

    static Date now() { return Date(); }
    static Date fromTotalSeconds(double totalSeconds);
    // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"; nullopt for anything else or an impossible date.
    static std::optional<Date> fromSQLDateTime(const QString &text);
    static std::optional<Date> fromSQLDate(const QString &text);

    // "YYYY-MM-DD HH:MM:SS", local time.
    QString SQLDateTime() const;
    // Throws UnsupportedFormatException for text that fromSQLDateTime refuses.
    void SetSQLDateTime(const QString &text);
    // "YYYY-MM-DD".
    QString SQLDate() const;
    // Sets the date and midnight; throws UnsupportedFormatException like SetSQLDateTime.
    void SetSQLDate(const QString &text);

    // Display forms in the user's locale (QLocale(), the system one unless set). In an American
    // locale: "12/31/23", "Sun, Dec 31, 2023", "Sunday, December 31, 2023", "9:05 AM", "9:05:03 AM".
    QString ShortDate() const;
    QString AbbreviatedDate() const;
    QString LongDate() const;
    QString ShortTime() const;
    QString LongTime() const;

    double TotalSeconds() const { return m_totalSeconds; }
    void SetTotalSeconds(double totalSeconds) { m_totalSeconds = totalSeconds; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int DayOfWeek() const; // 1 = Sunday ... 7 = Saturday
    int DayOfYear() const;
    // Setters normalise like the framework: month 13 is January of the next year, day 0 the last
    // day of the month before, second 60 the next minute.
    void SetYear(int year);
    void SetMonth(int month);
    void SetDay(int day);
    void SetHour(int hour);
    void SetMinute(int minute);
    void SetSecond(int second);

    QDateTime toQDateTime() const;

    auto operator<=>(const Date &other) const = default;

private:
    struct Fields
    {
        qint64 year, month, day, hour, minute, second;
        double fraction; // of a second, 0 <= fraction < 1
    };
    Fields fields() const;
    void setFields(const Fields &f);

    double m_totalSeconds = 0;
};

} // namespace platform
