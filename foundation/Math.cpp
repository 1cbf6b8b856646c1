#include "Math.h"

namespace Math {

int GetAverage(const QList<int> &values)
{
    if (values.isEmpty())
        return 0;
    // Summed as a real, so that no total of ints can overflow; the mean lies within int's range.
    double sum = 0;
    for (const int value : values)
        sum += value;
    return static_cast<int>(sum / static_cast<double>(values.size()));
}

} // namespace Math
