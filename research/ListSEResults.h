#pragma once

#include <platform/ui/Picture.h>
#include <ui/MegaListbox.h>

#include <QString>

// The search-result list of the local analysis window. A row whose column-0 cell tag is "<h>" is a
// group heading (the keyword); the other rows are results, added by AddResult, column 0 indented for
// the link arrow. The "URL" column's cells carry a go-to arrow at their right end that opens the
// address in the browser; empty result cells read "no value"; an empty list says "Select a Keyword".
class ListSEResults : public MegaListbox
{
    Q_OBJECT

public:
    static constexpr int kResultIndent = 22;
    static constexpr int kArrowStrip = 22; // the arrow's strip at the right end of a "URL" cell

    explicit ListSEResults(QWidget *parent = nullptr);

    // Set: the next AddResult first deletes every row.
    bool NoRows = false;

    void AddResult(const QString &text);
    bool isHeadingRow(int row) const;
    // The column headed "URL", -1 without one.
    int urlColumn() const;
    // The result row whose arrow lies under (x, y) in list coordinates, -1 for none.
    int ArrowRowAt(int x, int y) const;

protected:
    bool CellBackgroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;
    bool MouseDown(int x, int y) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const platform::Picture &arrow(bool selected);
};
