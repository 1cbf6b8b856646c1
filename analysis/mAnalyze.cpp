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

#include <algorithm>
#include <cstddef>
#include <cstring>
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
    enum class Outcome { Done, Failed, WholePage };
    // The page as `before` changed by the edits (see ReindexEditedPage); WholePage before any write
    // when only a whole index gives the right rows.
    Outcome runEdited(const PageRewrite &rewrite, const platform::FolderItem &file, const QString &ownSite);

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
    DBAnalyze::AnchorRow linkRow(const PageElements::Element &link, bool pageNoFollow, const QString &ownSite,
                                 int &internal, int &outbound) const;
    bool pageNoFollowOf() const;
    bool storeColumnsAndText(const platform::FolderItem &file, int internal, int outbound);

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

DBAnalyze::AnchorRow PageIndexer::linkRow(const PageElements::Element &link, bool pageNoFollow, const QString &ownSite,
                                          int &internal, int &outbound) const
{
    HTMLParse parser;
    const platform::Dictionary attributes = parser.ParseTag(text(link.tag(m_page)));
    const bool noFollow = pageNoFollow
        || platform::TextEquals(platform::Trim(attribute(attributes, QStringLiteral("rel"))), QStringLiteral("nofollow"));
    const QString address = HTMLText::StripFragment(attribute(attributes, QStringLiteral("href")));
    if (IsInternalLink(address, ownSite))
        ++internal;
    else
        ++outbound;
    return {address, text(link.inner(m_page)), attribute(attributes, QStringLiteral("title")), noFollow, link.start};
}

void PageIndexer::indexLinks(bool pageNoFollow, const QString &ownSite, int &internal, int &outbound)
{
    if (!check(m_db.RemoveAllLinksForPage(m_urlid)))
        return; // the old rows stay: no second copy of them
    std::vector<DBAnalyze::AnchorRow> rows;
    for (const PageElements::Element &link : PageElements::Links(m_page)) {
        rows.push_back(linkRow(link, pageNoFollow, ownSite, internal, outbound));
        platform::Thread::YieldToNext();
    }
    check(m_db.InsertAnchorsForURL(m_urlid, rows));
}

// The page's robots meta tag says nofollow (as indexMetaTags finds it).
bool PageIndexer::pageNoFollowOf() const
{
    for (const PageElements::Element &meta : PageElements::MetaTags(m_page)) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(text(meta.tag(m_page)));
        QString name;
        QString content;
        MetaTagKey(attributes, name, content);
        if (platform::TextEquals(name, QStringLiteral("robots")) && platform::InStr(content, QStringLiteral("nofollow")) > 0)
            return true;
    }
    return false;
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

    return storeColumnsAndText(file, internal, outbound);
}

bool PageIndexer::storeColumnsAndText(const platform::FolderItem &file, int internal, int outbound)
{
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

// An edit in both pages: bytes [oldStart, oldStart + removed) of the page before became bytes
// [newStart, newStart + inserted) of the page after.
struct Span
{
    int oldStart = 0;
    int removed = 0;
    int newStart = 0;
    int inserted = 0;
};

// The edits, made one after the other, as spans in page order; false when one overlaps bytes that an
// earlier one wrote (then no old byte range stands for it).
bool spansOf(const std::vector<ByteEdit> &edits, int beforeSize, std::vector<Span> &spans)
{
    int size = beforeSize;
    for (const ByteEdit &edit : edits) {
        if (edit.offset < 0 || edit.removed < 0 || edit.inserted < 0 || edit.offset > size - edit.removed)
            return false;
        size += edit.inserted - edit.removed;
        if (edit.removed == 0 && edit.inserted == 0)
            continue;
        size_t at = 0;
        int moved = 0;
        for (; at < spans.size(); ++at) {
            const Span &span = spans[at];
            if (edit.offset + edit.removed <= span.newStart)
                break;
            if (edit.offset < span.newStart + span.inserted)
                return false;
            moved += span.inserted - span.removed;
        }
        for (size_t later = at; later < spans.size(); ++later)
            spans[later].newStart += edit.inserted - edit.removed;
        spans.insert(spans.begin() + std::ptrdiff_t(at), Span{edit.offset - moved, edit.removed, edit.offset, edit.inserted});
    }
    return true;
}

// The element lies wholly outside every edit of the page before (outsideOld) or after it (an element
// that ends where bytes were inserted, or starts there, is outside).
bool outsideOld(const PageElements::Element &element, const std::vector<Span> &spans)
{
    for (const Span &span : spans)
        if (element.start < span.oldStart + span.removed && element.end() > span.oldStart)
            return false;
    return true;
}

bool outsideNew(const PageElements::Element &element, const std::vector<Span> &spans)
{
    for (const Span &span : spans)
        if (element.start < span.newStart + span.inserted && element.end() > span.newStart)
            return false;
    return true;
}

// The bytes outside the spans are the same in both pages.
bool sameOutside(const QByteArray &before, const QByteArray &after, const std::vector<Span> &spans)
{
    int oldAt = 0;
    int newAt = 0;
    const auto same = [&](int oldEnd) {
        const int length = oldEnd - oldAt;
        return length >= 0 && newAt + length <= after.size()
            && std::memcmp(before.constData() + oldAt, after.constData() + newAt, size_t(length)) == 0;
    };
    for (const Span &span : spans) {
        if (span.newStart - newAt != span.oldStart - oldAt || !same(span.oldStart))
            return false;
        oldAt = span.oldStart + span.removed;
        newAt = span.newStart + span.inserted;
    }
    return after.size() - newAt == before.size() - oldAt && same(int(before.size()));
}

// How far the edits move an old byte outside them.
int movedBy(int oldPosition, const std::vector<Span> &spans)
{
    int moved = 0;
    for (const Span &span : spans)
        if (span.oldStart + span.removed <= oldPosition)
            moved += span.inserted - span.removed;
    return moved;
}

bool sameElementMoved(const PageElements::Element &old, const PageElements::Element &now, int moved)
{
    const auto at = [moved](int offset) { return offset < 0 ? offset : offset + moved; };
    return now.start == old.start + moved && now.length == old.length && now.tagLength == old.tagLength
        && now.innerStart == at(old.innerStart) && now.innerLength == old.innerLength
        && now.closeStart == at(old.closeStart) && now.closeLength == old.closeLength && now.level == old.level;
}

// Every element before the edits is one after them, moved, and the other way round, but for the
// after-elements inside the edits (given back in `added`, when wanted).
bool sameElementsMoved(const std::vector<PageElements::Element> &old, const std::vector<PageElements::Element> &now,
                       const std::vector<Span> &spans, std::vector<PageElements::Element> *added)
{
    size_t next = 0;
    for (const PageElements::Element &element : now) {
        if (!outsideNew(element, spans)) {
            if (added == nullptr)
                return false;
            added->push_back(element);
            continue;
        }
        if (next >= old.size() || !outsideOld(old[next], spans)
            || !sameElementMoved(old[next], element, movedBy(old[next].start, spans)))
            return false;
        ++next;
    }
    return next == old.size();
}

PageIndexer::Outcome PageIndexer::runEdited(const PageRewrite &rewrite, const platform::FolderItem &file,
                                            const QString &ownSite)
{
    const QByteArray &before = rewrite.before;
    const std::vector<ByteEdit> &edits = rewrite.edits;
    if (rewrite.beforeSize < 0)
        return Outcome::WholePage;
    std::vector<Span> spans;
    if (!spansOf(edits, int(before.size()), spans) || !sameOutside(before, m_page, spans))
        return Outcome::WholePage;
    // The old page reads with the same charset, so an element's unchanged bytes give the same texts.
    const platform::TextEncoding oldEncoding
        = FileCommands::GuessHTMLFileEncoding(QString::fromLatin1(before), platform::TextEncoding());
    if (!((oldEncoding.IsValid() ? oldEncoding : platform::TextEncoding::UTF8()) == m_encoding))
        return Outcome::WholePage;
    // All lists of one page, then of the other: the tag scan of the last page is kept.
    const std::vector<PageElements::Element> oldLinks = PageElements::Links(before);
    const PageElements::Element oldTitle = PageElements::Title(before);
    const std::vector<PageElements::Element> oldHeadings = PageElements::Headings(before);
    const std::vector<PageElements::Element> oldImages = PageElements::Images(before);
    const std::vector<PageElements::Element> oldMeta = PageElements::MetaTags(before);
    const std::vector<PageElements::Element> links = PageElements::Links(m_page);
    std::vector<PageElements::Element> addedLinks;
    if (!sameElementsMoved(oldLinks, links, spans, &addedLinks)
        || !sameElementsMoved(oldMeta, PageElements::MetaTags(m_page), spans, nullptr)
        || !sameElementsMoved(oldHeadings, PageElements::Headings(m_page), spans, nullptr)
        || !sameElementsMoved(oldImages, PageElements::Images(m_page), spans, nullptr))
        return Outcome::WholePage;
    const PageElements::Element title = PageElements::Title(m_page);
    if ((oldTitle.start < 0) != (title.start < 0)
        || (title.start >= 0
            && (!outsideOld(oldTitle, spans) || !outsideNew(title, spans)
                || !sameElementMoved(oldTitle, title, movedBy(oldTitle.start, spans)))))
        return Outcome::WholePage;
    // New links only after the page's others (the last ones of the list): row order is page order.
    if (!addedLinks.empty() && links[links.size() - addedLinks.size()].start != addedLinks.front().start)
        return Outcome::WholePage;
    DBAnalyze::StoredPageIndex stored;
    if (!m_db.GetStoredPageIndex(m_urlid, stored) || stored.hasSavedTags || stored.fileModified.isEmpty()
        || stored.fileModified != rewrite.beforeModified.SQLDateTime() || stored.pageSize != rewrite.beforeSize
        || stored.links != int(oldLinks.size()) || stored.headings != int(oldHeadings.size())
        || stored.images != int(oldImages.size()))
        return Outcome::WholePage;
    std::vector<std::pair<qint32, qint32>> shifts;
    int moved = 0;
    for (const Span &span : spans) {
        moved += span.inserted - span.removed;
        shifts.emplace_back(span.oldStart + span.removed, moved);
    }
    if (!m_db.ShiftPagePositions(m_urlid, shifts))
        return Outcome::Failed;
    int internal = stored.internalLinks;
    int outbound = stored.outboundLinks;
    if (!addedLinks.empty()) {
        const bool pageNoFollow = pageNoFollowOf();
        std::vector<DBAnalyze::AnchorRow> rows;
        for (const PageElements::Element &link : addedLinks)
            rows.push_back(linkRow(link, pageNoFollow, ownSite, internal, outbound));
        check(m_db.InsertAnchorsForURL(m_urlid, rows));
    }
    platform::Thread::YieldToNext();
    return storeColumnsAndText(file, internal, outbound) ? Outcome::Done : Outcome::Failed;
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

ByteEdit EditBetween(const QByteArray &before, const QByteArray &after)
{
    // Compared a block at a time (memcmp), then byte by byte inside the first block that differs.
    constexpr qsizetype kBlock = 256;
    const qsizetype shorter = std::min(before.size(), after.size());
    const char *const b = before.constData();
    const char *const a = after.constData();
    qsizetype head = 0;
    while (head + kBlock <= shorter && std::memcmp(b + head, a + head, kBlock) == 0)
        head += kBlock;
    while (head < shorter && b[head] == a[head])
        ++head;
    const qsizetype room = shorter - head;
    const char *const bEnd = b + before.size();
    const char *const aEnd = a + after.size();
    qsizetype tail = 0;
    while (tail + kBlock <= room && std::memcmp(bEnd - tail - kBlock, aEnd - tail - kBlock, kBlock) == 0)
        tail += kBlock;
    while (tail < room && bEnd[-1 - tail] == aEnd[-1 - tail])
        ++tail;
    return {int(head), int(before.size() - head - tail), int(after.size() - head - tail)};
}

bool ReindexEditedPage(const PageRewrite &rewrite, const QByteArray &after, DBAnalyze &db, qint64 urlid,
                       const platform::FolderItem &file, const QString &ownSite)
{
    const platform::TextEncoding guessed
        = FileCommands::GuessHTMLFileEncoding(QString::fromLatin1(after), platform::TextEncoding());
    try {
        PageIndexer indexer(after, guessed.IsValid() ? guessed : platform::TextEncoding::UTF8(), db, urlid, nullptr);
        switch (indexer.runEdited(rewrite, file, ownSite)) {
        case PageIndexer::Outcome::Done:
            return true;
        case PageIndexer::Outcome::Failed:
            return false;
        case PageIndexer::Outcome::WholePage:
            break;
        }
    } catch (const platform::RegExException &e) {
        platform::Dialogs::messageBox(e.message(), {}, platform::Dialogs::Icon::Stop);
        return false;
    }
    return addPage(after, guessed, db, urlid, file, ownSite, nullptr);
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
