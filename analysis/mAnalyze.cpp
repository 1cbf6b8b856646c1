// Indexing one page of the user's own site into the project database.
#include "mAnalyze.h"

#include "HTMLParse.h"
#include "PageElements.h"
#include "fileParser.h"
#include "htmltext.h"

#include <db/DBAnalyze.h>
#include <foundation/FileCommands.h>
#include <foundation/mURLs.h>
#include <platform/Date.h>
#include <platform/Dialogs.h>
#include <platform/RuntimeException.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <vector>

namespace mAnalyze {
namespace {

QString attribute(const platform::Dictionary &attributes, const QString &name)
{
    return attributes.Lookup(name, QString()).toString();
}

// One call's state: the page, its charset and whether any write failed so far.
class PageIndexer
{
public:
    PageIndexer(const QByteArray &page, const platform::TextEncoding &encoding, DBAnalyze &db, qint64 urlid,
                const fileParser::FileFacts *facts)
        : m_page(page), m_encoding(encoding), m_db(db), m_urlid(urlid), m_facts(facts)
    {
    }

    bool run(const platform::FolderItem &file, const QString &ownSite);

private:
    QString text(const QByteArray &bytes) const { return m_encoding.Decode(bytes); }
    // Notes a failed write; the operation goes on where the failure only loses that row.
    bool check(bool ok)
    {
        m_failed = m_failed || !ok;
        return ok;
    }
    bool indexMetaTags(bool &pageNoFollow);
    void indexLinks(bool pageNoFollow, const QString &ownSite, int &internal, int &outbound);
    void indexHeadings();
    void indexImages(bool hadRows);

    const QByteArray &m_page;
    const platform::TextEncoding m_encoding;
    DBAnalyze &m_db;
    const qint64 m_urlid;
    const fileParser::FileFacts *m_facts; // of the file the page was read from; null: look it up
    bool m_failed = false;
};

bool PageIndexer::indexMetaTags(bool &pageNoFollow)
{
    // Both rows exist for every indexed page; a caption the page no longer has is emptied here, also
    // of the other tags the detail panes edit: one removed from the file must not live on in the
    // project, where Apply would take it for the user's value and put it back.
    if (!m_db.EmptyMetaCaptions(m_urlid, {QStringLiteral("content-language"), QStringLiteral("revisit-after"),
                                          QStringLiteral("robots")})
        || m_db.InsertMetaTag(m_urlid, QStringLiteral("keywords"), {}) < 1
        || m_db.InsertMetaTag(m_urlid, QStringLiteral("description"), {}) < 1)
        return false;
    for (const PageElements::Element &meta : PageElements::MetaTags(m_page)) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(text(meta.tag(m_page)));
        QString name;
        QString content;
        MetaTagKey(attributes, name, content);
        if (platform::TextEquals(name, QStringLiteral("robots"))
            && platform::InStr(content, QStringLiteral("nofollow")) > 0)
            pageNoFollow = true;
        if (m_db.InsertMetaTag(m_urlid, name, content) < 1)
            return false;
        platform::Thread::YieldToNext();
    }
    return true;
}

void PageIndexer::indexLinks(bool pageNoFollow, const QString &ownSite, int &internal, int &outbound)
{
    if (!check(m_db.RemoveAllLinksForPage(m_urlid)))
        return; // the old rows stay: no second copy of them
    std::vector<DBAnalyze::AnchorRow> rows;
    for (const PageElements::Element &link : PageElements::Links(m_page)) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(text(link.tag(m_page)));
        const bool noFollow = pageNoFollow
            || platform::TextEquals(platform::Trim(attribute(attributes, QStringLiteral("rel"))),
                                    QStringLiteral("nofollow"));
        const QString address = HTMLText::StripFragment(attribute(attributes, QStringLiteral("href")));
        if (IsInternalLink(address, ownSite))
            ++internal;
        else
            ++outbound;
        rows.push_back({address, text(link.inner(m_page)), attribute(attributes, QStringLiteral("title")), noFollow,
                        link.start});
        platform::Thread::YieldToNext();
    }
    check(m_db.InsertAnchorsForURL(m_urlid, rows));
}

void PageIndexer::indexHeadings()
{
    // The page's own rows are marked first, not only by a whole-site load: a page indexed on its
    // own then loses the rows of headings and images that left it (an applied heading text among
    // them) instead of listing them beside the new ones.
    check(m_db.MarkPageTagsToDelete(m_urlid));
    // A pass over the page's headings: two equal headings keep a row each. A page without rows
    // (a new one) has none to match, which saves a query a heading.
    bool hadRows = true;
    check(m_db.SetallHeaderstoUnchecked(m_urlid, &hadRows));
    for (const PageElements::Element &heading : PageElements::Headings(m_page)) {
        check(m_db.InsertHeaderTag(m_urlid, QString::fromLatin1(heading.level), text(heading.inner(m_page)),
                                   heading.start, hadRows));
        platform::Thread::YieldToNext();
    }
}

void PageIndexer::indexImages(bool hadRows)
{
    for (const PageElements::Element &image : PageElements::Images(m_page)) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(text(image.tag(m_page)));
        check(m_db.InsertImageTag(m_urlid, attribute(attributes, QStringLiteral("src")),
                                  attribute(attributes, QStringLiteral("alt")), image.start, hadRows));
        platform::Thread::YieldToNext();
    }
}

bool PageIndexer::run(const platform::FolderItem &file, const QString &ownSite)
{
    bool pageNoFollow = false;
    if (!indexMetaTags(pageNoFollow))
        return false;

    int internal = 0;
    int outbound = 0;
    indexLinks(pageNoFollow, ownSite, internal, outbound);

    indexHeadings();
    if (!m_db.RemoveAllDeletedHeaderTags(m_urlid))
        return false;

    if (bool hadImages = true; check(m_db.SetallImagestoUnchecked(m_urlid, &hadImages))) {
        indexImages(hadImages);
        if (!m_db.RemoveAllDeletedImageTags(m_urlid))
            return false;
    }

    const PageElements::Element title = PageElements::Title(m_page);
    platform::Dictionary columns;
    columns.Value(QStringLiteral("title"), title.start < 0 ? QString() : text(title.inner(m_page)));
    columns.Value(QStringLiteral("internalLinks"), internal);
    columns.Value(QStringLiteral("outboundLinks"), outbound);
    columns.Value(QStringLiteral("fileModified"),
                  (m_facts ? m_facts->modified : file.ModificationDate()).SQLDateTime());
    columns.Value(QStringLiteral("pageSize"), m_facts ? m_facts->size : file.Length());
    columns.Value(QStringLiteral("modifiedOutside"), 1);
    m_db.SetColumnsForURL(QStringLiteral("ourWebsite"), m_urlid, columns);
    check(m_db.LastErrorCode() == 0);

    // Any failed write is a failure, the generic SQL error (1) too: a caller that saw true would
    // take an incomplete index for a complete one.
    if (!m_db.InsertBodyContent(m_urlid, text(m_page)))
        return false;
    return !m_failed;
}

bool addPage(const QByteArray &page, const platform::TextEncoding &encoding, DBAnalyze &db, qint64 urlid,
             const platform::FolderItem &file, const QString &ownSite, const fileParser::FileFacts *facts)
{
    try {
        PageIndexer indexer(page, encoding.IsValid() ? encoding : platform::TextEncoding::UTF8(), db, urlid, facts);
        return indexer.run(file, ownSite);
    } catch (const platform::RegExException &e) {
        platform::Dialogs::messageBox(e.message(), {}, platform::Dialogs::Icon::Stop);
        return false;
    }
}

} // namespace

bool AddPageToDB(const fileParser &page, DBAnalyze &db, qint64 urlid, const platform::FolderItem &file,
                 const QString &ownSite, const QString & /*furtherSite*/)
{
    // The facts of the load hold for the file only when the page was read from it (and not written since).
    const std::optional<fileParser::FileFacts> &facts = page.LoadedFileFacts();
    const bool sameFile = facts && !file.isNull() && facts->path == file.NativePath();
    return addPage(page.Content(), page.Encoding(), db, urlid, file, ownSite, sameFile ? &*facts : nullptr);
}

bool AddPageToDB(const QByteArray &page, DBAnalyze &db, qint64 urlid, const platform::FolderItem &file,
                 const QString &ownSite, const QString & /*furtherSite*/)
{
    // Latin-1 keeps every byte one character, so the meta tags read the same whatever the charset.
    const platform::TextEncoding encoding
        = FileCommands::GuessHTMLFileEncoding(QString::fromLatin1(page), platform::TextEncoding());
    return addPage(page, encoding, db, urlid, file, ownSite, nullptr);
}

bool IsInternalLink(const QString &address, const QString &ownSite)
{
    // "//host/path" names a host as surely as "http://host/path" does.
    const bool schemeRelative = address.startsWith(QLatin1String("//"));
    if (!schemeRelative && !mURLs::isFullURL(address))
        return true;
    QString site = mURLs::StripURLPrefix(platform::Trim(ownSite));
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    if (site.isEmpty())
        return false;
    const QString stripped = mURLs::StripURLPrefix(schemeRelative ? address.mid(2) : address);
    if (!stripped.startsWith(site, Qt::CaseInsensitive))
        return false;
    if (stripped.size() == site.size())
        return true;
    const QChar next = stripped.at(site.size());
    return next == QLatin1Char('/') || next == QLatin1Char('?') || next == QLatin1Char('#') || next == QLatin1Char(':');
}

void MetaTagKey(const platform::Dictionary &attributes, QString &name, QString &content)
{
    content = attribute(attributes, QStringLiteral("content"));
    // Trimmed, so that "description " is the page's description to the writers and the queries alike.
    for (const char *key : kMetaKeyAttributes) {
        name = platform::Trim(attribute(attributes, QLatin1String(key)));
        if (!name.isEmpty())
            return;
    }
    // <meta charset="...">: one row per page, keyed by what the tag is about.
    if (attributes.HasKey(QStringLiteral("charset"))) {
        name = QStringLiteral("charset");
        content = attribute(attributes, QStringLiteral("charset"));
    }
}

} // namespace mAnalyze
