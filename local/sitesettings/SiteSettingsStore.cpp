#include "SiteSettingsStore.h"

#include <analysis/HTTPRobots.h>
#include <analysis/chtaccessReader.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/FileCommands.h>
#include <foundation/RelativePath.h>
#include <foundation/mURLs.h>
#include <local/icons/Favicon.h>
#include <platform/RecordSet.h>
#include <platform/SafeFile.h>
#include <platform/text.h>

#include <QUrl>

namespace SiteSettingsStore {

QString RobotsPath(const QString &row)
{
    // RFC 9309 matches a rule against the address's path, which begins with "/": "page.html" would match nothing.
    if (row.isEmpty() || row.startsWith(u'/') || row.startsWith(u'*'))
        return row;
    return u'/' + row;
}

namespace {

const QString kDisallow = QStringLiteral("Disallow");

// The domain .htaccess was last written for, while the project keeps another that no Update has written
// yet; "=" before it, so that an empty domain is a value too (an empty option is no option).
const QString kHtaccessDomain = QStringLiteral("HtaccessDomain");

// Characters a 404 path keeps as they are: unreserved ones and the delimiters of a path and its query.
const QByteArray kPathKeeps = QByteArrayLiteral("/?=&;:@!$'()*+,-._~");

QList<BlockedPage> blockedRows(const HTTPRobots &robots)
{
    QList<BlockedPage> rows;
    for (const HTTPRobots::Rule &rule : robots.Rules())
        if (rule.kind == kDisallow)
            rows.append({rule.path, rule.agent});
    return rows;
}

// The rows of `from` that `to` does not hold, counted: two equal rows need two equal rows to match.
QList<BlockedPage> rowsNotIn(const QList<BlockedPage> &from, const QList<BlockedPage> &to)
{
    QList<BlockedPage> left = to;
    QList<BlockedPage> missing;
    for (const BlockedPage &row : from) {
        const qsizetype at = left.indexOf(row);
        if (at >= 0)
            left.removeAt(at);
        else
            missing.append(row);
    }
    return missing;
}

} // namespace

QStringList AgentOptions()
{
    return {QStringLiteral("*"), QStringLiteral("Googlebot"), QStringLiteral("Googlebot-Image"), QStringLiteral("msnbot")};
}

QString NewSitemapRow(const QString &typedDomain)
{
    return QStringLiteral("http://www.") + typedDomain + QStringLiteral("/sitemap.xml");
}

QString kChoose404Page()
{
    return QStringLiteral("Choose the page for 404 not found pages.\r"
                          "The box \"Forward 404 not found pages to:\" is ticked, but no page is chosen. Choose a page of your "
                          "website, or untick the box.");
}

std::optional<QStringList> SitePageRows(DBAnalyze *db)
{
    if (!db)
        return std::nullopt;
    const platform::FolderItem site = db->GetWebsiteFolder();
    if (site.isNull())
        return std::nullopt;
    QStringList rows;
    for (const QString &address : db->GetAllSiteFiles()) {
        const QString query = mURLs::GetVariableString(address);
        // The file is the page without its query part, which the row then shows after the path.
        const QString withoutQuery = query.isEmpty() ? address : address.left(address.size() - query.size());
        const platform::FolderItem file = platform::FolderItem::fromURLPath(withoutQuery);
        if (!FileCommands::FileIsOK(file) || !mAnalyze::IsHTMLFile(file))
            continue;
        const QString relative = RelativePath::CreateRelativePath(site, file, false);
        if (relative.isEmpty())
            continue;
        rows << relative + query;
    }
    return rows;
}

int FindPageRow(const QStringList &rows, const QString &path)
{
    const QString wanted = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QString ErrorDocumentPath(const QString &row)
{
    return QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(row, kPathKeeps));
}

QString PageOfErrorDocument(const QString &path)
{
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    return decoded.startsWith(QLatin1Char('/')) ? decoded.mid(1) : decoded;
}

RobotsAsLoaded LoadRobots(const platform::FolderItem &siteFolder)
{
    HTTPRobots robots;
    robots.ParseFromFile(siteFolder);
    return {blockedRows(robots), robots.XMLFileLocations};
}

bool SameRows(const QList<BlockedPage> &a, const QList<BlockedPage> &b)
{
    return a.size() == b.size() && rowsNotIn(a, b).isEmpty();
}

HtaccessSettings HtaccessSettingsOf(const Values &values)
{
    return {values.preferredDomain, values.forward404 ? ErrorDocumentPath(values.page404) : QString(), values.domain};
}

Values Load(DBAnalyze &db, const platform::FolderItem &siteFolder)
{
    Values values;
    values.headerCode = db.GetSiteHeaderContent();
    values.footerCode = db.GetSiteFooterContent();
    values.domain = db.GetDomainName();
    values.favicon = db.GetFaviconData();

    HTTPRobots robots;
    robots.ParseFromFile(siteFolder);
    if (!robots.ReadRefusal().isEmpty())
        values.notRead << robots.ReadRefusal();
    values.robotsAsLoaded = RobotsAsLoaded{blockedRows(robots), robots.XMLFileLocations};
    values.blockedPages = values.robotsAsLoaded->blockedPages;
    values.sitemaps = values.robotsAsLoaded->sitemaps;

    chtaccessReader htaccess;
    htaccess.domain = values.domain;
    htaccess.ParseFromFile(siteFolder);
    if (!htaccess.ReadRefusal().isEmpty())
        values.notRead << htaccess.ReadRefusal();
    values.preferredDomain = htaccess.preferredDomain;
    values.hideDirectoryListings = htaccess.doHideDirectoryListings;
    values.forward404 = !htaccess.ErrorDocument404.isEmpty();
    values.page404 = values.forward404 ? PageOfErrorDocument(htaccess.ErrorDocument404) : QString();
    values.htaccessAsLoaded = HtaccessSettingsOf(values);
    if (const QString written = db.GetOption(kHtaccessDomain); written.startsWith(u'='))
        values.htaccessAsLoaded->domain = written.mid(1);
    return values;
}

Outcome Update(DBAnalyze *db, const platform::FolderItem &siteFolder, const Values &values, const platform::Picture *favicon)
{
    Outcome outcome;
    if (!db)
        return outcome;
    if (!FileCommands::FileIsOK(siteFolder) || !siteFolder.IsFolder()) {
        // Nothing is written into a folder that is not there; the user learns which one was looked for.
        outcome.message = QStringLiteral("Your site settings could not be saved.\r%1\n\nThe site folder could not be "
                                         "found: it was moved, renamed or deleted since the project was opened. Nothing "
                                         "was written.")
                              .arg(siteFolder.NativePath());
        return outcome;
    }
    if (values.forward404 && values.page404.isEmpty()) {
        outcome.message = kChoose404Page();
        return outcome;
    }
    outcome.written = true;

    // Each option is written with several statements: the last failure among them is kept.
    db->ClearLastFailure();
    db->SetSiteHeaderContent(values.headerCode);
    db->SetSiteFooterContent(values.footerCode);
    db->SetDomainName(values.domain);
    const QString notRecorded = db->LastFailureMessage();

    // Each file named once, with its cause: the writer's message may begin by naming the file too.
    QStringList named;
    const auto failed = [&](const QString &name, const QString &why) {
        const QString path = siteFolder.Child(name).NativePath();
        outcome.failedFiles << path;
        const QString cause = platform::writeFailureCause(path, why);
        QString entry = cause.isEmpty() ? path : path + QStringLiteral(": ") + cause;
        if (!entry.endsWith(u'.'))
            entry += u'.';
        named << entry;
    };

    // The file is read again, so the user's lines and the listing option are those it holds now. It is
    // written only when the block the settings make differs from the one the loaded settings make (a
    // save of other settings never creates or touches it).
    chtaccessReader htaccess;
    const bool readable = htaccess.ParseFromFile(siteFolder);
    const auto blockOf = [&htaccess](const HtaccessSettings &settings) {
        chtaccessReader block = htaccess;
        block.domain = settings.domain;
        block.preferredDomain = settings.preferredDomain;
        block.ErrorDocument404 = settings.errorDocument404;
        return block;
    };
    const HtaccessSettings wanted = HtaccessSettingsOf(values);
    const HtaccessSettings loaded = values.htaccessAsLoaded.value_or(
        HtaccessSettings{htaccess.preferredDomain, htaccess.ErrorDocument404, values.domain});
    chtaccessReader written = blockOf(wanted);
    QString why;
    if (written.BuildContent() != blockOf(loaded).BuildContent()) {
        // A 404 page the user left as loaded keeps the path the file holds, byte for byte: the row's
        // encoding ("/my page.html" as "/my%20page.html") would change a line the user did not touch.
        if (wanted.errorDocument404 == loaded.errorDocument404)
            written.ErrorDocument404 = htaccess.ErrorDocument404;
        if (!readable)
            failed(QStringLiteral(".htaccess"), !htaccess.FolderReplaced().isEmpty()
                                                    ? htaccess.FolderReplaced()
                                                    : QStringLiteral("it could not be read, so it is left as it is"));
        else if (!written.WriteContent(siteFolder, &why))
            failed(QStringLiteral(".htaccess"), why);
    }
    // The file's block is now the one of the domain the project keeps (written, or the same either way).
    if (!db->GetOption(kHtaccessDomain).isEmpty()
        && !outcome.failedFiles.contains(siteFolder.Child(QStringLiteral(".htaccess")).NativePath())) {
        db->AddOption(kHtaccessDomain, QString());
        db->WriteOptionsToDB();
    }

    // The rows' changes since the load, made in the file as it is now: the rules no row shows, the
    // groups and every other line stay as they are.
    HTTPRobots robots;
    robots.ParseFromFile(siteFolder);
    const RobotsAsLoaded before = values.robotsAsLoaded.value_or(RobotsAsLoaded{blockedRows(robots), robots.XMLFileLocations});
    for (const BlockedPage &row : rowsNotIn(before.blockedPages, values.blockedPages))
        robots.RemoveRule(HTTPRobots::AgentsOf(row.agent), row.path, kDisallow);
    for (const BlockedPage &row : rowsNotIn(values.blockedPages, before.blockedPages))
        robots.SetRule(HTTPRobots::AgentsOf(row.agent), RobotsPath(row.path), kDisallow);
    if (values.sitemaps != before.sitemaps)
        robots.XMLFileLocations = values.sitemaps;
    why.clear();
    // Nothing changed: the file keeps its bytes and its date.
    if (robots.Changed() && !robots.SaveRobots(siteFolder, &why))
        failed(QStringLiteral("robots.txt"), why);

    why.clear();
    if (!Favicon::CreateFavicon(favicon, siteFolder, &why))
        failed(QStringLiteral("favicon.ico"), why);

    if (!outcome.failedFiles.isEmpty()) {
        outcome.message = QStringLiteral("Some of your site settings could not be saved.\r")
                          + (outcome.failedFiles.size() == 1 ? QStringLiteral("This file could not be written: ")
                                                             : QStringLiteral("These files could not be written: "))
                          + named.join(QLatin1Char(' ')) + QLatin1Char(' ')
                          + (notRecorded.isEmpty() ? QStringLiteral("The other settings were saved.") : QString());
    }
    if (!notRecorded.isEmpty()) {
        if (outcome.message.isEmpty())
            outcome.message = QStringLiteral("Some of your site settings could not be saved.\r");
        outcome.message += QStringLiteral("The project could not record the head code, the footer code and the domain: ")
                           + notRecorded + QLatin1Char('.');
    }
    return outcome;
}

bool KeepInProject(DBAnalyze &db, const Values &values, const Values &shown)
{
    db.ClearLastFailure();
    if (values.headerCode != shown.headerCode)
        db.SetSiteHeaderContent(values.headerCode);
    if (values.footerCode != shown.footerCode)
        db.SetSiteFooterContent(values.footerCode);
    if (values.domain != shown.domain) {
        // .htaccess still holds the block of the domain it was written for: the next Update compares with that.
        if (db.GetOption(kHtaccessDomain).isEmpty())
            db.AddOption(kHtaccessDomain, u'=' + (shown.htaccessAsLoaded ? shown.htaccessAsLoaded->domain : shown.domain));
        db.SetDomainName(values.domain);
    }
    return db.LastFailureMessage().isEmpty();
}

bool RecordWrittenPage(DBAnalyze &db, const platform::FolderItem &page, const QByteArray &content,
                       const mAnalyze::PageRewrite *rewrite)
{
    const platform::FolderItem site = db.GetWebsiteFolder();
    if (site.isNull())
        return false;
    // The stored address, as the page list stores it: the file's URL after the site folder's.
    QString path = page.URLPath();
    if (!path.startsWith(site.URLPath()))
        return false;
    path = platform::ReplaceAll(path.mid(site.URLPath().size()), QStringLiteral("%3F"), QStringLiteral("?"));
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT urlid FROM ourWebsite WHERE url=? LIMIT 1"), {path});
    if (!rs || rs->RecordCount() == 0)
        return false;
    const qint64 id = rs->IdxField(1).Int64Value();
    // Read again as written, as Apply does: the code moved every element after it, and Apply finds
    // the stored headings and images by position and tells edits from the page by the stored body.
    const bool indexed = rewrite
        ? mAnalyze::ReindexEditedPage(*rewrite, content, db, id, page, QString())
        : mAnalyze::AddPageToDB(content, db, id, page, QString());
    if (!indexed)
        return false;
    db.SetfileModifiedDateforURLid(id, page.ModificationDate());
    db.ourWebsiteSetModifiedOutsideOfOrvanta(id);
    return true;
}

} // namespace SiteSettingsStore
