#pragma once

#include <platform/ui/Picture.h>
#include <ui/MegaListbox.h>

#include <QImage>
#include <QString>

// The search-result list of the local analysis window. A row whose column-0 cell tag is "<h>" is a
// heading row (the keyword, deeper blue, embossed); the other rows are results, added by AddResult with
// their first text indented past the strip at the left of column 0. Columns are drawn by their
// heading: "URL" and "Keyword" cells carry a go-to arrow at their right end (a click on a "URL" arrow
// opens the address, http and https only); "Rank" and "Last Rank" show their number in a dark capsule
// badge, "Change" a signed one in green (rise), red (fall) or grey; a cell tagged "<b>" or "<i>" is
// bold or italic; an empty cell reads "no value" ("N/A" in a badge column); an empty list says
// "Select a Keyword", engraved.
class ListSEResults : public MegaListbox
{
    Q_OBJECT

public:
    static constexpr int kResultIndent = 22;
    static constexpr int kArrowStrip = 22; // the arrow's zone at the right end of a "URL" or "Keyword" cell

    static const QColor kResultBack;   // #E8EFFA
    static const QColor kHeadingBack;  // #CDDCF3
    static const QColor kColumnLine;   // #D9D9D9
    static const QColor kNoValue;      // #C0C0C0
    static const QColor kEmptyInactive; // #C5C5C5
    static const QColor kBadgeDark;    // #4D4D4D
    static const QColor kBadgeRise;    // #66FF33
    static const QColor kBadgeFall;    // #B82E00

    explicit ListSEResults(QWidget *parent = nullptr);

    // Set: the next AddResult first deletes every row.
    bool NoRows = false;

    // Appends a result row with the text in column 0, its first text indented by kResultIndent.
    void AddResult(const QString &text);
    bool isHeadingRow(int row) const;
    // The indent of a cell's text: kResultIndent in column 0 of a row AddResult made, else 0.
    int CellAlignmentOffset(int row, int column) const;
    // The column headed "URL", -1 without one.
    int urlColumn() const;
    // The result row whose arrow zone of a "URL" or "Keyword" cell lies under (x, y) in list
    // coordinates, -1 for none (a heading row, another column, y within the heading).
    int ArrowRowAt(int x, int y) const;
    // The badge a "Rank", "Last Rank" or "Change" cell shows: the text after the "Change" rules and its
    // colour, as drawn at scale s (the picture is s times the size drawn).
    struct Badge
    {
        QString text;
        QColor color;
        QColor textColor;
    };
    static Badge BadgeFor(const QString &heading, const QString &text, bool selected);

protected:
    void Open() override;
    bool CellBackgroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;
    bool MouseDown(int x, int y) override;
    void MouseUp(int x, int y) override;

private:
    enum class Rule { Plain, GoTo, Badge };
    Rule ruleOf(int column) const;
    bool inArrowZone(int column, int x) const;
    void drawBadge(platform::Graphics &g, int row, int column);
    void drawEmptyMessage(platform::Graphics &g);

    bool m_claimed = false;
};
