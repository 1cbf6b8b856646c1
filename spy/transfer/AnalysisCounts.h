#pragma once

#include <spy/filters/SpyQuery.h>

#include <QList>
#include <QStringList>
#include <QVariantList>

class FilterDetails;

// The analysis panel's logic without its controls: which URLs it counts and narrows to, and what the
// pie is handed.
namespace spytransfer {

// The URLs the panel counts: the group (null: the Library) narrowed by the search criteria, which
// are the results list's own, so both cover the same URLs. Every value is bound.
SpyQuery analysisQuery(const FilterDetails *group, const spyfilters::FilterCriteria &search,
                       const QDate &today = QDate::currentDate());
// The same narrowed to the picked values of one column (the count list's picks); no values: no
// narrowing (every row or none picked shows the whole group).
SpyQuery narrowedQuery(const FilterDetails *group, const spyfilters::FilterCriteria &search, const QString &column,
                       const QVariantList &values, const QDate &today = QDate::currentDate());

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
