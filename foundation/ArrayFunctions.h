#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Small list helpers.
namespace ArrayFunctions {

// The sum; 0 for an empty list.
double Total(const QList<double> &values);
// A new list with the items from last to first; the input stays as it is.
QStringList ReverseSortOrder(const QStringList &items);
// The integers in decimal (a minus sign for negatives, no grouping) joined by separator.
QString Join(const QList<qint64> &values, const QString &separator);

} // namespace ArrayFunctions
