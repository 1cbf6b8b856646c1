#pragma once

#include <analysis/SEOString.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class CSVParser;
class DBAnalyze;
class messenger;

// The logic of the keyword suggestion window for one page of a local-site project: the page's stored
// keywords, phrases proposed from its body text, keywords read from imported files, and the store of
// the checked keywords with "New_Keywords" to the opener. Main thread; touches no widget.
class KeywordSuggest
{
public:
    // The page, its project database and the receiver of "New_Keywords" (neither owned; both outlive
    // the window that holds this).
    void SetPage(qint64 pageId, DBAnalyze *db, messenger *owner);
    qint64 PageId() const { return myPage; }

    // The page's stored keyword text split at every ",", pieces as they stand (blanks kept).
    QStringList StoredKeywords() const;
    // Phrases from the page's body text (markup stripped), minWords and maxWords as chosen.
    QStringList Suggest(int minWords, int maxWords, SEOString::ExtractOutcome *outcome = nullptr) const;
    // Stores the keywords joined by "," as the page's "keywords" meta value; on success tells the
    // owner with "New_Keywords" and the page id. False when the store failed: nothing is sent.
    bool Update(const QStringList &checkedKeywords) const;

    // The keywords of a plain-text list: split at commas when its first line holds one, else at tabs
    // when it holds one, else one keyword per line. Line ends (LF, CR LF or CR alone) always end a
    // keyword, so none carries a line end; empty pieces are dropped; blanks stay. UTF-8 (a BOM dropped;
    // bytes that are not UTF-8 read as windows-1252).
    static QStringList SplitKeywordText(const QByteArray &bytes);
    // The keywords of the CSV records from the reader's current one on: for each record the trimmed
    // value of the lowest-numbered field named in mappedFields ("field1" ...); empty values add nothing.
    static QStringList ReadCSVKeywords(CSVParser &reader, const QSet<QString> &mappedFields);

private:
    DBAnalyze *cDB = nullptr;
    qint64 myPage = -1;
    messenger *owner = nullptr;
};
