/*
 * Turns element text into numbers and numbers back into text, without ever reporting a parse
 * failure. Each reader first tries a strict conversion of the trimmed text and falls back to the
 * longest numeric prefix when that fails. The integer readers end in readDouble and clampToInt,
 * which truncate fractions and limit the range.
 */
#include "transportablevalue_p.h"

#include "TransportManager.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace TransportableValue {

namespace {

// The longest prefix of `text` that looks like a decimal number ("-12", "3.5e7", ".5").
QString numberPrefix(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const qsizetype digitsStart = i;
    // isDigit also accepts the digits of other scripts, so the ASCII test keeps those out.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    qsizetype mantissaDigits = i - digitsStart;
    if (i < n && text[i] == u'.') {
        ++i;
        const qsizetype fractionStart = i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
        mantissaDigits += i - fractionStart;
    }
    if (mantissaDigits == 0)
        return {};
    // An exponent counts only when digits follow it: "12e" and "12e+" both give "12", while
    // "12e+3" is taken whole.
    qsizetype end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'-' || text[j] == u'+'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        if (j > expStart)
            end = j;
    }
    return text.left(end);
}

template <typename Int>
Int clampToInt(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = double(std::numeric_limits<Int>::min());
    constexpr double hi = double(std::numeric_limits<Int>::max());
    if (value <= lo)
        return std::numeric_limits<Int>::min();
    // For qint64 the limit rounds up to 2^63 as a double, so ">=" is needed to catch that value
    // before the cast.
    if (value >= hi)
        return std::numeric_limits<Int>::max();
    return Int(std::trunc(value));
}

} // namespace

bool readText(const xmlNode *node, QString &text)
{
    // Returning before the assignment lets a caller keep a default it placed in text.
    if (!node || !node->children)
        return false;
    text = TransportManager::NodeText(node);
    return true;
}

double readDouble(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok); // QString::toDouble ignores the locale
    if (ok)
        return value;
    const QString prefix = numberPrefix(trimmed);
    return prefix.isEmpty() ? 0.0 : prefix.toDouble();
}

qint32 readInt32(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Parsed in 64 bits so that "3000000000" is recognised and clamped to 2147483647.
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (ok)
        return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), value,
                             qint64(std::numeric_limits<qint32>::max())));
    return clampToInt<qint32>(readDouble(trimmed));
}

qint64 readInt64(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (ok)
        return value;
    // Digits followed by other text keep their full 64-bit precision; only fractions and
    // exponents go through a double.
    const QString prefix = numberPrefix(trimmed);
    // "9007199254740993 px" keeps its last digit here; a double would give 9007199254740992.
    const qint64 whole = prefix.toLongLong(&ok, 10);
    if (ok)
        return whole;
    return clampToInt<qint64>(readDouble(trimmed));
}

bool isWholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'-' || trimmed[i] == u'+'))
        ++i;
    if (i == trimmed.size())
        return false;
    for (; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9')
            return false;
    }
    return true;
}

QString formatDouble(double value)
{
    // Below 1e15 a whole double fits qint64 exactly, so 250000.0 is written as "250000".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace TransportableValue
