#include "mSPY.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPolygonF>

namespace mSPY {

namespace {
QMutex s_mutex;
QString s_defaultColumns;
QStringList s_dbColumns;
QStringList s_headerNames;
QImage s_down, s_up, s_noChange;

QImage arrow(bool up)
{
    QImage picture(10, 5, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(up ? QColor(0x2E, 0x9E, 0x3E) : QColor(0xD0, 0x30, 0x30));
    const QPolygonF shape = up ? QPolygonF{{0, 5}, {5, 0}, {10, 5}} : QPolygonF{{0, 0}, {10, 0}, {5, 5}};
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
    s_dbColumns.clear();
    s_headerNames.clear();
    for (const auto &column : columns) {
        s_dbColumns << QString::fromLatin1(column[0]);
        s_headerNames << QString::fromLatin1(column[1]);
    }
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

void CreateListBoxChangeArrows()
{
    s_down = arrow(false);
    s_up = arrow(true);
    s_noChange = QImage(10, 3, QImage::Format_ARGB32_Premultiplied);
    s_noChange.fill(QColor(0x99, 0x99, 0x99));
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

bool isHistoryColumn(const QString &column)
{
    // A column name never holds ",", so the comma-framed search matches whole names only.
    if (column.isEmpty() || column.contains(QLatin1Char(',')))
        return false;
    static const QString columns = QStringLiteral(
        ",socialTags,pageRank,domainPageRank,alexaRank,incomingLinks,facebookLikes,facebookShares,googlePlus1,");
    return columns.contains(QLatin1Char(',') + column + QLatin1Char(','), Qt::CaseSensitive);
}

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
