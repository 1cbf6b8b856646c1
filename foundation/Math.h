#pragma once

#include <QList>

// Small numeric helpers.
namespace Math {

// The mean with its fraction dropped (toward zero); 0 for an empty list.
int GetAverage(const QList<int> &values);

} // namespace Math
