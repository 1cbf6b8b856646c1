#pragma once

#include <ui/MegaListbox.h>

#include <QDateTime>
#include <QHash>

#include <functional>
#include <optional>
#include <vector>

class DBAnalyze;

// The spy window's result list: every row carries its URL's 64-bit urlid (the row's tag, so it stays
// with the row when columns move), integer columns sort as numbers (largest first in the ascending
// direction), and some columns are drawn specially: change arrows beside values with a previous
// value, a go-to arrow on link columns, relative dates and domain ages.
class ResultsList : public MegaListbox
{
    Q_OBJECT

public:
    explicit ResultsList(QWidget *parent = nullptr);

    qint64 GetID(int row) const;
    void SetID(int row, qint64 id);
    void AddURL(const QString &url, qint64 id);
    int GetRowWithID(qint64 id) const;
    // Removes every row and forgets the previous values fetched for them.
    void RemoveAllRows();
    // What the empty list says in its first cell; empty: "No Rank Data Found".
    void setEmptyText(const QString &text);
    QString emptyText() const;

    std::function<DBAnalyze *()> onGetDB;
    // The clock relative dates and ages count from (tests fix it); empty: the system's.
    std::function<QDateTime()> clock;

    // The go-to arrow's zone of a column: strictly between right - 22 and right, in list coordinates.
    bool inGoToZone(int x, int column) const;
    static bool isLinkHeading(const QString &heading);
    static bool isHistoryHeading(const QString &heading);

    // How many statements painting ran for previous values (the cache keeps each value).
    int previousValueQueries() const { return m_previousQueries; }

    // The text a cell shows (the raw text where the list draws it itself), for tests and the bench.
    QString displayText(int row, int column) const;
    // The arrow of a history cell: -1 down, 0 no change (or no previous value known), 1 up.
    int changeDirection(int row, int column);

    static constexpr int kGoToZone = 22;

protected:
    virtual DBAnalyze *GetDB();
    bool ColumnSortKeys(int column, std::vector<double> &keys) override;
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;
    bool CellBackgroundPaint(platform::Graphics &g, int row, int column) override;

private:
    enum class CellKind { Plain, History, Link, RelativeDate, Age };
    CellKind kindOf(const QString &heading) const;
    QDateTime now() const;
    // Unknown while it could not be read.
    std::optional<qint32> previousValue(int row, int column);
    // The arrow, or none while the previous value is unknown.
    std::optional<int> knownDirection(int row, int column);
    void fetchPreviousValues(int row);

    // Previous values by urlid and database column: they move with their column and row.
    QHash<QPair<qint64, QString>, qint32> m_previous;
    int m_previousQueries = 0;
    QString m_emptyText;
    mutable QHash<QString, CellKind> m_kinds; // by heading
};
