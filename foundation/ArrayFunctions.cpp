/*
 * Sums a list, reverses a list of texts and joins integers into one text, without changing the
 * input.
 */
#include "ArrayFunctions.h"

#include <algorithm>

namespace ArrayFunctions {

double Total(const QList<double> &values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum;
}

// Only positions count, nothing is compared: b, a, c becomes c, a, b.
QStringList ReverseSortOrder(const QStringList &items)
{
    QStringList reversed(items.crbegin(), items.crend());
    return reversed;
}

QString Join(const QList<qint64> &values, const QString &separator)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const qint64 value : values)
        texts.append(QString::number(value));
    return texts.join(separator);
}

} // namespace ArrayFunctions
