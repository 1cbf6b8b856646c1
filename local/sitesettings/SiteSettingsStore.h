#pragma once

#include <analysis/mAnalyze.h>

#include <platform/FolderItem.h>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DBAnalyze;
namespace platform {
class Picture;
}

// The site settings as the settings window shows them, without its widgets: where each value comes from
// (the project's options, robots.txt and .htaccess in the site folder) and how Update writes them back.
namespace SiteSettingsStore {

// The user agents the "Bot" column offers, in this order.
QStringList AgentOptions();
// The row the add button of each list appends (the sitemap row from the domain field as typed).
inline QString NewBlockedPath() { return QStringLiteral("pagename.html"); }
// A row's path as robots.txt takes it: a leading "/" added to a page name; a path, a "*" pattern and the
// empty rule stay as they are.
QString RobotsPath(const QString &row);
inline QString NewBlockedAgent() { return QStringLiteral("*"); }
QString NewSitemapRow(const QString &typedDomain);

// One row of the blocked-pages list: a Disallow rule of robots.txt and the group it stands in, shown by
// the group's agents ("Googlebot, Bingbot" for a group of two agent lines; empty for rules before any).
struct BlockedPage
{
    QString path;
    QString agent;
    bool operator==(const BlockedPage &) const = default;
};

// What Load read from robots.txt: Update writes the difference between these and the window's rows into
// the file as it is then, so the rules the rows cannot show, and a change made outside, stay.
struct RobotsAsLoaded
{
    QList<BlockedPage> blockedPages;
    QStringList sitemaps;
};

// The settings the program's .htaccess block is made of, as Update compares them: a save writes the file
// only when they differ from those loaded.
struct HtaccessSettings
{
    int preferredDomain = 0;  // chtaccessReader::domainNoPreference / domainWWW / domainNonWWW
    QString errorDocument404; // the 404 path as written (ErrorDocumentPath), empty for none
    QString domain;           // as typed; the block holds its bare host
};

// What the window holds.
struct Values
{
    QString headerCode;
    QString footerCode;
    QString domain;
    int preferredDomain = 0;              // chtaccessReader::domainNoPreference / domainWWW / domainNonWWW
    bool hideDirectoryListings = false;   // passes through from the file; the window never shows it
    bool forward404 = false;
    QString page404;                      // the page's row text (relative path, decoded), empty for none
    QList<BlockedPage> blockedPages;      // the file's Disallow rules, group by group in file order
    QStringList sitemaps;
    std::optional<RobotsAsLoaded> robotsAsLoaded; // set by Load; without it the file as it is now stands in
    std::optional<HtaccessSettings> htaccessAsLoaded; // likewise for .htaccess
    QImage favicon;                       // null when the project has none
    // Set by Load: robots.txt and .htaccess when they are there and were not read (a named pipe, a device, a
    // file over the limit), each "<path> was not read: <why>". Update leaves them as they are.
    QStringList notRead;
};

// The rows of the 404-page popup: each stored page whose file exists and is a web page, as its path
// relative to the site folder followed by the address's query part, in the database's order. Nothing
// (the popup is disabled, its rows kept) without a database or a site folder.
std::optional<QStringList> SitePageRows(DBAnalyze *db);

// The row SelectPage picks for path: one leading "/" dropped, compared ignoring letter case; -1 for none.
int FindPageRow(const QStringList &rows, const QString &path);

// The 404 path written into .htaccess for a row: "/" and the row percent-encoded, so no blank, CR, LF or
// other character of a file name can end the directive or start another; "/", "?", "=" and "&" stay.
QString ErrorDocumentPath(const QString &row);
// The row text of a 404 path read from .htaccess (the inverse; a leading "/" goes).
QString PageOfErrorDocument(const QString &path);

// The rows and sitemaps robots.txt of the folder holds now; none for a missing or unreadable file.
RobotsAsLoaded LoadRobots(const platform::FolderItem &siteFolder);
// Whether two lists hold the same rows, whatever their order.
bool SameRows(const QList<BlockedPage> &a, const QList<BlockedPage> &b);

// The .htaccess settings the values ask for.
HtaccessSettings HtaccessSettingsOf(const Values &values);

// Reads every value for the project and its site folder. A missing or unreadable file gives its defaults.
Values Load(DBAnalyze &db, const platform::FolderItem &siteFolder);

struct Outcome
{
    bool written = false;        // false: the guard refused (no project, no folder, no 404 page chosen)
    QStringList failedFiles;     // the files that could not be written (or read, for .htaccess)
    QString message;             // the one message to show; empty when everything was written
};

// Update: the project's options (head, footer, domain), then .htaccess, robots.txt and favicon.ico.
// Refused, with nothing written, without a project or an existing site folder, or with the 404 box
// ticked and no page chosen. A file that cannot be written, that resolves outside the site folder (a
// symbolic link), or an .htaccess that exists but cannot be read (it is never overwritten), is named in
// the message with the reason; the other files are still written. Only the files whose settings changed
// since the load are written: .htaccess when its block would read differently, robots.txt when the rows
// or the sitemaps changed (and then only the rules changed: every other line stays), favicon.ico when a
// favicon is given (the window gives one only when the user picked it).
Outcome Update(DBAnalyze *db, const platform::FolderItem &siteFolder, const Values &values,
               const platform::Picture *favicon);

// Keeps the values the window holds but did not Update (a close answered "Don't Update", a quit that asks
// nobody) where the project keeps them: the head and footer code and the domain, those that differ from
// `shown` (the values as the window last loaded or stored them). No file is written, and the rest (robots.txt's
// rows and sitemaps, the preferred domain and the 404 page) lives only in the files, so it is not kept. The
// next Load compares .htaccess's block with the domain the file was written for, so the next Update writes
// the kept domain into it. False when the project could not record them (its LastFailureMessage says why).
bool KeepInProject(DBAnalyze &db, const Values &values, const Values &shown);

// The message for the refusal with the 404 box ticked and no page chosen.
QString kChoose404Page();

// Records a page the head-and-footer walk wrote, as Apply does: the page indexed again (its new
// body, values and element positions), its file date and not modified outside. Pages the project does not list are left out. False when nothing was recorded.
// With the page's rewrite, only the rows the edits changed are written where the stored index is the
// one of the page before (mAnalyze::ReindexEditedPage); the stored result is the same.
bool RecordWrittenPage(DBAnalyze &db, const platform::FolderItem &page, const QByteArray &content,
                       const mAnalyze::PageRewrite *rewrite = nullptr);

} // namespace SiteSettingsStore
