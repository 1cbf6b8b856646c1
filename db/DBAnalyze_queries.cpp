// The read side of a local-site project's pages: titles, meta values, headings, links and images.
#include "DBAnalyze.h"

#include "AnchorKey.h"

#include <foundation/FileCommands.h>
#include <foundation/mURLs.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace {

QString firstText(std::unique_ptr<platform::RecordSet> rs)
{
    if (!rs || rs->RecordCount() < 1)
        return {};
    return rs->IdxField(1).StringValue();
}

qint32 firstInteger(std::unique_ptr<platform::RecordSet> rs)
{
    if (!rs || rs->RecordCount() < 1)
        return 0;
    return rs->IdxField(1).IntegerValue();
}

QString withoutNul(QString text)
{
    return text.remove(QChar(0));
}

} // namespace

QStringList DBAnalyze::GetAllURLs(QList<qint64> &ids)
{
    QStringList urls;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT url,urlid FROM ourWebsite"));
    if (!rs)
        return urls;
    for (; !rs->Eof(); rs->MoveNext()) {
        urls << AppendFullURL(rs->IdxField(1).StringValue());
        ids << rs->IdxField(2).Int64Value();
        platform::Thread::YieldToNext();
    }
    return urls;
}

QString DBAnalyze::GetTitleForURL(qint64 pageId)
{
    return withoutNul(firstText(SQLSelect(QStringLiteral("SELECT title FROM ourWebsite WHERE urlid=? LIMIT 1"), {pageId})));
}

qint32 DBAnalyze::GetTotalLinkCountForURL(qint64 pageId)
{
    // An empty column makes the sum NULL, which reads as 0.
    return firstInteger(SQLSelect(
        QStringLiteral("SELECT outboundLinks+internalLinks FROM ourWebsite WHERE urlid=? LIMIT 1"), {pageId}));
}

QList<LinkItem> DBAnalyze::GetLinksForURL(qint64 pageId)
{
    QList<LinkItem> links;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT link,anchor,title,id FROM anchors WHERE urlid=?"), {pageId});
    if (!rs)
        return links;
    for (; !rs->Eof(); rs->MoveNext()) {
        LinkItem item;
        item.URL(rs->IdxField(1).StringValue());
        item.Anchor(rs->IdxField(2).StringValue());
        item.Title(rs->IdxField(3).StringValue());
        item.ID(rs->IdxField(4).Int64Value());
        links << item;
        platform::Thread::YieldToNext();
    }
    return links;
}

QList<LinkItem> DBAnalyze::GetLinksToURL(qint64 pageId, bool distinct, const platform::FolderItem &siteFolder)
{
    return GetLinksToURL(GetFoundURLForId(pageId), distinct, siteFolder);
}

namespace {

// What a query for the links to one page asks of a stored link, from the page's URL.
struct TargetPattern
{
    QString fileName;
    QString parentName;
    bool folderLinksCount = false;
};

TargetPattern targetPattern(const QString &target)
{
    TargetPattern t;
    t.fileName = mURLs::GetURLFileName(target);
    t.parentName = mURLs::GetParentDirectory(target);
    const QString baseName = FileCommands::NameWithoutExtension(t.fileName);
    t.folderLinksCount
        = platform::TextEquals(baseName, QStringLiteral("index")) || platform::TextEquals(baseName, QStringLiteral("main"));
    return t;
}

// Where a stored link on the page at source leads.
QString resolveLink(const QString &link, const QString &source, bool haveFolder, const QString &folderURL)
{
    return (haveFolder && link.startsWith(QLatin1Char('/'))) ? folderURL + link.mid(1)
                                                             : mURLs::ResolveRelativeURL(link, source);
}

bool leadsTo(const QString &resolved, const QString &target, const QString &fileName)
{
    return platform::TextEquals(resolved, target) || platform::TextEquals(resolved + fileName, target);
}

// The change count of this connection, the schema's version and other connections' commits: equal
// marks, equal data.
QString changeMark(DBAnalyze &db)
{
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(
        QStringLiteral("SELECT total_changes()||' '||(SELECT schema_version FROM pragma_schema_version)||' '||"
                       "(SELECT data_version FROM pragma_data_version)"));
    if (!rs || db.LastErrorCode() != 0 || rs->Eof())
        return {};
    return rs->IdxField(1).StringValue();
}

} // namespace

QList<LinkItem> DBAnalyze::GetLinksToURL(const QString &target, bool distinct, const platform::FolderItem &siteFolder)
{
    QList<LinkItem> links;
    if (target.isEmpty())
        return links;
    const TargetPattern t = targetPattern(target);
    const QString &fileName = t.fileName;

    // The patterns only narrow the candidates (LIKE ignores ASCII case and treats "%" and "_" in the
    // name as wildcards); the resolved comparison below decides. The link keys find the rows by index;
    // the patterns then keep exactly the rows they always kept, in the order of a scan of anchors.
    const QStringList keys = m_linkKeys ? AnchorKey::ForPage(fileName, t.parentName, t.folderLinksCount) : QStringList();
    QString sql = QStringLiteral("SELECT ourWebsite.url,ourWebsite.urlid,anchors.anchor,anchors.title,anchors.link "
                                 "FROM anchors JOIN ourWebsite ON anchors.urlid=ourWebsite.urlid WHERE ");
    QVariantList binds;
    if (!keys.isEmpty()) {
        sql += keys.size() == 2 ? QStringLiteral("anchors.linkKey IN (?,?) AND ")
                                : QStringLiteral("anchors.linkKey IN (?,?,?) AND ");
        for (const QString &key : keys)
            binds << key;
    }
    // A pattern written as a bare parameter makes SQLite prepare the statement again for every new
    // pattern (it might serve an index when it has no leading wildcard, which these never lack); as
    // an expression of the same text it is prepared once and kept.
    binds << QStringLiteral("%") + fileName;
    if (t.folderLinksCount) {
        sql += QStringLiteral("(anchors.link LIKE ?||'' OR anchors.link LIKE ?||'')");
        binds << QStringLiteral("%") + t.parentName + QStringLiteral("/");
    } else {
        sql += QStringLiteral("anchors.link LIKE ?||''");
    }
    sql += QStringLiteral(" ORDER BY anchors.id");
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(sql, binds);
    if (!rs)
        return links;

    const bool haveFolder = FileCommands::FileIsOK(siteFolder);
    const QString folderURL = haveFolder ? siteFolder.URLPath() : QString();
    const QString sourceFolderURL = SiteFolderURL(); // AppendFullURL's, once for every row
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString source = sourceFolderURL + rs->IdxField(1).StringValue();
        const QString link = rs->IdxField(5).StringValue();
        if (leadsTo(resolveLink(link, source, haveFolder, folderURL), target, fileName)
            && !(distinct && mAnalyze::InLinkItemArray(links, source))) {
            LinkItem item;
            item.URL(source);
            item.Anchor(rs->IdxField(3).StringValue());
            item.Title(rs->IdxField(4).StringValue());
            item.ID(rs->IdxField(2).Int64Value());
            links << item;
        }
        platform::Thread::YieldToNext();
    }
    return links;
}

class IncomingLinkIndex
{
public:
    struct Row
    {
        LinkItem item;      // the linking page's URL, the anchor, the title and the page's id
        QString link;       // as stored
        QByteArray linkUTF8; // for the LIKE patterns, made when a page first asks for the row
        QString resolved;   // where it leads (only for rows with a link and a key)
        qint64 anchorId = 0;
    };
    QString folderPath;     // the site folder it was built for
    QString mark;           // changeMark when it was built
    std::vector<Row> rows;  // every link of every page, in anchors.id order
    QHash<QString, std::vector<qsizetype>> byKey; // places of the rows with a link and a key, by key, ascending
    QHash<qint64, std::vector<qsizetype>> byPage; // row places by the linking page's id, ascending
};

qint64 DBAnalyze::PageCount()
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT count(*) FROM ourWebsite"));
    return rs && LastErrorCode() == 0 && !rs->Eof() ? rs->IdxField(1).Int64Value() : 0;
}

std::shared_ptr<IncomingLinkIndex> DBAnalyze::MakeIncomingLinkIndex(const platform::FolderItem &siteFolder)
{
    if (!m_linkKeys)
        return nullptr;
    auto index = std::make_shared<IncomingLinkIndex>();
    index->mark = changeMark(*this);
    if (index->mark.isEmpty())
        return nullptr;
    index->folderPath = siteFolder.isNull() ? QString() : siteFolder.NativePath();
    // NULL links or keys never pass the query's LIKE or IN (such rows serve only the links of their
    // page); the rows come in the query's order.
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT ourWebsite.url,ourWebsite.urlid,anchors.anchor,anchors.title,anchors.link,anchors.linkKey,"
                       "anchors.id FROM anchors JOIN ourWebsite ON anchors.urlid=ourWebsite.urlid ORDER BY anchors.id"));
    if (!rs || LastErrorCode() != 0)
        return nullptr;
    const bool haveFolder = FileCommands::FileIsOK(siteFolder);
    const QString folderURL = haveFolder ? siteFolder.URLPath() : QString();
    const QString sourceFolderURL = SiteFolderURL();
    QString lastURL;
    QString source;
    QHash<QString, QString> resolvedTargets; // one copy of each target, shared by the rows
    // A page's links are mostly neighbours in id order, and pages repeat links (navigation at the
    // top and the bottom): each link is resolved once per run of rows of one page.
    QHash<QString, QString> resolvedOnPage;
    index->rows.reserve(static_cast<size_t>(rs->RecordCount()));
    for (; !rs->Eof(); rs->MoveNext()) {
        IncomingLinkIndex::Row row;
        // Those neighbours share one copy of their page's URL.
        const QString url = rs->IdxField(1).StringValue();
        if (url != lastURL || source.isEmpty()) {
            lastURL = url;
            source = sourceFolderURL + url;
            resolvedOnPage.clear();
        }
        row.link = rs->IdxField(5).StringValue();
        const qsizetype place = static_cast<qsizetype>(index->rows.size());
        if (!rs->IdxField(5).IsNull() && !rs->IdxField(6).IsNull()) {
            auto onPage = resolvedOnPage.constFind(row.link);
            if (onPage == resolvedOnPage.constEnd()) {
                const QString resolved = resolveLink(row.link, source, haveFolder, folderURL);
                const auto known = resolvedTargets.constFind(resolved);
                onPage = resolvedOnPage.insert(
                    row.link, known != resolvedTargets.constEnd() ? *known : *resolvedTargets.insert(resolved, resolved));
            }
            row.resolved = *onPage;
            index->byKey[rs->IdxField(6).StringValue()].push_back(place);
        }
        row.item.URL(source);
        row.item.Anchor(rs->IdxField(3).StringValue());
        row.item.Title(rs->IdxField(4).StringValue());
        row.item.ID(rs->IdxField(2).Int64Value());
        row.anchorId = rs->IdxField(7).Int64Value();
        index->byPage[row.item.GetID()].push_back(place);
        index->rows.push_back(std::move(row));
        platform::Thread::YieldToNext();
    }
    // The mark again: a change while the rows were read (code this thread yielded to) spoils them.
    if (changeMark(*this) != index->mark)
        return nullptr;
    return index;
}

QList<LinkItem> DBAnalyze::GetLinksToURL(const QString &target, const platform::FolderItem &siteFolder,
                                         IncomingLinkIndex *index)
{
    const TargetPattern t = targetPattern(target);
    const QStringList keys = index && !target.isEmpty() ? AnchorKey::ForPage(t.fileName, t.parentName, t.folderLinksCount)
                                                        : QStringList();
    if (keys.isEmpty() || index->folderPath != (siteFolder.isNull() ? QString() : siteFolder.NativePath())
        || changeMark(*this) != index->mark)
        return GetLinksToURL(target, false, siteFolder);

    // The rows of the page's keys, in anchors.id order, through the query's own LIKE.
    std::vector<qsizetype> places;
    for (const QString &key : keys) {
        const auto found = index->byKey.constFind(key);
        if (found != index->byKey.constEnd())
            places.insert(places.end(), found->begin(), found->end());
    }
    std::sort(places.begin(), places.end());
    const QByteArray filePattern = (QStringLiteral("%") + t.fileName).toUtf8();
    const QByteArray folderPattern
        = t.folderLinksCount ? (QStringLiteral("%") + t.parentName + QStringLiteral("/")).toUtf8() : QByteArray();
    QList<LinkItem> links;
    for (const qsizetype place : places) {
        IncomingLinkIndex::Row &row = index->rows[static_cast<size_t>(place)];
        if (row.linkUTF8.isNull())
            row.linkUTF8 = row.link.toUtf8();
        const QByteArray &link = row.linkUTF8;
        const bool like = sqlite3_strlike(filePattern.constData(), link.constData(), 0) == 0
            || (t.folderLinksCount && sqlite3_strlike(folderPattern.constData(), link.constData(), 0) == 0);
        if (like && leadsTo(row.resolved, target, t.fileName))
            links << row.item;
        platform::Thread::YieldToNext();
    }
    return links;
}

QList<LinkItem> DBAnalyze::GetLinksForURL(qint64 pageId, IncomingLinkIndex *index)
{
    if (!index)
        return GetLinksForURL(pageId);
    const auto found = index->byPage.constFind(pageId);
    if (found == index->byPage.constEnd() || changeMark(*this) != index->mark)
        return GetLinksForURL(pageId);
    // The query's rows by the page index come in row id order, as these do.
    QList<LinkItem> links;
    links.reserve(static_cast<qsizetype>(found->size()));
    for (const qsizetype place : *found) {
        const IncomingLinkIndex::Row &row = index->rows[static_cast<size_t>(place)];
        LinkItem item;
        item.URL(row.link);
        item.Anchor(row.item.GetAnchor());
        item.Title(row.item.GetTitle());
        item.ID(row.anchorId);
        links << item;
        platform::Thread::YieldToNext();
    }
    return links;
}

QString DBAnalyze::GetKeywordsForURL(qint64 pageId)
{
    QStringList captions;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT caption FROM meta WHERE urlid=? AND name='keywords'"), {pageId});
    if (!rs)
        return {};
    for (; !rs->Eof(); rs->MoveNext()) {
        captions << platform::Trim(rs->IdxField(1).StringValue());
        platform::Thread::YieldToNext();
    }
    return captions.join(QLatin1Char(','));
}

QString DBAnalyze::GetDescriptionForURL(qint64 pageId)
{
    return firstText(
        SQLSelect(QStringLiteral("SELECT caption FROM meta WHERE urlid=? AND name='description' LIMIT 1"), {pageId}));
}

QString DBAnalyze::GetMetaTag(qint64 pageId, const QString &name)
{
    return withoutNul(
        firstText(SQLSelect(QStringLiteral("SELECT caption FROM meta WHERE urlid=? AND name=? LIMIT 1"), {pageId, name})));
}

qint32 DBAnalyze::GetHeaderCount(qint64 pageId, const QString &level)
{
    const qint32 count = firstInteger(
        SQLSelect(QStringLiteral("SELECT COUNT(id) FROM headers WHERE urlid=? AND headerLevel=?"), {pageId, level}));
    return LastErrorCode() == 0 ? count : 0;
}

qint32 DBAnalyze::GetHeaderPosition(qint64 pageId, const QString &level)
{
    return firstInteger(
        SQLSelect(QStringLiteral("SELECT position FROM headers WHERE urlid=? AND headerLevel=? LIMIT 1"), {pageId, level}));
}

qint32 DBAnalyze::ourWebsiteGetPageSize(qint64 pageId)
{
    return firstInteger(SQLSelect(QStringLiteral("SELECT pageSize FROM ourWebsite WHERE urlid=? LIMIT 1"), {pageId}));
}

// Page-order lists break ties of position by row id, so that two readers of one table give their
// rows in one order.
QStringList DBAnalyze::GetHeadersForURL(qint64 pageId, QList<qint64> &ids, QStringList &levels)
{
    QStringList captions;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT id,caption,headerLevel FROM headers WHERE urlid=? ORDER BY position ASC,id ASC"), {pageId});
    if (!rs)
        return captions;
    for (; !rs->Eof(); rs->MoveNext()) {
        ids << rs->IdxField(1).Int64Value();
        captions << rs->IdxField(2).StringValue();
        levels << rs->IdxField(3).StringValue();
        platform::Thread::YieldToNext();
    }
    return captions;
}

void DBAnalyze::GetHeaderPositionsForURL(qint64 pageId, QList<qint32> &positions)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT position FROM headers WHERE urlid=? ORDER BY position ASC,id ASC"), {pageId});
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        positions << rs->IdxField(1).IntegerValue();
        platform::Thread::YieldToNext();
    }
}

void DBAnalyze::GetImageAltAndPositionsForURL(qint64 pageId, QStringList &alts, QList<qint32> &positions)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT alt,position FROM images WHERE urlid=? ORDER BY position ASC,id ASC"), {pageId});
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        alts << rs->IdxField(1).StringValue();
        positions << rs->IdxField(2).IntegerValue();
        platform::Thread::YieldToNext();
    }
}

QStringList DBAnalyze::GetImagesAndAltsForURL(qint64 pageId, QStringList &alts)
{
    QStringList names;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT imagename,alt FROM images WHERE urlid=? ORDER BY position ASC,id ASC"), {pageId});
    if (!rs)
        return names;
    for (; !rs->Eof(); rs->MoveNext()) {
        names << rs->IdxField(1).StringValue();
        alts << rs->IdxField(2).StringValue();
        platform::Thread::YieldToNext();
    }
    return names;
}

bool DBAnalyze::ourWebsiteIsIndexed(qint64 pageId)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT title FROM ourWebsite WHERE urlid=? LIMIT 1"), {pageId});
    return rs && !rs->Eof() && !rs->IdxField(1).Value().isNull();
}

QMap<qint64, platform::Dictionary> DBAnalyze::GetAllURLDetails()
{
    QMap<qint64, platform::Dictionary> details;
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT * FROM urls"));
    if (!rs)
        return details;
    const QStringList columns = rs->ColumnNames();
    for (; !rs->Eof(); rs->MoveNext()) {
        platform::Dictionary row;
        for (int i = 0; i < columns.size(); ++i)
            row.Value(columns.at(i), rs->IdxField(i + 1).Value());
        details.insert(rs->Field(QStringLiteral("urlid")).Int64Value(), row);
        platform::Thread::YieldToNext();
    }
    return details;
}
