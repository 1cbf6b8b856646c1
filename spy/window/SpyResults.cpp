// The spy window's results statement, its rows, group membership by drops and the cells' texts.
#include "SpyResults.h"

#include <db/DBAnalyze.h>
#include <db/records/FilterDetails.h>
#include <db/records/mSPY.h>
#include <foundation/mLocalization.h>
#include <platform/FolderItem.h>
#include <platform/RecordSet.h>

#include <QLocale>
#include <QUrl>

#include <sys/stat.h>

#include <cmath>

namespace SpyResults {

// Takes the spy window's choices to displayed rows, and drops into groups. A query starts from the
// selected group and is narrowed by the picks and by the criterion built here; load runs the
// resulting statement and read copies the records into lists that share one index per row. A drop
// goes from parseDragIds to addToGroup, which writes the memberships in one statement. For cells,
// domainAge reads its number through leadingNumber and writes it through thousands. The functions
// keep no state between calls: database, record set and current time come in as arguments.
spyfilters::FilterCriteria searchCriteria(const QString &text)
{
    spyfilters::FilterCriteria criteria;
    criteria.all = true;
    QString value = text;
    // NULs go before the emptiness test, so a text of nothing but NULs gives no criterion.
    value.remove(QChar(0));
    if (!value.isEmpty())
        criteria.rows << spyfilters::Criterion{QStringLiteral("url"), spyfilters::Kind::String, spyfilters::op::Contains, value};
    return criteria;
}

// A pick needs a column and at least one value to narrow, and an empty search adds no condition.
// With neither, the group's own query is returned as it is.
SpyQuery query(const FilterDetails *group, const AnalysisPick &pick, const QString &search, const QDate &today)
{
    SpyQuery q(group, today);
    if (!pick.isEmpty())
        q.narrow(pick.column, pick.values);
    const spyfilters::FilterCriteria criteria = searchCriteria(search);
    if (!criteria.rows.isEmpty())
        q.narrow(criteria);
    return q;
}

Rows load(DBAnalyze &db, const SpyQuery::Statement &statement)
{
    std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(db, statement);
    // A null record set gives Rows with ok false, which tells a failed statement from one that ran
    // and found nothing (ok true, empty lists).
    return rs ? read(*rs) : Rows();
}

Rows read(platform::RecordSet &rs)
{
    Rows rows;
    rows.ok = true;
    const int fields = rs.FieldCount();
    const QStringList names = rs.ColumnNames();
    // Fields count from 1 and field 1 is the urlid, so shown columns begin at 2; the name list
    // counts from 0, hence f - 1.
    for (int f = 2; f <= fields && f <= names.size(); ++f) {
        QString name = names.at(f - 1);
        // A qualified name loses its table: "urls.title" becomes "title".
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = name.mid(dot + 1);
        rows.columns << name;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        // ids and cells grow together, so ids[r] belongs to cells[r].
        rows.ids.push_back(rs.IdxField(1).Int64Value());
        QStringList cells;
        cells.reserve(fields - 1);
        for (int f = 2; f <= fields; ++f) {
            // One look at the value: text as it is, numbers as plain decimals, NULL as "".
            const QVariant value = rs.IdxField(f).Value();
            switch (value.typeId()) {
            case QMetaType::QString:
                cells << value.toString();
                break;
            case QMetaType::LongLong:
                cells << QString::number(value.toLongLong());
                break;
            case QMetaType::UnknownType:
                cells << QString();
                break;
            default:
                cells << rs.IdxField(f).StringValue();
            }
        }
        rows.cells.push_back(std::move(cells));
    }
    return rows;
}

// "12,x, 7," gives 12 and 7. Repeats stay in the list; addToGroup drops them.
QList<qint64> parseDragIds(const QString &text)
{
    QList<qint64> ids;
    const QStringList fields = text.split(QLatin1Char(','));
    // The text ends with ",": the last field is empty.
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        bool ok = false;
        const qint64 id = fields[i].trimmed().toLongLong(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

int addToGroup(DBAnalyze &db, qint64 groupId, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return 0;
    // One statement for the whole drop: the ids travel as one bound JSON array, each pair is added once.
    QStringList numbers;
    numbers.reserve(ids.size());
    for (qint64 id : ids)
        numbers << QString::number(id);
    // Unquoted numbers, as in [5,5,8], make json_each yield integers, the form urlid is compared
    // in.
    const QString list = QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
    // DISTINCT removes repeats within the drop, NOT EXISTS the pairs already stored: for 5, 5 and
    // 8 with 8 already in the group, one row is added.
    if (!db.SQLExecute(QStringLiteral("INSERT INTO groupRelations (groupId,urlid) SELECT DISTINCT ?1, value FROM json_each(?2) "
                                      "WHERE NOT EXISTS (SELECT 1 FROM groupRelations WHERE urlid = value AND groupId = ?1)"),
                       {groupId, list}))
        return -1;
    // changes() reports the connection's latest INSERT, UPDATE or DELETE, so nothing may write
    // between the statement above and this read.
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT changes()"));
    const int added = rs && !rs->Eof() ? rs->IdxField(1).IntegerValue() : 0;
    db.CommitDB();
    return added;
}

QString newGroupName(int groupRows)
{
    return QStringLiteral("New Group") + QString::number(groupRows);
}

bool sameFile(const platform::FolderItem &a, const platform::FolderItem &b)
{
    if (!a.Exists() || !b.Exists())
        return false;
    // stat follows symbolic links, so a link and its target count as the same file. Inode numbers
    // repeat across devices, so both values must match.
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.NativePath().toLocal8Bit().constData(), &sa) != 0
        || ::stat(b.NativePath().toLocal8Bit().constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QHash<qint64, QString> urlsForIds(DBAnalyze &db, const QList<qint64> &ids)
{
    QHash<qint64, QString> urls;
    for (qint64 id : ids) {
        // An id already found is not read again. An id without a row gets no entry, so the result
        // can be smaller than the list.
        if (urls.contains(id))
            continue;
        std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT url FROM urls WHERE urlid=?"), {id});
        if (rs && !rs->Eof())
            urls.insert(id, rs->IdxField(1).StringValue());
    }
    return urls;
}

bool isOpenableLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Text without a scheme parses as a relative path with no host and stops here, as does a
    // mailto link.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

double leadingNumber(const QString &text)
{
    // The framework's Val: blanks, then an optional sign, digits and a fraction.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digits = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            ++i;
            digits = true;
        }
    }
    // A lone sign or point is no number. Past this test the number has at least one character,
    // which front() below needs.
    if (!digits)
        return 0;
    // Up to 15 digits and no fraction: exact as a double, read without the conversion's copy (sorts
    // read a number from every row).
    const QStringView number = QStringView(text).mid(start, i - start);
    const bool sign = number.front() == u'-' || number.front() == u'+';
    const QStringView digitsOnly = sign ? number.mid(1) : number;
    if (digitsOnly.size() <= 15 && !digitsOnly.contains(u'.')) {
        double value = 0;
        for (const QChar c : digitsOnly)
            value = value * 10 + (c.unicode() - u'0');
        return number.front() == u'-' ? -value : value;
    }
    return number.toDouble();
}

QString thousands(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Commas go in from the right, so earlier positions stay valid: 1234567 becomes 1234,567 and
    // then 1,234,567. Stopping above 0 keeps 123 from getting a leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QStringLiteral("-") + digits : digits;
}

QString relativeDate(const QString &sqlDateTime, int cellWidth, const QDateTime &now)
{
    if (sqlDateTime.isEmpty())
        return QStringLiteral("Never");
    QDateTime when = QDateTime::fromString(sqlDateTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A text with only a date fails the full format; its first ten characters are then read as
    // that day at midnight.
    if (!when.isValid())
        when = QDateTime(QDate::fromString(sqlDateTime.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (!when.isValid())
        return sqlDateTime;
    const QLocale locale;
    const QString time = locale.toString(when.time(), QLocale::ShortFormat);
    const QDate day = when.date();
    const QDate today = now.date();
    if (day.year() == today.year() && (day.dayOfYear() == today.dayOfYear() || day.dayOfYear() == today.dayOfYear() - 1)) {
        const QString word = day.dayOfYear() == today.dayOfYear() ? mLocalization::kToday() : mLocalization::kYesterday();
        return cellWidth > 100 ? word + QStringLiteral(", ") + time : word;
    }
    // For other days, a width of 74 gives the short date without a time, 75 to 149 the abbreviated
    // month with it, and 150 or more the long form.
    if (cellWidth < 75)
        return locale.toString(day, QLocale::ShortFormat);
    if (cellWidth < 150)
        return locale.toString(day, QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") + time;
    return locale.toString(day, QLocale::LongFormat) + QStringLiteral(", ") + time;
}

QString domainAge(const QString &text, const QDateTime &now)
{
    if (text.isEmpty())
        return {};
    const double created = leadingNumber(text);
    if (created <= 0)
        return {};
    // Seconds since 1904-01-01 in local time, as the framework's dates count.
    const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0));
    const double nowSeconds = double(epoch.secsTo(now));
    const double days = (nowSeconds - created) / 86400.0;
    // A creation moment in the future also lands here. From two days on, a started day counts in
    // full: 216,000 seconds are 2.5 days and show as 3.
    if (days < 2)
        return QStringLiteral("1 Day");
    return thousands(qint64(std::ceil(days))) + QLatin1Char(' ') + mLocalization::kDays();
}

} // namespace SpyResults
