#include "FTPListItem.h"

#include <QHash>
#include <QStringList>
#include <QTimeZone>
#include <QVarLengthArray>

#include <array>
#include <climits>

namespace {

FTPListItem::Clock &listClock()
{
    static FTPListItem::Clock c;
    return c;
}

// The number a field begins with (0 when none).
qint64 leadingNumber(QStringView field)
{
    qint64 n = 0;
    for (QChar c : field) {
        if (c < u'0' || c > u'9')
            break;
        if (n < (qint64(1) << 56))
            n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

bool isNumber(QStringView field)
{
    if (field.isEmpty())
        return false;
    for (QChar c : field) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int monthOf(QStringView field)
{
    static const std::array<QStringView, 12> months = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                       u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    if (field.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (field.compare(months[i], Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

// The fields of a line split at every blank, as QStringView::split gives them (empty ones between
// neighbouring blanks), kept on the stack for an ordinary line.
using Fields = QVarLengthArray<QStringView, 48>;

void splitAtBlanks(QStringView line, Fields &fields)
{
    qsizetype start = 0;
    const qsizetype n = line.size();
    const QChar *data = line.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i] == u' ') {
            fields.append(line.mid(start, i - start));
            start = i + 1;
        }
    }
    fields.append(line.mid(start));
}

// A text equal to the one the last line had in the same column shares its storage: a listing repeats
// its permissions, owners and groups on nearly every line, and a copy would cost an allocation each.
QString shared(QStringView field, QString &last)
{
    if (field != last)
        last = field.toString();
    return last;
}

// A day of the month followed by a time ("12:34") or a year.
bool isDayAndTimeOrYear(const Fields &fields, qsizetype from)
{
    qsizetype i = from;
    auto nextNonEmpty = [&]() -> QStringView {
        while (i < fields.size() && fields[i].isEmpty())
            ++i;
        return i < fields.size() ? fields[i++] : QStringView();
    };
    const QStringView day = nextNonEmpty();
    if (!isNumber(day) || leadingNumber(day) < 1 || leadingNumber(day) > 31)
        return false;
    const QStringView when = nextNonEmpty();
    if (when.isEmpty())
        return false;
    const qsizetype colon = when.indexOf(u':');
    if (colon < 0)
        return isNumber(when);
    return isNumber(when.left(colon)) && isNumber(when.mid(colon + 1));
}

// Local time without asking the zone database per line (each conversion reads the zone file again): the
// day's offset from UTC is found once and kept. A day on which the offset changes (summer time) is made
// the exact, slow way.
QDateTime localDateTime(const QDate &date, int hour, int minute)
{
    thread_local QHash<qint64, int> offsets; // the day's offset, or INT_MIN when it changes that day
    const qint64 key = date.toJulianDay();
    auto found = offsets.constFind(key);
    if (found == offsets.constEnd()) {
        if (offsets.size() > 4096)
            offsets.clear();
        const int morning = QDateTime(date, QTime(0, 0)).offsetFromUtc();
        const int evening = QDateTime(date, QTime(23, 59)).offsetFromUtc();
        found = offsets.insert(key, morning == evening ? morning : INT_MIN);
    }
    const QTime time(hour, minute, 0);
    if (*found == INT_MIN)
        return QDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, *found);
}

QDateTime withDate(const QDateTime &from, int year, int month, int day, int hour, int minute)
{
    const QDate date(year, month, day);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return from;
    // Neighbouring lines often carry the same minute: the last one made is handed out again.
    thread_local qint64 lastKey = -1;
    thread_local QDateTime last;
    const qint64 key = (date.toJulianDay() * 24 + hour) * 60 + minute;
    if (key != lastKey) {
        last = localDateTime(date, hour, minute);
        lastKey = key;
    }
    return last;
}

thread_local const QDateTime *t_listingNow = nullptr;

// The permission column of a Unix line: the type and nine permission letters, as ls writes them, with
// the mark ls adds for an access list, a security context or extended attributes ("+", ".", "@"); or
// the one letter of a NetWare line, whose rights follow in brackets ("d [RWCEAFMS]"). Anything else
// ("-rw10 Jan 15 12:34 x") is not a listing line: its only number would be read as the size.
bool isPermissionField(const Fields &fields)
{
    const QStringView first = fields[0];
    if (first.size() == 10)
        return true;
    if (first.size() == 11)
        return first[10] == u'+' || first[10] == u'.' || first[10] == u'@';
    if (first.size() == 1) {
        for (qsizetype i = 1; i < fields.size(); ++i) {
            if (!fields[i].isEmpty())
                return fields[i].startsWith(u'[');
        }
    }
    return false;
}


} // namespace

void FTPListItem::SetClock(Clock c) { listClock() = std::move(c); }

QDateTime FTPListItem::Now()
{
    if (t_listingNow)
        return *t_listingNow;
    return listClock() ? listClock()() : QDateTime::currentDateTime();
}

FTPListItem::NowScope::NowScope() : m_now(Now()), m_outer(t_listingNow) { t_listingNow = &m_now; }

FTPListItem::NowScope::~NowScope() { t_listingNow = m_outer; }

FTPListItem::FTPListItem() : m_date(Now()) {}

FTPListItem::FTPListItem(const QString &line, const QString &base) : FTPListItem() { Parse(line, base); }

void FTPListItem::clearProperties()
{
    m_path.clear();
    m_pathSet = false;
    m_name.clear();
    m_nameSet = true;
    m_nameFrom = m_nameLength = 0;
    m_owner.clear();
    m_group.clear();
    m_size = 0;
    m_permissions.clear();
    m_count = 0;
    m_valid = false;
    m_kind = Kind::None;
    m_text.clear();
    m_base.clear();
    m_link.clear();
}

void FTPListItem::Parse(const QString &line, const QString &base)
{
    clearProperties();
    m_base = base;
    m_text = line;
    if (line.isEmpty())
        return;
    switch (line[0].unicode()) {
    case 'b': case 'c': case 'd': case 'l': case 'p': case 's': case '-':
        unixListing(line);
        break;
    case '0': case '1':
        dosListing(line);
        break;
    default:
        break;
    }
}

void FTPListItem::unixListing(const QString &line)
{
    // Views into the line: no text is copied until a field is kept.
    Fields fields;
    splitAtBlanks(QStringView(line), fields);
    thread_local QString lastPermissions, lastOwner, lastGroup;
    // The month is the first month name that stands after a size and before a day and a time or year,
    // so an owner or group called "may" is not taken for it.
    qsizetype monthAt = -1;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        if (monthOf(fields[i]) && isDayAndTimeOrYear(fields, i + 1)) {
            monthAt = i;
            break;
        }
    }
    // The permission column must stand before the size: else it would be taken for the size.
    if (monthAt < 2 || !isPermissionField(fields))
        return;
    m_size = static_cast<double>(leadingNumber(fields[monthAt - 1]));

    // Columns before the size: permissions, then link count (or a NetWare "[RWCEAFMS]" / "folder"
    // column), owner, and the group (the last one before the size).
    int column = 0;
    bool ownerNext = false;
    for (qsizetype i = 0; i < monthAt - 1; ++i) {
        const QStringView f = fields[i];
        if (f.isEmpty())
            continue;
        if (column == 0) {
            m_permissions = shared(f, lastPermissions);
            const QChar kind = f[0];
            m_kind = kind == u'-' ? Kind::File
                   : kind == u'd' ? Kind::Directory
                   : kind == u'l' ? Kind::Link : Kind::None;
        } else if (column == 1) {
            if (isNumber(f)) {
                m_count = static_cast<int>(leadingNumber(f));
                ownerNext = true;
            } else if (f.compare(QStringLiteral("folder"), Qt::CaseInsensitive) == 0 || f.startsWith(u'[')) {
                ownerNext = true;
            } else {
                m_owner = shared(f, lastOwner);
            }
        } else if (column == 2 && ownerNext) {
            m_owner = shared(f, lastOwner);
        } else {
            m_group = shared(f, lastGroup);
        }
        ++column;
    }

    qsizetype i = monthAt;
    auto nextNonEmpty = [&]() -> QStringView {
        while (i < fields.size() && fields[i].isEmpty())
            ++i;
        return i < fields.size() ? fields[i++] : QStringView();
    };
    const int month = monthOf(nextNonEmpty());
    const int day = static_cast<int>(leadingNumber(nextNonEmpty()));
    const QStringView when = nextNonEmpty();
    const QDateTime now = Now();
    const qsizetype colon = when.indexOf(u':');
    if (colon >= 0) {
        const int hour = static_cast<int>(leadingNumber(when.left(colon)));
        const int minute = static_cast<int>(leadingNumber(when.mid(colon + 1)));
        // The date of "now" is worked out once per moment, not per line.
        thread_local QDateTime lastNow;
        thread_local QDate today;
        if (now != lastNow || !today.isValid()) {
            lastNow = now;
            today = now.date();
        }
        const int year = today.year() - (today.month() < month ? 1 : 0);
        m_date = withDate(m_date, year, month, day, hour, minute);
    } else {
        m_date = withDate(m_date, static_cast<int>(leadingNumber(when)), month, day, 0, 0);
    }

    // The name keeps every blank after the time-or-year field: exactly one blank separates them.
    if (i < fields.size()) {
        const qsizetype from = fields[i].data() - line.constData();
        setNameFromLine(from, line.size() - from);
    }
    // Only a link's name carries its target; a file may well be called "a -> b".
    if (IsLink()) {
        const qsizetype arrow = nameView().indexOf(QStringLiteral(" -> "));
        if (arrow >= 0) {
            m_link = nameView().mid(arrow + 4).toString();
            m_nameLength = arrow;
        }
    }
    finish();
}

void FTPListItem::dosListing(const QString &line)
{
    // Date, time and "<DIR>" or size are the first three fields; the name is the rest of the line after
    // the blanks that follow them, its own blanks kept.
    QStringList fields;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    for (int f = 0; f < 3; ++f) {
        while (pos < n && line[pos].isSpace())
            ++pos;
        const qsizetype start = pos;
        while (pos < n && !line[pos].isSpace())
            ++pos;
        fields << line.mid(start, pos - start);
    }
    while (pos < n && line[pos].isSpace())
        ++pos;
    qsizetype end = n;
    while (end > pos && line[end - 1] == u'\r')
        --end;
    if (fields[2].isEmpty())
        return;

    if (fields[2].compare(QStringLiteral("<DIR>"), Qt::CaseInsensitive) == 0) {
        m_kind = Kind::Directory;
    } else {
        m_kind = Kind::File;
        m_size = static_cast<double>(leadingNumber(fields[2]));
    }
    setNameFromLine(pos, end - pos);

    const QStringList date = fields[0].split(u'-');
    const int month = static_cast<int>(leadingNumber(date.value(0)));
    const int day = static_cast<int>(leadingNumber(date.value(1)));
    int year = static_cast<int>(leadingNumber(date.value(2)));
    if (year < 50)
        year += 2000;
    if (year < 1000)
        year += 1900;

    QString time = fields[1];
    QString half;
    if (time.size() >= 2 && !time.right(2).front().isDigit()) {
        half = time.right(2).toUpper();
        time.chop(2);
    }
    const qsizetype colon = time.indexOf(u':');
    int hour = static_cast<int>(leadingNumber(colon < 0 ? QStringView(time) : QStringView(time).left(colon)));
    const int minute = colon < 0 ? 0 : static_cast<int>(leadingNumber(QStringView(time).mid(colon + 1)));
    if (half == QStringLiteral("PM") && hour >= 1 && hour <= 11)
        hour += 12;
    else if (half == QStringLiteral("AM") && hour == 12)
        hour = 0;
    // Without a marker the time is on the 24-hour clock (IIS, and many others); hours stay as given.
    if (colon < 0)
        hour = 0;
    m_date = withDate(m_date, year, month, day, hour, minute);
    finish();
}

QString FTPListItem::absolute(const QString &text) const
{
    if (text.startsWith(u'/'))
        return text;
    return m_base.endsWith(u'/') ? m_base + text : m_base + u'/' + text;
}

QString FTPListItem::Type() const
{
    switch (m_kind) {
    case Kind::File:
        return QStringLiteral("File");
    case Kind::Directory:
        return QStringLiteral("Directory");
    case Kind::Link:
        return QStringLiteral("Link");
    case Kind::None:
        break;
    }
    return {};
}

void FTPListItem::finish()
{
    if (nameView().isEmpty())
        return;
    if (!m_link.isEmpty())
        m_link = absolute(m_link);
    m_valid = true;
}

bool FTPListItem::IsSafeName() const
{
    const QStringView name = nameView();
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}
