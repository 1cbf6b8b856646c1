#pragma once

#include <ui/MegaListbox.h>

#include <QString>

#include <map>
#include <memory>
#include <utility>

class cMultiPageAnalysis;

// The keyword list of the local analysis window: one row per keyword, the keyword's stored id in
// column 0's cell tag (0 for one not stored yet). It keeps the competitor statistics per keyword and
// engine, so that selecting a keyword again reuses them. The key is the pair (keyword, engine) rather
// than the two joined by "-", so a keyword holding "-" never shares statistics with another; both
// halves ignore letter case.
class LSTLocalKeywordListing : public MegaListbox
{
    Q_OBJECT

public:
    explicit LSTLocalKeywordListing(QWidget *parent = nullptr);
    ~LSTLocalKeywordListing() override;

    // None for a row out of range or nothing stored under the key.
    std::shared_ptr<cMultiPageAnalysis> GetMultieParser(int row, const QString &engine) const;
    // Does nothing for a row out of range.
    void AssignMultiParser(int row, const QString &engine, std::shared_ptr<cMultiPageAnalysis> analysis);
    // Forgets every engine's statistics kept for the row's keyword.
    void ClearMultiParser(int row);

protected:
    void Open() override;

private:
    std::map<std::pair<QString, QString>, std::shared_ptr<cMultiPageAnalysis>> multiParsers;
};
