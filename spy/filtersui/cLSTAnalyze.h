#pragma once

#include <spy/filters/SpyQuery.h>
#include <ui/MegaListbox.h>

#include <QVariantList>

#include <functional>
#include <vector>

class DBAnalyze;
namespace platform {
class RecordSet;
}

// The count list of one column's values over a group's URLs: one row per distinct value (grouped
// ignoring ASCII letter case) with its count, its share as text and as a striped bar. Column 0
// shows the value (Yes/No for a boolean column) and keeps the stored value as its cell tag, which
// the picks compare (GetSelectionsCriteria), so a shown text never becomes a condition.
class cLSTAnalyze : public MegaListbox
{
    Q_OBJECT

public:
    explicit cLSTAnalyze(QWidget *parent = nullptr);

    // The heading of the last analysis; "" until the first.
    QString CurrentColumn;
    int Total() const { return m_total; }
    int MaxTextWidth() const { return m_maxTextWidth; }

    // Counts a catalogue column (by heading; "" repeats the last one) over the query's URLs; false when the
    // statement ran and failed (the database's LastErrorCode tells why), the list then empty.
    bool Analyze(const QString &heading, const SpyQuery &query);

    // The same in three steps, for a count read off the main thread: the statement (the heading, when not "",
    // becomes CurrentColumn), the reading of its rows, and the filling.
    struct Count
    {
        QVariant stored; // the value as stored: the picks compare it
        QString text;
        qint64 count = 0;
        QString countText;
    };
    SpyQuery::Statement AnalysisStatement(const QString &heading, const SpyQuery &query);
    // Touches nothing but the record set.
    static std::vector<Count> ReadCounts(platform::RecordSet &rs);
    // Fills the list with the counts of the column (database name) and raises FinishedAnalysis.
    void ShowCounts(const QString &column, const std::vector<Count> &counts);
    // Empties the list (a group that cannot be run), and the pie with it.
    void Clear();
    // The stored values of the selected rows, in row order, and the analysed column's database name;
    // empty when every row or none is selected.
    QVariantList GetSelectionsCriteria(QString &column) const;

    // What a count cell shows: the count and its share of the total, "12 (25%)".
    static QString CountLabel(const QString &count, qint64 total);

    std::function<DBAnalyze *()> onGetDB;
    std::function<void()> onFinishedAnalysis;

    static constexpr int kBarGap = 45;      // from the widest count text to the bars
    static constexpr int kBarEndInset = 15; // from the bars' longest end to the cell's right edge

protected:
    virtual DBAnalyze *GetDB();
    virtual void FinishedAnalysis();
    void Open() override;
    bool CompareRows(int row1, int row2, int column, int &result) override;
    bool CellBackgroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;

private:
    int m_total = 0;
    int m_maxTextWidth = 0;
    bool m_boolean = false;
};
