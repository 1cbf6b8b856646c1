#pragma once

// Shared by the simple settings value classes: reading an element's text and the lenient number
// readers. Not part of the foundation's interface.

#include "TransportableItem.h"

#include <QString>

namespace TransportableValue {

// The element's text when it has a child node; false (text untouched) when it has none.
bool readText(const xmlNode *node, QString &text);

// Number readers accept what the writers produce and, leniently, what a person may have typed:
// blanks around the number, a leading number followed by other text, a fraction where an integer
// is expected (truncated toward zero). Out-of-range values clamp; no number at all reads as 0.
double readDouble(const QString &text);
qint32 readInt32(const QString &text);
qint64 readInt64(const QString &text);
// Whether the text is a whole decimal number as the writers produce it: a sign, then ASCII digits only,
// blanks around allowed. "2.5", "0x10", "12abc" and an empty text are not; a number out of range is.
bool isWholeNumber(const QString &text);

// Shortest decimal text that reads back to the same double; whole values have no fraction or
// exponent (up to 1e15), and no locale applies.
QString formatDouble(double value);

} // namespace TransportableValue
