/*
 * Tests one exclusion rule against a URL or a file on disk, and converts the rule to and from its
 * XML element. DoExcludeURL and DoExcludeFile pick the part to test by Filter and hand it to
 * decide, which applies Condition and ConditionText. For a contains rule, decide keeps a
 * case-folded copy of the text in mutable members, so a const question may write to the object.
 * The public fields may change between questions, so that copy is checked against ConditionText
 * before use.
 */
#include "FileFilter.h"

#include <foundation/FileCommands.h>
#include <foundation/TransportManager.h>
#include <foundation/mURLs.h>
#include <platform/numbertext.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether an ASCII-lower-case needle occurs in the haystack, ignoring letter case. The site download asks
// every rule about every URL it finds, so this runs without allocating; a haystack character outside
// ASCII can only match through its own folding, which is looked up then.
bool containsAscii(QStringView haystack, const QString &needle)
{
    // The needle must not be empty, since its first character is taken below without a test;
    // decide turns empty texts away before calling.
    const qsizetype m = needle.size();
    const qsizetype n = haystack.size();
    if (m > n)
        return false;
    const char16_t *h = reinterpret_cast<const char16_t *>(haystack.data());
    const char16_t *p = reinterpret_cast<const char16_t *>(needle.constData());
    const char16_t first = p[0];
    const char16_t firstUpper = (first >= u'a' && first <= u'z') ? char16_t(first - (u'a' - u'A')) : first;
    for (qsizetype i = 0, last = n - m; i <= last; ++i) {
        const char16_t c = h[i];
        // An ASCII character matches only as the first letter's small or capital form. Others are
        // folded, because some fold into ASCII: the Kelvin sign U+212A folds to k.
        if (c != first && c != firstUpper && (c < 0x80 || QChar::toCaseFolded(char32_t(c)) != first))
            continue;
        qsizetype j = 1;
        for (; j < m; ++j) {
            const char16_t d = h[i + j];
            const char16_t folded = d < 0x80 ? asciiLower(d) : char16_t(QChar::toCaseFolded(char32_t(d)));
            if (folded != p[j])
                break;
        }
        if (j == m)
            return true;
    }
    return false;
}

// Fits a number into an int: a value of 1.9 gives 1, and 3000000000 gives 2147483647. The range
// tests precede the cast because converting an out-of-range double to int is undefined in C++.
int readInteger(const QString &text)
{
    const double value = platform::Val(text);
    if (!std::isfinite(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// The value of a child element: its first child node when that is text; otherwise nothing.
QString firstTextOf(const xmlNode *element)
{
    // Only the first child counts, so an element whose text follows a comment node reads as empty.
    // libxml2 holds content as UTF-8.
    const xmlNode *first = element->children;
    if (!first || (first->type != XML_TEXT_NODE && first->type != XML_CDATA_SECTION_NODE) || !first->content)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(first->content));
}

} // namespace

FileFilter::FileFilter(int filter, int condition, QString text)
    : Filter(filter), Condition(condition), ConditionText(std::move(text))
{
}

XmlNodePtr FileFilter::AsXMLElement() const
{
    XmlNodePtr element = TransportManager::NewXMLElement(QStringLiteral("FileFilter"));
    TransportManager::AppendChild(element.get(), TransportManager::NewTextElement(QStringLiteral("Condition"), QString::number(Condition)));
    TransportManager::AppendChild(element.get(), TransportManager::NewTextElement(QStringLiteral("ConditionText"), ConditionText));
    TransportManager::AppendChild(element.get(), TransportManager::NewTextElement(QStringLiteral("Filter"), QString::number(Filter)));
    return element;
}

void FileFilter::Constructor(const xmlNode *node)
{
    // The reset comes before the null test, so a null node leaves a default rule and no earlier
    // value survives a second call.
    Filter = FilterFileName;
    Condition = ConditionIs;
    ConditionText.clear();
    if (!node)
        return;
    for (const xmlNode *child = TransportManager::FirstChildElement(node); child; child = TransportManager::NextElement(child)) {
        const QString value = firstTextOf(child);
        // A child without text changes nothing: after a Filter of 2, a second, empty Filter leaves
        // 2 instead of reading as 0.
        if (value.isEmpty())
            continue;
        const QString name = TransportManager::NodeName(child);
        if (name.compare(QLatin1String("Condition"), Qt::CaseInsensitive) == 0)
            Condition = readInteger(value);
        else if (name.compare(QLatin1String("ConditionText"), Qt::CaseInsensitive) == 0)
            ConditionText = value;
        else if (name.compare(QLatin1String("Filter"), Qt::CaseInsensitive) == 0)
            Filter = readInteger(value);
    }
}

QString FileFilter::GetDisplayString() const
{
    QString text;
    switch (Filter) {
    case FilterFileName:
        text = QStringLiteral("File Name ");
        break;
    case FilterParentDirectory:
        text = QStringLiteral("Parent Directory ");
        break;
    case FilterFullURL:
        text = QStringLiteral("Full URL ");
        break;
    // An unnamed Filter adds no words: Filter 7 with ConditionContains and the text a gives just
    // contains 'a'.
    default:
        break;
    }
    if (Condition == ConditionIs)
        text += QStringLiteral("is ");
    else if (Condition == ConditionContains)
        text += QStringLiteral("contains ");
    return text + QLatin1Char('\'') + ConditionText + QLatin1Char('\'');
}

bool FileFilter::decide(QStringView tested) const
{
    // Without this test a contains rule with an empty text would match every string.
    if (ConditionText.isEmpty())
        return false;
    switch (Condition) {
    case ConditionIs:
        return tested.compare(ConditionText, Qt::CaseInsensitive) == 0;
    case ConditionContains:
        // A changed text has a buffer of its own (this copy keeps the old one alive), so the pointers tell.
        if (m_foldedFor.constData() != ConditionText.constData() || m_foldedFor.size() != ConditionText.size()) {
            m_foldedFor = ConditionText;
            m_folded = ConditionText.toCaseFolded();
            // The folded text is what gets tested, as containsAscii compares against it; one
            // character from 0x80 up sends the rule to Qt's own search.
            m_asciiNeedle = true;
            for (const QChar c : std::as_const(m_folded))
                if (c.unicode() >= 0x80)
                    m_asciiNeedle = false;
        }
        return m_asciiNeedle ? containsAscii(tested, m_folded) : tested.contains(ConditionText, Qt::CaseInsensitive);
    default:
        return false;
    }
}

bool FileFilter::DoExcludeURL(QStringView url) const
{
    switch (Filter) {
    case FilterFileName:
        return decide(mURLs::GetURLFileName(url.toString()));
    case FilterParentDirectory: {
        const QString parent = mURLs::GetURLParentDir(url.toString());
        return !parent.isEmpty() && decide(parent);
    }
    case FilterFullURL:
        return decide(url);
    default:
        // An unnamed Filter tests an empty view, which neither equals nor contains a non-empty
        // text, so the answer is false.
        return decide(QStringView());
    }
}

bool FileFilter::DoExcludeFile(const platform::FolderItem &file) const
{
    if (file.isNull())
        return false;
    switch (Filter) {
    case FilterFileName:
        return decide(file.Name());
    case FilterParentDirectory: {
        const platform::FolderItem parent = file.Parent();
        if (parent.isNull())
            return true;
        return decide(parent.Name());
    }
    // On disk the whole-address rule is tested against the path GetLongAbsolutePathWithSlash
    // returns, not against a URL.
    case FilterFullURL:
        return decide(FileCommands::GetLongAbsolutePathWithSlash(file));
    default:
        return decide(QStringView());
    }
}
