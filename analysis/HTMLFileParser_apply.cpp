// Applying a page's stored values from the project database to its file.
#include "HTMLFileParser.h"

#include "HTMLParse.h"
#include "PageElements.h"
#include "htmltext.h"
#include "mAnalyze.h"

#include <db/DBAnalyze.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <platform/text.h>

#include <algorithm>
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

namespace {

// A meta tag's content as the writers and the indexer know it: the last tag of the key, trimmed.
QString metaContent(const HTMLFileParser &page, const QString &name)
{
    QString content;
    for (const PageElements::Element &tag : PageElements::MetaTags(page.Content())) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(QString::fromLatin1(tag.tag(page.Content())));
        QString key;
        QString value;
        mAnalyze::MetaTagKey(attributes, key, value);
        if (platform::TextEquals(page.DecodeText(key.toLatin1()), name))
            content = platform::Trim(page.DecodeText(value.toLatin1()));
    }
    return content;
}

// As planMetaTag judges a tag that already holds a value: trimmed, stored escaped or not.
bool sameMeta(const QString &page, const QString &stored)
{
    return page == platform::Trim(stored) || page == platform::Trim(HTMLText::EscapeAttribute(stored));
}

// The page's images as sources and alt texts, attributes decoded.
void imageTexts(const HTMLFileParser &page, const std::vector<PageElements::Element> &images, QStringList &sources,
                QStringList &alts)
{
    for (const PageElements::Element &image : images) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(QString::fromLatin1(image.tag(page.Content())));
        sources << page.DecodeText(attributes.Lookup(QStringLiteral("src"), QString()).toString().toLatin1());
        alts << page.DecodeText(attributes.Lookup(QStringLiteral("alt"), QString()).toString().toLatin1());
    }
}

// The page's links as anchor texts, "title" attributes and addresses without their "#" part.
void linkTexts(const HTMLFileParser &page, const std::vector<PageElements::Element> &links, QStringList &anchors,
               QStringList &titles, QStringList &targets)
{
    for (const PageElements::Element &link : links) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(QString::fromLatin1(link.tag(page.Content())));
        anchors << page.DecodeText(link.inner(page.Content()));
        titles << page.DecodeText(attributes.Lookup(QStringLiteral("title"), QString()).toString().toLatin1());
        targets << HTMLText::StripFragment(
            page.DecodeText(attributes.Lookup(QStringLiteral("href"), QString()).toString().toLatin1()));
    }
}

// The first element of a kind whose key (level, source, address) differs between the page as loaded
// and as it is now, or -1; the count when one list is a start of the other.
qsizetype firstDifference(const QStringList &loaded, const QStringList &now, bool ignoreCase)
{
    const qsizetype count = std::min(loaded.size(), now.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (ignoreCase ? !platform::TextEquals(loaded.at(i), now.at(i)) : loaded.at(i) != now.at(i))
            return i;
    }
    return loaded.size() == now.size() ? -1 : count;
}

} // namespace

bool HTMLFileParser::sameStructure(const char *what, const std::vector<PageElements::Element> &elements,
                                   const QStringList &loaded, const QStringList &now)
{
    const qsizetype at = firstDifference(loaded, now, qstrcmp(what, "heading") == 0);
    if (at < 0)
        return true;
    const QString kind = QString::fromLatin1(what);
    if (at >= now.size() || at >= loaded.size()) {
        setLastError(QStringLiteral("The page has %1 %2s where %3 were read; it changed since it was read.")
                         .arg(now.size())
                         .arg(kind)
                         .arg(loaded.size()));
    } else {
        setLastError(QStringLiteral("The page's %1 at byte %2 is \"%3\" where \"%4\" was read; the page changed "
                                    "since it was read.")
                         .arg(kind)
                         .arg(elements[static_cast<size_t>(at)].start)
                         .arg(now.at(at), loaded.at(at)));
    }
    return false;
}

// Three texts meet for each element: as loaded (the page as the project last read or wrote it,
// its stored body), as the user left it (the stored value) and as the file holds it now. Only what
// the user changed is written; a change made in the file meanwhile to the same element is a conflict.
bool HTMLFileParser::planStoredTags(DBAnalyze &db, qint64 pageId, Edits &edits, QStringList &conflicts)
{
    setLastError(QString());
    conflicts.clear();
    QStringList skipped;

    // A page that was never read into the project: none of its stored values can be trusted to
    // stand for the page.
    const auto indexed = readOrNothing(db, [&] { return db.ourWebsiteIsIndexed(pageId); });
    if (indexed && !*indexed) {
        setLastError(QStringLiteral("The page %1 was not read into the project yet; nothing was written.")
                         .arg(myFile.isNull() ? QString() : myFile.NativePath()));
        return false;
    }
    const auto body = readOrNothing(db, [&] { return db.GetBodyContent(pageId); });
    if (!body) {
        setLastError(QStringLiteral("The page as it was loaded could not be read from the project; nothing was written."));
        return false;
    }
    HTMLFileParser loaded;
    loaded.LoadContent(EncodeText(withLeadingSpace(*body)));

    const auto title = indexed ? readOrNothing(db, [&] { return db.GetTitleForURL(pageId); }) : std::nullopt;
    if (title) {
        const QString before = loaded.GetTitle();
        const QString now = GetTitle();
        if (*title != before && now != *title) {
            if (now != before)
                conflicts << QStringLiteral("title");
            if (!planTitle(*title, edits))
                return false;
        }
    } else {
        skipped << QStringLiteral("title");
    }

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
        const QString before = metaContent(loaded, name);
        const QString now = metaContent(*this, name);
        if (sameMeta(before, *value) || sameMeta(now, *value))
            continue;
        if (now != before)
            conflicts << name;
        if (!planMetaTag(name, *value, step.httpEquiv, edits))
            return false;
    }

    const auto headingRows = storedHeadings(db, pageId);
    if (!headingRows) {
        skipped << QStringLiteral("headings");
    } else if (!headingRows->empty()) {
        const std::vector<PageElements::Element> was = PageElements::Headings(loaded.Content());
        QStringList levels, before, stored;
        for (const PageElements::Element &heading : was) {
            levels << QString::fromLatin1(heading.level);
            before << loaded.DecodeText(heading.inner(loaded.Content()));
        }
        if (!alignStored("heading", was, levels, before, *headingRows, stored))
            return false;
        if (stored != before) {
            const std::vector<PageElements::Element> is = PageElements::Headings(Content());
            QStringList nowLevels, now;
            for (const PageElements::Element &heading : is) {
                nowLevels << QString::fromLatin1(heading.level);
                now << DecodeText(heading.inner(Content()));
            }
            if (!sameStructure("heading", is, levels, nowLevels))
                return false;
            QStringList texts = now;
            for (qsizetype i = 0; i < stored.size(); ++i) {
                if (stored.at(i) == before.at(i) || stored.at(i) == now.at(i))
                    continue;
                if (now.at(i) != before.at(i))
                    conflicts << QStringLiteral("heading %1").arg(i + 1);
                texts[i] = stored.at(i);
            }
            if (!planHeaders(texts, {}, edits))
                return false;
        }
    }

    if (const auto links = readOrNothing(db, [&] { return db.GetLinksForURL(pageId); })) {
        const std::vector<PageElements::Element> is = PageElements::Links(Content());
        QStringList nowAnchors, nowTitles, nowTargets;
        linkTexts(*this, is, nowAnchors, nowTitles, nowTargets);
        QStringList beforeAnchors, beforeTitles, beforeTargets;
        linkTexts(loaded, PageElements::Links(loaded.Content()), beforeAnchors, beforeTitles, beforeTargets);
        // Rows that do not match the page as loaded (a project written by an older version) are
        // judged against the file as it is.
        if (beforeAnchors.size() != links->size()) {
            beforeAnchors = nowAnchors;
            beforeTitles = nowTitles;
        }
        QStringList anchors, titles, storedTargets;
        bool anyEdit = false;
        for (qsizetype i = 0; i < links->size(); ++i) {
            const LinkItem &link = links->at(i);
            const bool known = i < beforeAnchors.size();
            const QString &title = link.GetTitle();
            const bool anchorEdited = !known || link.GetAnchor() != beforeAnchors.at(i);
            const bool titleEdited = !title.isEmpty()
                && (!known || (title != beforeTitles.at(i) && HTMLText::EscapeAttribute(title) != beforeTitles.at(i)));
            const bool inFile = i < nowAnchors.size();
            QString anchor = anchorEdited || !inFile ? link.GetAnchor() : nowAnchors.at(i);
            if (known && inFile) {
                const bool anchorConflict = anchorEdited && anchor != nowAnchors.at(i) && nowAnchors.at(i) != beforeAnchors.at(i);
                const bool titleConflict = titleEdited && nowTitles.at(i) != beforeTitles.at(i) && title != nowTitles.at(i)
                    && HTMLText::EscapeAttribute(title) != nowTitles.at(i);
                if (anchorConflict || titleConflict)
                    conflicts << QStringLiteral("link %1").arg(i + 1);
            }
            anyEdit = anyEdit || anchorEdited || titleEdited;
            anchors << anchor;
            titles << (titleEdited ? title : QString());
            storedTargets << link.GetURL();
        }
        // planLinks checks that the page still holds exactly the links that were read.
        if (anyEdit && !planLinks(anchors, titles, {}, storedTargets, edits))
            return false;
    } else {
        skipped << QStringLiteral("links");
    }

    const auto imageRows = storedImages(db, pageId);
    if (!imageRows) {
        skipped << QStringLiteral("images");
    } else if (!imageRows->empty()) {
        const std::vector<PageElements::Element> was = PageElements::Images(loaded.Content());
        QStringList sources, before, stored;
        imageTexts(loaded, was, sources, before);
        if (!alignStored("image", was, sources, before, *imageRows, stored))
            return false;
        if (stored != before) {
            const std::vector<PageElements::Element> is = PageElements::Images(Content());
            QStringList nowSources, now;
            imageTexts(*this, is, nowSources, now);
            if (!sameStructure("image", is, sources, nowSources))
                return false;
            QStringList alts = now;
            for (qsizetype i = 0; i < stored.size(); ++i) {
                if (stored.at(i) == before.at(i) || sameText("image", stored.at(i), now.at(i)))
                    continue;
                if (now.at(i) != before.at(i))
                    conflicts << QStringLiteral("image %1").arg(i + 1);
                alts[i] = stored.at(i);
            }
            if (!planImages(alts, {}, edits))
                return false;
        }
    }

    if (!skipped.isEmpty())
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Apply to %1: could not read the stored %2; left as they are.")
                                           .arg(myFile.NativePath(), skipped.join(QStringLiteral(", "))));
    return true;
}

// Projects of earlier versions stored a page's text trimmed once the page was indexed again, so the
// white space that began it, which the stored positions count, is missing: it is taken from the file,
// when the file goes on as the stored text begins.
QString HTMLFileParser::withLeadingSpace(const QString &stored) const
{
    const QByteArray &page = Content();
    if (stored.isEmpty() || stored.front().isSpace() || page.isEmpty() || !QChar::isSpace(uchar(page.front())))
        return stored;
    const QString now = ContentText();
    qsizetype lead = 0;
    while (lead < now.size() && now.at(lead).isSpace())
        ++lead;
    if (!QStringView(now).mid(lead).startsWith(QStringView(stored).left(64)))
        return stored;
    return now.left(lead) + stored;
}

bool HTMLFileParser::ApplyStoredTags(DBAnalyze &db, qint64 pageId, const OverwriteQuestion &overwrite)
{
    m_declined = false;
    Edits edits;
    QStringList conflicts;
    if (!planStoredTags(db, pageId, edits, conflicts))
        return false;
    if (!conflicts.isEmpty() && !(overwrite && overwrite(conflicts))) {
        m_declined = true;
        setLastError(QStringLiteral("The page's %1 changed in the file since it was loaded; nothing was written.")
                         .arg(conflicts.join(QStringLiteral(", "))));
        return false;
    }
    if (!applyEdits(std::move(edits)))
        return false;
    return SaveFile();
}

QStringList HTMLFileParser::StoredTagConflicts(DBAnalyze &db, qint64 pageId)
{
    return PlanStoredTags(db, pageId).conflicts;
}

HTMLFileParser::StoredTagPlan HTMLFileParser::PlanStoredTags(DBAnalyze &db, qint64 pageId)
{
    Edits edits;
    StoredTagPlan plan;
    plan.planned = planStoredTags(db, pageId, edits, plan.conflicts);
    if (!plan.planned) {
        plan.conflicts.clear();
        return plan;
    }
    // A splice may give an element the bytes it already has (a page written before, read again).
    const QByteArray &page = Content();
    plan.changes = std::any_of(edits.cbegin(), edits.cend(), [&page](const Edit &edit) {
        return page.mid(edit.start, edit.length) != edit.bytes;
    });
    return plan;
}
