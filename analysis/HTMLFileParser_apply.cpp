// Applying a page's stored values from the project database to its file.
#include "HTMLFileParser.h"

#include <db/DBAnalyze.h>
#include <foundation/RuntimeExceptionPlus.h>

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

bool HTMLFileParser::ApplyStoredTags(DBAnalyze &db, qint64 pageId)
{
    setLastError(QString());
    QStringList skipped;
    Edits edits;

    if (const auto title = readOrNothing(db, [&] { return db.GetTitleForURL(pageId); }))
        planTitle(*title, edits);
    else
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
        planMetaTag(name, *value, step.httpEquiv, edits);
    }

    QList<qint64> headingIds;
    QStringList levels;
    const auto headings = readOrNothing(db, [&] { return db.GetHeadersForURL(pageId, headingIds, levels); });
    if (!headings)
        skipped << QStringLiteral("headings");
    else if (!headings->isEmpty() && !planHeaders(*headings, levels, edits))
        return false;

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

    QStringList alts;
    const auto sources = readOrNothing(db, [&] { return db.GetImagesAndAltsForURL(pageId, alts); });
    if (!sources)
        skipped << QStringLiteral("images");
    else if (!sources->isEmpty() && !planImages(alts, *sources, edits))
        return false;

    if (!skipped.isEmpty())
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Apply to %1: could not read the stored %2; left as they are.")
                                           .arg(myFile.NativePath(), skipped.join(QStringLiteral(", "))));
    if (!applyEdits(std::move(edits)))
        return false;
    return SaveFile();
}
