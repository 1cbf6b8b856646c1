/*
 * Holds the spy column catalogue, the tests that sort columns by kind, and the change arrows, all
 * in variables private to this namespace. CreateHeadingMaps fills the catalogue lists and
 * CreateListBoxChangeArrows draws the pictures; until they run, the accessors return empty lists
 * and null pictures. The name lookups depend on those lists, whereas the kind tests work from
 * fixed strings and need no setup.
 */
#include "mSPY.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPolygonF>

#include <iterator>

namespace mSPY {

namespace {
// Guards s_defaultColumns only. The lists and pictures are handed out by reference without a lock,
// so they must not be refilled while another thread reads them.
QMutex s_mutex;
QString s_defaultColumns;
QStringList s_dbColumns;
QStringList s_headerNames;
QList<int> s_widths;
QImage s_down, s_up, s_noChange;

// The up arrow has its tip at (5, 0) and its base along y = 5; the down arrow has its base along y
// = 0 and its tip at (5, 5).
QImage arrow(bool up)
{
    QImage picture(10, 5, QImage::Format_ARGB32_Premultiplied);
    // A new QImage of a given size has uninitialized pixels, so the part outside the triangle must
    // be cleared first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // No antialiasing: the mask is all or nothing, so a pixel is the arrow's colour or transparent.
    painter.setPen(Qt::NoPen);
    painter.setBrush(up ? QColor(0x11, 0xEE, 0x11) : QColor(0xEE, 0x11, 0x11));
    const int w = picture.width();
    const int h = picture.height();
    const int mid = static_cast<int>(w / 2.0);
    const QPolygonF shape = up ? QPolygonF{{double(mid), 0}, {0, double(h)}, {double(w), double(h)}}
                               : QPolygonF{{0, 0}, {double(w), 0}, {double(mid), double(h)}};
    painter.drawPolygon(shape);
    return picture;
}
} // namespace

void CreateHeadingMaps()
{
    static const char *const columns[][2] = {
        {"url", "URL"}, {"pageRank", "URL PageRank"}, {"domainPageRank", "Domain PageRank"},
        {"alexaRank", "Alexa Rank"}, {"domainAge", "Domain Age"}, {"incomingLinks", "Incoming Links"},
        {"title", "Title"}, {"outboundLinks", "Outbound Links"}, {"internalLinks", "Internal Links"},
        {"linksToOriginalSite", "Links Back"}, {"linkNoFollow", "No Follow"}, {"socialTags", "Social Tags"},
        {"facebookLikes", "Facebook Likes"}, {"facebookShares", "Facebook Shares"}, {"googlePlus1", "Google+ Count"},
        {"linkToOriginalSite", "Anchor Link"}, {"anchorToOriginalSite", "Anchor Text"},
        {"hasXMLSitemap", "XML Sitemap"}, {"dmoz", "DMOZ Listing"}, {"dateChecked", "Date Checked"}, {"ip", "IP"},
        {"domain", "Domain"}, {"tld", "Top Level Domain"}, {"linkLastFound", "Link Last Found"},
        {"country", "Country"}, {"seName", "Search Engine"}, {"emailAddress", "E-mail"}, {"Status", "Status"}};
    static const int widths[] = {250, 125, 125, 100, 100, 100, 250, 125, 125, 125, 125, 125, 125, 75,
                                 150, 150, 150, 75,  75,  150, 125, 150, 200, 250, 100, 125, 150, 125};
    // The lists are used by common index, so a new column needs a width at the same place; this
    // stops the build when the counts differ. It cannot notice a wrong order.
    static_assert(std::size(widths) == std::size(columns));
    // Emptied first so that a second call rebuilds the catalogue instead of doubling it.
    s_dbColumns.clear();
    s_headerNames.clear();
    s_widths.clear();
    for (const auto &column : columns) {
        s_dbColumns << QString::fromLatin1(column[0]);
        s_headerNames << QString::fromLatin1(column[1]);
    }
    for (const int width : widths)
        s_widths << width;
    SetDefaultColumns(s_dbColumns.join(QLatin1Char(',')));
}

const QStringList &DBColumns()
{
    return s_dbColumns;
}

const QStringList &HeaderNames()
{
    return s_headerNames;
}

const QList<int> &ColumnWidths()
{
    return s_widths;
}

namespace {
// Returns the entry of to at the index where from first matches. "PAGERANK" looked up from names
// to headings gives "URL PageRank"; before the lists are filled the loop does not run and the
// result is empty.
QString lookup(const QStringList &from, const QStringList &to, const QString &text)
{
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i)
        if (from.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return to.at(i);
    return {};
}
} // namespace

QString GetColumnHeaderForDBHeader(const QString &name)
{
    return lookup(s_dbColumns, s_headerNames, name);
}

QString GetDBHeaderForColumnHeader(const QString &heading)
{
    return lookup(s_headerNames, s_dbColumns, heading);
}

namespace {
// A column name never holds ",", so the comma-framed search matches whole names only.
bool inSet(const QString &set, const QString &column, Qt::CaseSensitivity cs)
{
    // A text such as "dmoz,yahooDirectory" would otherwise match as a run of two names.
    if (column.isEmpty() || column.contains(QLatin1Char(',')))
        return false;
    // The added commas keep "Rank" from matching inside ",pageRank,".
    return set.contains(QLatin1Char(',') + column + QLatin1Char(','), cs);
}
} // namespace

bool isBooleanColumn(const QString &column)
{
    static const QString set = QStringLiteral(",linksToOriginalSite,linkNoFollow,dmoz,yahooDirectory,wikipedia,hasXMLSitemap,");
    return inSet(set, column, Qt::CaseInsensitive);
}

bool isIntegerColumn(const QString &column)
{
    static const QString set = QStringLiteral(",pageRank,domainPageRank,alexaRank,outboundLinks,internalLinks,"
                                              "incomingLinks,socialTags,facebookLikes,facebookShares,googlePlus1,");
    return inSet(set, column, Qt::CaseSensitive);
}

bool isDateColumn(const QString &column)
{
    static const QString set = QStringLiteral(",domainAge,dateChecked,linkLastFound,");
    return inSet(set, column, Qt::CaseSensitive);
}

// The letter case rules of the tests carry over: "DMOZ" is "boolean", but "PageRank" falls through
// to "string" because the integer set is exact.
QString KindTag(const QString &column)
{
    if (isBooleanColumn(column))
        return QStringLiteral("boolean");
    if (isIntegerColumn(column))
        return QStringLiteral("integer");
    if (isDateColumn(column))
        return QStringLiteral("date");
    return QStringLiteral("string");
}

void CreateListBoxChangeArrows()
{
    s_down = arrow(false);
    s_up = arrow(true);
    s_noChange = QImage(10, 3, QImage::Format_ARGB32_Premultiplied);
    s_noChange.fill(QColor(0, 0, 0));
}

const QImage &picDownArrow()
{
    return s_down;
}

const QImage &picUpArrow()
{
    return s_up;
}

const QImage &picNoChangeArrow()
{
    return s_noChange;
}

// These are the integer columns without outboundLinks and internalLinks; a name added here does
// not become an integer column by itself.
bool isHistoryColumn(const QString &column)
{
    static const QString columns = QStringLiteral(
        ",socialTags,pageRank,domainPageRank,alexaRank,incomingLinks,facebookLikes,facebookShares,googlePlus1,");
    return inSet(columns, column, Qt::CaseSensitive);
}

// Returns a copy taken under the lock, so the caller's text is unaffected by a later
// SetDefaultColumns.
QString DefaultColumns()
{
    QMutexLocker lock(&s_mutex);
    return s_defaultColumns;
}

void SetDefaultColumns(const QString &columns)
{
    QMutexLocker lock(&s_mutex);
    s_defaultColumns = columns;
}

} // namespace mSPY
