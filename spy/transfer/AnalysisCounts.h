#pragma once

#include <QList>
#include <QStringList>

// The analysis panel's logic without its controls: what the pie is handed and which slice is pulled out.
namespace spytransfer {

// What the pie is handed for a count list: every row's label, in list order, so that a row's position
// names its slice (the tenth row names the "Other" slice, later rows none); the first nine counts;
// with more rows, the label "Other" appended and one value, the sum of the rest.
struct PieData
{
    QStringList labels;
    QList<double> values;
};
constexpr int kPieSlices = 9;
PieData pieData(const QStringList &labels, const QList<qint64> &counts);
// The label to pull out for the first selected row (-1: none): the row's label, or "****" for none.
QString explodeLabel(const QStringList &labels, int firstSelected);

} // namespace spytransfer
