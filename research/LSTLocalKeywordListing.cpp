/*
 * Keeps competitor statistics in an ordered map that is looked up through the text in column 0 at
 * the moment of the call, not through the row number. Statistics therefore follow a keyword when
 * its row moves.
 */
#include "LSTLocalKeywordListing.h"

#include <analysis/cMultiPageAnalysis.h>

namespace {

// Keys ignore letter case, as the design's dictionary does.
QString folded(const QString &text)
{
    return text.toCaseFolded();
}

} // namespace

LSTLocalKeywordListing::LSTLocalKeywordListing(QWidget *parent) : MegaListbox(parent) {}

LSTLocalKeywordListing::~LSTLocalKeywordListing() = default;

void LSTLocalKeywordListing::Open()
{
    multiParsers.clear();
    AutoHideScrollBarLion = true;
    MegaListbox::Open();
}

std::shared_ptr<cMultiPageAnalysis> LSTLocalKeywordListing::GetMultieParser(int row, const QString &engine) const
{
    if (row < 0 || row >= ListCount())
        return nullptr;
    const auto it = multiParsers.find({folded(Cell(row, 0)), folded(engine)});
    return it == multiParsers.end() ? nullptr : it->second;
}

void LSTLocalKeywordListing::AssignMultiParser(int row, const QString &engine, std::shared_ptr<cMultiPageAnalysis> analysis)
{
    if (row < 0 || row >= ListCount())
        return;
    multiParsers[{folded(Cell(row, 0)), folded(engine)}] = std::move(analysis);
}

void LSTLocalKeywordListing::ClearMultiParser(int row)
{
    if (row < 0 || row >= ListCount())
        return;
    const QString keyword = folded(Cell(row, 0));
    // Pairs sort by keyword first and an empty engine sorts before others, so this starts at the
    // keyword's first entry. erase returns the next iterator, as the erased one is no longer
    // valid.
    for (auto it = multiParsers.lower_bound({keyword, QString()}); it != multiParsers.end() && it->first.first == keyword;)
        it = multiParsers.erase(it);
}
