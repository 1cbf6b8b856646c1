#pragma once

#include <QString>

#include <concepts>

// Numbers as text without locale: no grouping, "." as the decimal point, no ".0" on whole values.
namespace platform {

// Whole values below 1e15 in magnitude print as integers; other values print with up to 15
// significant digits, trailing zeros dropped, exponent form ("1.5e+20", "1e-05") below 1e-4 or from 1e15.
QString Str(double value);
QString Str(qint64 value);
template <std::integral T>
    requires(!std::same_as<T, qint64> && !std::same_as<T, bool>)
QString Str(T value)
{
    return Str(static_cast<qint64>(value));
}

// Reads the leading number (spaces before it skipped, sign, digits, ".", exponent, "&h" hex, "&o",
// "&b") and ignores the rest: Val("12abc") = 12, Val("") = 0, Val("abc") = 0.
double Val(const QString &text);
// Like Val; kept under the framework's other name for the callers that use it.
double CDbl(const QString &text);

} // namespace platform
