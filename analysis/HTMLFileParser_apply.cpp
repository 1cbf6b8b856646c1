// Applying a page's stored values from the project database to its file.
#include "HTMLFileParser.h"

#include "HTMLParse.h"
#include "PageElements.h"
#include "htmltext.h"

#include <db/DBAnalyze.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <platform/text.h>

#include <optional>

namespace {

// The value, or nothing when the read failed: a failed read must not pass for an empty stored
// value, which would remove the tag from the page.
template <typename Read>
auto readOrNothing(DBAnalyze &db, Read read) -> std::optional<decltype(read())>
{
    auto value = read();
    if (db.LastErrorCode() != 0)
        return std::nullopt;
    return value;
}

} // namespace

// Positions tell the elements apart: rows left over from an earlier reading stand at no element's
// position, or at one where a newer row stands too (the lists come in position order, newest last).
std::optional<std::vector<HTMLFileParser::StoredRow>> HTMLFileParser::storedRows(DBAnalyze &db, const QStringList &keys,
                                                                                const QStringList &texts,
                                                                                const QList<qint32> &positions)
{
    if (db.LastErrorCode() != 0 || keys.size() != texts.size() || keys.size() != positions.size())
        return std::nullopt;
    std::vector<StoredRow> rows;
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows.push_back({positions.at(i), keys.at(i), texts.at(i)});
    return rows;
}

std::optional<std::vector<HTMLFileParser::StoredRow>> HTMLFileParser::storedHeadings(DBAnalyze &db, qint64 pageId)
{
    QList<qint64> ids;
    QStringList levels;
    const QStringList captions = db.GetHeadersForURL(pageId, ids, levels);
    if (db.LastErrorCode() != 0)
        return std::nullopt;
    QList<qint32> positions;
    db.GetHeaderPositionsForURL(pageId, positions);
    return storedRows(db, levels, captions, positions);
}

std::optional<std::vector<HTMLFileParser::StoredRow>> HTMLFileParser::storedImages(DBAnalyze &db, qint64 pageId)
{
    QStringList alts;
    const QStringList names = db.GetImagesAndAltsForURL(pageId, alts);
    if (db.LastErrorCode() != 0)
        return std::nullopt;
    QStringList positionedAlts;
    QList<qint32> positions;
    db.GetImageAltAndPositionsForURL(pageId, positionedAlts, positions);
    if (positionedAlts != alts)
        return std::nullopt; // the rows changed between the two reads
    return storedRows(db, names, alts, positions);
}

bool HTMLFileParser::alignStored(const char *what, const std::vector<PageElements::Element> &elements,
                                 const QStringList &keys, const QStringList &current,
                                 const std::vector<StoredRow> &rows, QStringList &texts)
{
    texts.clear();
    for (size_t i = 0; i < elements.size(); ++i) {
        const int at = static_cast<int>(i);
        bool found = false;
        bool keyMatches = false;
        QString text = current.at(at);
        QString storedKey;
        for (const StoredRow &row : rows) {
            if (row.position != elements[i].start)
                continue;
            found = true;
            storedKey = row.key;
            if (!sameKey(what, row.key, keys.at(at)))
                continue;
            keyMatches = true;
            // The newest row whose text differs from the page's carries the edit.
            if (!sameText(what, row.text, current.at(at)))
                text = row.text;
        }
        if (!found || !keyMatches) {
            setLastError(found ? QStringLiteral("The page's %1 at byte %2 is \"%3\" where \"%4\" was read; the page "
                                                "changed since it was read.")
                                     .arg(QString::fromLatin1(what))
                                     .arg(elements[i].start)
                                     .arg(keys.at(at), storedKey)
                               : QStringLiteral("The page's %1 at byte %2 was not read from it; the page changed since "
                                                "it was read.")
                                     .arg(QString::fromLatin1(what))
                                     .arg(elements[i].start));
            return false;
        }
        texts << text;
    }
    return true;
}

bool HTMLFileParser::sameKey(const char *what, const QString &stored, const QString &page)
{
    // Heading levels are stored as written ("H2"); image names exactly.
    return qstrcmp(what, "heading") == 0 ? platform::TextEquals(stored, page) : stored == page;
}

bool HTMLFileParser::sameText(const char *what, const QString &stored, const QString &page)
{
    // As the writers judge it: alt texts ignore letter case and may be stored escaped or not.
    if (qstrcmp(what, "heading") == 0)
        return stored == page;
    return platform::TextEquals(stored, page) || platform::TextEquals(HTMLText::EscapeAttribute(stored), page);
}

bool HTMLFileParser::ApplyStoredTags(DBAnalyze &db, qint64 pageId)
{
    setLastError(QString());
    QStringList skipped;
    Edits edits;

    // A page that was never read into the project: none of its stored values can be trusted to
    // stand for the page.
    const auto indexed = readOrNothing(db, [&] { return db.ourWebsiteIsIndexed(pageId); });
    if (indexed && !*indexed) {
        setLastError(QStringLiteral("The page %1 was not read into the project yet; nothing was written.")
                         .arg(myFile.isNull() ? QString() : myFile.NativePath()));
        return false;
    }
    const auto title = indexed ? readOrNothing(db, [&] { return db.GetTitleForURL(pageId); }) : std::nullopt;
    if (title) {
        if (!planTitle(*title, edits))
            return false;
    } else
        skipped << QStringLiteral("title");

    struct MetaStep
    {
        const char *name;
        bool httpEquiv;
        bool onlyWhenStored; // an empty stored value leaves the page's tag alone
    };
    static constexpr MetaStep metaSteps[] = {
        {"description", false, false},   {"keywords", false, false}, {"content-language", true, true},
        {"revisit-after", false, false}, {"robots", false, false},
    };
    for (const MetaStep &step : metaSteps) {
        const QString name = QString::fromLatin1(step.name);
        const auto value = readOrNothing(db, [&] { return db.GetMetaTag(pageId, name); });
        if (!value) {
            skipped << name;
            continue;
        }
        if (step.onlyWhenStored && value->isEmpty())
            continue;
        if (!planMetaTag(name, *value, step.httpEquiv, edits))
            return false;
    }

    const auto headingRows = storedHeadings(db, pageId);
    if (!headingRows) {
        skipped << QStringLiteral("headings");
    } else if (!headingRows->empty()) {
        const std::vector<PageElements::Element> headings = PageElements::Headings(Content());
        QStringList levels, current, texts;
        for (const PageElements::Element &heading : headings) {
            levels << QString::fromLatin1(heading.level);
            current << DecodeText(heading.inner(Content()));
        }
        if (!alignStored("heading", headings, levels, current, *headingRows, texts) || !planHeaders(texts, {}, edits))
            return false;
    }

    if (const auto links = readOrNothing(db, [&] { return db.GetLinksForURL(pageId); })) {
        if (!links->isEmpty()) {
            QStringList anchors, titles, targets;
            for (const LinkItem &link : *links) {
                anchors << link.GetAnchor();
                titles << link.GetTitle();
                targets << link.GetURL();
            }
            if (!planLinks(anchors, titles, {}, targets, edits))
                return false;
        }
    } else {
        skipped << QStringLiteral("links");
    }

    const auto imageRows = storedImages(db, pageId);
    if (!imageRows) {
        skipped << QStringLiteral("images");
    } else if (!imageRows->empty()) {
        const std::vector<PageElements::Element> images = PageElements::Images(Content());
        QStringList sources, current, alts;
        for (const PageElements::Element &image : images) {
            HTMLParse parser;
            const platform::Dictionary attributes = parser.ParseTag(tagText(image.tag(Content())));
            sources << attributeText(attributes.Lookup(QStringLiteral("src"), QString()).toString());
            current << attributeText(attributes.Lookup(QStringLiteral("alt"), QString()).toString());
        }
        if (!alignStored("image", images, sources, current, *imageRows, alts) || !planImages(alts, {}, edits))
            return false;
    }

    if (!skipped.isEmpty())
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Apply to %1: could not read the stored %2; left as they are.")
                                           .arg(myFile.NativePath(), skipped.join(QStringLiteral(", "))));
    if (!applyEdits(std::move(edits)))
        return false;
    return SaveFile();
}
