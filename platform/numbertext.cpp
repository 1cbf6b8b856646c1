/*
 * Turns numbers into text and text back into numbers without consulting the locale. Formatting
 * settles NaN, the infinities and whole values first and leaves the rest to 15-digit notation.
 * Reading either follows an "&" prefix into a radix reader or gathers a clean ASCII copy of the
 * leading decimal number for std::from_chars. Nothing is kept between calls.
 */
#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <string>

namespace platform {

QString Str(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // The magnitude test keeps the cast within qint64's range. 1e15 itself goes on to the general
    // form and prints "1e+15".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value)); // also turns -0 into "0"
    // 15 significant digits: exact for every decimal a person types, and 0.1 + 0.2 prints "0.3".
    return QString::number(value, 'g', 15);
}

QString Str(qint64 value)
{
    return QString::number(value);
}

namespace {

// ASCII digits only: QChar::isDigit accepts other scripts' digits too, which Val's narrowing to
// char would garble.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Stops at the first character that is no digit of radix, giving 0 when there is none. "1F" in
// radix 16 goes 1, then 1 * 16 + 15 = 31. Summing in a double means a long run loses exactness
// past 2^53 instead of wrapping.
double radixValue(const QString &text, qsizetype i, int radix)
{
    double result = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).toLower().unicode();
        const int digit = (c >= u'0' && c <= u'9') ? c - u'0' : (c >= u'a' && c <= u'f') ? c - u'a' + 10 : -1;
        if (digit < 0 || digit >= radix)
            break;
        result = result * radix + digit;
    }
    return result;
}

} // namespace

double Val(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    // A lone "&" falls through and ends as 0 for want of digits. The prefix is looked for before
    // any sign, so "-&hFF" is 0 as well.
    if (i + 1 < n && text.at(i) == u'&') {
        switch (text.at(i + 1).toLower().unicode()) {
        case u'h': return radixValue(text, i + 2, 16);
        case u'o': return radixValue(text, i + 2, 8);
        case u'b': return radixValue(text, i + 2, 2);
        default: return 0;
        }
    }
    // Collect the longest prefix that is a decimal number; from_chars reads it without locale.
    std::string number;
    // A plus is skipped but not copied, as from_chars accepts only a minus.
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        if (text.at(i) == u'-')
            number += '-';
        ++i;
    }
    // Set by a digit on either side of the point, so "5." and ".5" are numbers while "-" and "."
    // give 0.
    bool digits = false;
    while (i < n && isDigit(text.at(i))) {
        number += char(text.at(i).unicode());
        digits = true;
        ++i;
    }
    if (i < n && text.at(i) == u'.') {
        number += '.';
        ++i;
        while (i < n && isDigit(text.at(i))) {
            number += char(text.at(i).unicode());
            digits = true;
            ++i;
        }
    }
    if (!digits)
        return 0;
    // The exponent is built apart and joined only once it has a digit: "2e+" reads as 2, "1.5e+3x"
    // as 1500.
    if (i + 1 < n && text.at(i).toLower() == u'e') {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (text.at(j) == u'+' || text.at(j) == u'-')
            exponent += char(text.at(j++).unicode());
        if (j < n && isDigit(text.at(j))) {
            while (j < n && isDigit(text.at(j)))
                exponent += char(text.at(j++).unicode());
            number += exponent;
        }
    }
    double result = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), result);
    // from_chars leaves result untouched when out of range, so the value is chosen here: "1e400"
    // gives infinity, "1e-400" gives 0.
    if (ec == std::errc::result_out_of_range) {
        const bool negative = number.front() == '-';
        if (number.find("e-") != std::string::npos) // underflow
            return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return result;
}

double CDbl(const QString &text)
{
    return Val(text);
}

} // namespace platform
