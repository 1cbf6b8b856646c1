#pragma once

#include "LinkList.h"

#include <db/LinkItem.h>
#include <platform/Date.h>
#include <platform/Dictionary.h>
#include <platform/FolderItem.h>
#include <platform/TextEncoding.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DBAnalyze;
class fileParser;

// Page indexing, the word lists, the web-page file tests and the external files of a downloaded
// page. Sources by topic:
//   mAnalyze.cpp               indexing one page into the project database
//   mAnalyze_files.cpp         word lists and web-page file tests
//   mAnalyze_externalfiles.cpp external files and relinking
// Every function runs on its caller's thread; the lists below are filled once at application open,
// before any worker runs, and only read afterwards.
namespace mAnalyze {

// Indexing (mAnalyze.cpp).
//
// Writes one page's meta tags, links with their counts, headings, images, title, file date and size
// and whole text into the project database, for the existing ourWebsite row `urlid`. The page's
// elements are those of PageElements (the writers' tokenisation); stored positions are byte offsets
// of each element's "<". Texts are decoded with the page's charset. The page's heading and image
// rows are marked before its pass and the ones not found again are swept after it, whether or not a
// whole-site load marked every row first.
//
// ownSite is the project's domain (DBAnalyze::GetDomainName(), "example.com"): an absolute link to
// that host counts as internal; with an empty ownSite only relative links do. furtherSite is unused.
// False when any database write failed (rows written before stay) or the pattern engine gave up
// (its message is shown); database message boxes are the caller's to switch off.
bool AddPageToDB(const fileParser &page, DBAnalyze &db, qint64 urlid, const platform::FolderItem &file,
                 const QString &ownSite, const QString &furtherSite = {});
// The same for bare page bytes, whose charset is guessed from their Content-Type or charset meta tag.
bool AddPageToDB(const QByteArray &page, DBAnalyze &db, qint64 urlid, const platform::FolderItem &file,
                 const QString &ownSite, const QString &furtherSite = {});
// One change of a page's bytes: `removed` bytes at `offset` gave way to `inserted` bytes, the offset
// counted in the page as the changes before it left it.
struct ByteEdit
{
    int offset = 0;
    int removed = 0;
    int inserted = 0;
};
// A page's bytes before it was changed, the date and size its file had then (size -1: unknown), and
// the changes made, in order.
struct PageRewrite
{
    QByteArray before;
    platform::Date beforeModified;
    qint64 beforeSize = -1;
    std::vector<ByteEdit> edits;
};
// The one change that turns before into after (their common start and common end left out).
ByteEdit EditBetween(const QByteArray &before, const QByteArray &after);
// Indexes `after`, the page `rewrite.before` changed by the rewrite's edits, as AddPageToDB does. When
// the stored index is that of the page before (its stored file date and size are the ones the file had,
// as a site load judges it; its row counts match; no saved twins), the charset is the same, and every
// element outside the edits is the same element moved, only what changed is written: positions moved,
// the links the edits added after the page's others, counts, date, size and text. Otherwise the page is
// indexed whole. The stored result is the same either way.
bool ReindexEditedPage(const PageRewrite &rewrite, const QByteArray &after, DBAnalyze &db, qint64 urlid,
                       const platform::FolderItem &file, const QString &ownSite);
// Whether a link address counts as internal: a relative address, or an absolute one ("//host/..."
// included) on ownSite's host (letter case ignored; a port or path may follow, a longer host such
// as "example.com.evil.org" is not the site).
bool IsInternalLink(const QString &address, const QString &ownSite);
// The attributes that key a meta tag, in order: the first that is not blank gives the key.
inline constexpr const char *kMetaKeyAttributes[] = {"name", "http-equiv", "property", "itemprop"};
// The key a meta tag is stored under and the page writers find it by: "name", else "http-equiv",
// else "property", else "itemprop", trimmed (blank ones passed over); a tag with none of them but a
// "charset" is stored as "charset" with that value as its content.
void MetaTagKey(const platform::Dictionary &attributes, QString &name, QString &content);

// Word lists and web-page file tests (mAnalyze_files.cpp).
//
// The bad words that the advisor counts in a page's content; null until LoadStopWords made it.
// Like StringFunctions::Stopwords, a reload assigns a new dictionary and readers copy the pointer.
extern std::shared_ptr<platform::Dictionary> swearWords;
// Extensions without their dot, filled by LoadnonHTMLFileExtensions.
extern QStringList notHTMLFiles;        // never web pages
extern QStringList isHTMLFileExtension; // always web pages
extern QStringList couldBeHTMLFile;     // remote file names that may hold a web page

// Loads StringFunctions::Stopwords from "stopwords.txt" and swearWords from "badwords.txt" of the
// resources: Base64 text of words separated by carriage returns, each piece one key (not trimmed).
// A missing file leaves its list empty; a stop-word file that exists but cannot be read ends the
// load before the bad-word list is made.
void LoadStopWords();
// The words of one word-list file's content, in order (decoded Base64, split at carriage returns).
QStringList DecodeWordList(const QByteArray &fileContent);
// Appends the fixed extensions to the three lists (once, at application open).
void LoadnonHTMLFileExtensions();
// Whether a local file is a web page: by its extension when listed, else by "<html" or "<body" in its
// first 10000 bytes. False for a missing item, a folder, and a file that cannot be read.
bool IsHTMLFile(const platform::FolderItem &file);
// Whether a bare file name may hold a web page (its extension is in couldBeHTMLFile).
bool checkIfCouldBeHTMLFile(const QString &fileName);
// Whether `file`, as a folder listing named it, could be a page (checkIfCouldBeHTMLFile) whose own name is not
// valid UTF-8: the name as decoded (with U+FFFD for the bytes it could not decode) names no file, so the page
// cannot be read by it. The load names such a page as not read.
bool IsPageWithUndecodableName(const platform::FolderItem &file);

// External files and relinking (mAnalyze_externalfiles.cpp).
//
// The addresses of the files a page loads ("src" of img and script tags, "href" of link tags) and,
// with includeLinks, the "href" of its anchors and the targets of refresh meta tags, in page order,
// as written; empty and blank addresses left out.
QStringList GetAllExternalFiles(const QString &page, bool includeLinks);
QStringList GetAllExternalFiles(const QByteArray &page, bool includeLinks,
                                const platform::TextEncoding &encoding = platform::TextEncoding::UTF8());
// For a downloaded page: the "href" of its anchors and the targets of its refresh meta tags, in
// page order, as written (only with includeLinks). With relink, relative "src" of img and script and
// "href" of link tags are rewritten in place into absolute addresses against baseAddress ("http://"
// put in front when it has no scheme), or against the page's "base" tag for the tags after it;
// foundBase gets that base tag's resolved address ("" without one). The bytes form keeps every byte
// outside a rewritten tag; the page's charset decodes and encodes the tags. With resources, the same
// pass also gives the "src" of img and script and the "href" of link tags as written (before relinking),
// and the files other tags load ("data" of object, "src" of embed, iframe, frame, source, video and
// audio; not relinked), in page order: a crawl needs both lists and reads the page once.
QStringList GetAllExternalFilesAndRelinkFiles(QByteArray &page, bool includeLinks, bool relink,
                                              const QString &baseAddress, QString &foundBase,
                                              const platform::TextEncoding &encoding = platform::TextEncoding::UTF8(),
                                              QStringList *resources = nullptr);
// Where a page goes piece by piece, in order, as it is read; false stops the reading.
using PageSink = std::function<bool(QByteArrayView bytes)>;
// The same, the addresses appended to compact lists: a crawl's page may name millions. With out, the page
// (relinked when asked) goes to out in pieces and `page` is left as it came: a relinked page, up to twice
// as long, is then never held whole beside it. A refusal of out ends the reading there.
void GetAllExternalFilesAndRelinkFiles(QByteArray &page, bool includeLinks, bool relink, const QString &baseAddress,
                                       QString &foundBase, const platform::TextEncoding &encoding, LinkList &links,
                                       LinkList *resources, const PageSink &out = {});
QStringList GetAllExternalFilesAndRelinkFiles(QString &page, bool includeLinks, bool relink, const QString &baseAddress,
                                              QString &foundBase);
// The address a refresh meta tag's content names ("5; URL=next.html" gives "next.html").
QString RefreshAddress(const QString &content);

} // namespace mAnalyze
