#pragma once

#include "fileParser.h"

#include <platform/Dictionary.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class DBAnalyze;
namespace PageElements {
struct Element;
}

// Readers and writers for the tags of one page held by fileParser: title, meta tags, headings,
// links, images, the site-wide head and footer code blocks, and the heading conversion for pages of
// the iWeb site builder. Elements are those of PageElements, the indexer's tokenisation.
//
// Writers change only what differs: an element whose page text already equals the new text is not
// touched, so applying the stored values to a page that was not edited leaves its bytes as they are.
// New text is encoded into the page's charset and escaped for where it goes (attribute values: '"',
// '&', '<', '>'; the title: '<', '&'); an '&' that already starts a character reference stays, so a
// stored text read from the page is not encoded twice. Heading and anchor texts are HTML and go in
// unescaped. A changed title, meta content, heading or anchor text keeps the page's bytes for the
// characters it shares with the page's text at its start and end (see spliced). One object per page and task, used by one thread.
class HTMLFileParser final : public fileParser
{
public:
    // The first title element's text as written (not trimmed, references not decoded), or "".
    QString GetTitle() const;
    // A new dictionary of meta "name" (else "http-equiv") to "content".
    void GetMetaData(platform::Dictionary &metaData) const;
    // Adds image "src" -> "alt" entries to the given dictionary.
    void GetImages(platform::Dictionary &images) const;
    // The first meta tag whose trimmed "name" (else "http-equiv") equals identifier (case ignored):
    // start is the number of characters before it (0-based), length its characters; -1 and -1 and
    // false when there is none.
    bool HasMetaTag(const QString &identifier, int &start, int &length) const;

    // Writes the first title element's text, or inserts a title element before "</head>" (nothing
    // when the new title is empty: a page without a title gets no empty one). A page that opens a
    // title element and never closes it gets no new one: LastError() and the debug log say so.
    // Nor does a page where a tag before "</head>" holds a quoted value that never closes (the new
    // element could close it); every writer likewise refuses to add a quote anywhere after such a tag.
    void SetTitle(const QString &title);
    // Replaces in place the content of the meta tags whose key (trimmed, case ignored, as the
    // indexer keys them) is the identifier (other attributes kept); an empty content removes them;
    // nothing changes when the last of them (the one the indexer keeps) already holds the content.
    // A missing tag is inserted before "</head>" with "name" or "http-equiv"; without "</head>" that
    // is logged and nothing changes. When one of the tags does not read cleanly
    // (HTMLParse::HasCleanAttributes) none is changed: LastError() and the debug log say so.
    void SetMetaTags(const QString &identifier, const QString &content, bool useHttpEquiv);

    // The positional writers take index i for the page's i-th element. With an expected list (the
    // levels, link targets or image sources the indexer stored) the page must hold exactly those
    // elements in that order; otherwise nothing is written, the answer is false and LastError()
    // says what differs. Without one, extra texts or elements are left alone.
    bool SetHeaders(const QStringList &texts, const QStringList &expectedLevels = {});
    // Anchor texts and titles per link; an empty title keeps the page's; within the flags a true
    // flag sets rel="nofollow", a false one removes "rel". "href" is never changed: targets (the
    // stored addresses without their "#" part) serve only the check.
    bool SetLinks(const QStringList &anchors, const QStringList &titles, const QList<bool> &noFollow,
                  const QStringList &targets = {});
    // An alt text equal to the page's (case ignored) leaves the tag untouched. SetLinks and SetImages
    // also refuse (false, nothing written) when a tag they would change does not read cleanly or holds
    // the start of another tag by the page's scan (SetMetaTags likewise), and
    // SetHeaders and SetLinks when new text would replace a text that opens a tag its closing tag
    // stands in ("<h2>a<script </h2>").
    bool SetImages(const QStringList &alts, const QStringList &expectedSources = {});
    // Empty in the design too; nothing calls them.
    void SetFooterLinks() {}
    void GetMetaDescription() const {}
    void GetMetaKeywords() const {}

    // Site-wide code blocks (HTMLFileParser_codeblocks.cpp). The head block is
    // "<!--head_code_set-->" code "<!--/head_code_set-->" before "</head>"; the footer block is
    // "<!--code_set-->" code "<!--/code_set-->" before "</body>". A footer block of the older form
    // without its end marker (code up to "</body>") is replaced whole and gets the end marker.
    void SetHeadCode(const QString &code);
    void SetFooterCode(const QString &code);
    bool isiWebSite() const;
    bool hasHeaderTagThatNeedsToBeConverted() const;
    // On an iWeb page, turns escaped heading text ("&lt;h2 class=&quot;x&quot;&gt;...&lt;/h2&gt;")
    // into heading elements; "&quot;" is unescaped only inside the converted opening tags.
    void ConvertHeaderTags();

    // Applies the page's stored values from the project database, in this order: title;
    // description, keywords; content-language (only when stored non-empty); revisit-after, robots;
    // headings; links; images; then SaveFile. A value whose read fails is not written. The edits are
    // planned against the page as it is and written together: when the page's headings, links or
    // images the user edited no longer match those loaded, or two edits overlap, nothing is written
    // and the answer is false with LastError() saying why (HTMLFileParser_apply.cpp).
    //
    // Only what the user changed is written: an element whose stored value equals its text in the
    // page as the project last read or wrote it (the stored body) is left as the file holds it now,
    // so changes made in the file since are kept. An element the user changed whose text in the
    // file changed too is a conflict: overwrite is asked with the conflicts' names ("title",
    // "description", "heading 2", "link 1", "image 3"); without it, or when it answers false,
    // nothing is written, the answer is false and Declined() is true.
    using OverwriteQuestion = std::function<bool(const QStringList &elements)>;
    bool ApplyStoredTags(DBAnalyze &db, qint64 pageId, const OverwriteQuestion &overwrite = {});
    bool Declined() const { return m_declined; }
    // The conflicts ApplyStoredTags would ask about, writing nothing ("" also when it could not plan).
    QStringList StoredTagConflicts(DBAnalyze &db, qint64 pageId);
    // What ApplyStoredTags would do, writing nothing: planned false when it could not plan (it would fail,
    // LastError() says why); changes true when it would change the page's bytes, i.e. the page holds a
    // stored edit not yet written; the conflicts it would ask about. Planned does not promise the write:
    // the edits are checked only as ApplyStoredTags splices them, so it may still refuse the page (two changes
    // that overlap, a quote written or removed after an unclosed quoted value) and say why in LastError(). A
    // caller that runs the pages (Apply All) takes such a page and names the refusal.
    struct StoredTagPlan
    {
        bool planned = false;
        bool changes = false;
        QStringList conflicts;
    };
    StoredTagPlan PlanStoredTags(DBAnalyze &db, qint64 pageId);

private:
    // One splice planned against the current Content: bytes [start, start + length) become bytes.
    struct Edit
    {
        int start;
        int length;
        QByteArray bytes;
    };
    using Edits = std::vector<Edit>;
    // A stored heading or image row: where the indexer found its element, what it is, the stored text.
    struct StoredRow
    {
        qint64 position; // byte offset of the element's "<" in the page as indexed
        QString key;     // heading level or image name
        QString text;    // caption or alt text
    };

    // The planners answer false (LastError() set, nothing planned for the element) for an element
    // that cannot be written safely: an unclosed title, a tag whose attributes do not read cleanly.
    bool planStoredTags(DBAnalyze &db, qint64 pageId, Edits &edits, QStringList &conflicts);
    // Whether the elements' keys (levels, sources) are those of the page as loaded; else LastError().
    bool sameStructure(const char *what, const std::vector<PageElements::Element> &elements, const QStringList &loaded,
                       const QStringList &now);
    bool planTitle(const QString &title, Edits &edits);
    bool planMetaTag(const QString &identifier, const QString &content, bool useHttpEquiv, Edits &edits);
    bool planHeaders(const QStringList &texts, const QStringList &expectedLevels, Edits &edits);
    bool planLinks(const QStringList &anchors, const QStringList &titles, const QList<bool> &noFollow,
                   const QStringList &targets, Edits &edits);
    bool planImages(const QStringList &alts, const QStringList &expectedSources, Edits &edits);
    enum class Escape { None, Title, Attribute };
    // The bytes for text where the page's bytes raw stand: the characters text shares with raw's
    // text at its start and end keep raw's bytes; the rest is escaped as given and encoded.
    QByteArray spliced(const QByteArray &raw, const QString &text, Escape escape) const;
    // Applies edits in page order; false (nothing changed) when two of them overlap, or when past a tag
    // that fell back the page would read differently around them.
    bool applyEdits(Edits edits);
    static bool sameTagsOutside(const QByteArray &before, const QByteArray &after, const Edits &edits);
    // Whether the page after the edits would be read with another charset.
    bool changesCharset(const Edits &edits, const QByteArray &after) const;
    // The stored text of the page as loaded, with the white space that began the page where an
    // earlier version trimmed it away.
    QString withLeadingSpace(const QString &stored) const;
    int headInsertionPoint() const; // byte offset of the first "</head>", or -1
    // The stored text for each element, matched by the element's position and key (heading level,
    // image name); the page's own text where no row carries an edit. False when an element has no
    // row of its kind at its position: the page changed since it was indexed.
    bool alignStored(const char *what, const std::vector<PageElements::Element> &elements, const QStringList &keys,
                     const QStringList &current, const std::vector<StoredRow> &rows, QStringList &texts);
    static bool sameKey(const char *what, const QString &stored, const QString &page);
    static bool sameText(const char *what, const QString &stored, const QString &page);
    // The page's stored heading or image rows in position order (newest last at one position);
    // nothing on a failed read.
    static std::optional<std::vector<StoredRow>> storedHeadings(DBAnalyze &db, qint64 pageId);
    static std::optional<std::vector<StoredRow>> storedImages(DBAnalyze &db, qint64 pageId);
    static std::optional<std::vector<StoredRow>> storedRows(DBAnalyze &db, const QStringList &keys,
                                                            const QStringList &texts, const QList<qint32> &positions);

    // A tag's bytes as 1:1 characters, so ParseTag and RecreateTag keep every byte they do not change.
    bool m_declined = false;

    static QString tagText(const QByteArray &bytes) { return QString::fromLatin1(bytes); }
    // An attribute value of such a tag, decoded with the page's charset, and back.
    QString attributeText(const QString &rawValue) const { return DecodeText(rawValue.toLatin1()); }
    QString rawAttribute(const QString &text) const { return QString::fromLatin1(EncodeText(text)); }
};
