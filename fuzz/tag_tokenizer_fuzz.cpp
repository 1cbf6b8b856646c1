// The tag tokenizer (HTMLParse) and the page's element lists (PageElements) on arbitrary bytes.
//   - An unedited tag comes back byte for byte from RecreateTag.
//   - For a well-formed tag (checked here by a grammar of our own): changing, removing or adding
//     one attribute reads back as exactly that change, every other attribute as it was.
//   - Every element range lies inside the page, the lists are in page order, and each element's
//     own tag comes back unchanged from the tokenizer.
#include "FuzzCheck.h"

#include <analysis/HTMLParse.h>
#include <analysis/PageElements.h>

#include <QSet>

#include <vector>

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

// "<name", then attributes each after white space (or right after a quoted value), then an
// optional "/" and ">". Names are unique ignoring case; values hold no "<"; names and unquoted
// values are made of the characters HTML allows there.
bool wellFormedTag(const QString &t)
{
    const qsizetype n = t.size();
    // A "?" right before ">" ends an XML declaration, not an HTML tag.
    if (n < 3 || t.at(0) != u'<' || t.at(n - 1) != u'>' || t.at(n - 2) == u'?')
        return false;
    qsizetype i = 1;
    auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(t.at(i)))
        return false;
    while (i < n && (letter(t.at(i)) || t.at(i).isDigit() || t.at(i) == u'-'))
        ++i;
    QSet<QString> names;
    bool afterQuoted = false;
    for (;;) {
        const qsizetype spaceFrom = i;
        while (i < n && isSpace(t.at(i)))
            ++i;
        if (i == n - 1)
            return true; // ">"
        if (t.at(i) == u'/' && i == n - 2)
            return true; // "/>"
        if (i == spaceFrom && !afterQuoted)
            return false;
        const qsizetype nameFrom = i;
        while (i < n - 1 && !isSpace(t.at(i)) && t.at(i) != u'"' && t.at(i) != u'\'' && t.at(i) != u'>' && t.at(i) != u'/'
               && t.at(i) != u'=' && t.at(i) != u'<')
            ++i;
        if (i == nameFrom)
            return false;
        const QString name = t.mid(nameFrom, i - nameFrom).toLower();
        if (names.contains(name))
            return false;
        names.insert(name);
        afterQuoted = false;
        qsizetype k = i;
        while (k < n - 1 && isSpace(t.at(k)))
            ++k;
        if (t.at(k) != u'=')
            continue; // valueless
        i = k + 1;
        while (i < n - 1 && isSpace(t.at(i)))
            ++i;
        if (t.at(i) == u'"' || t.at(i) == u'\'') {
            const QChar quote = t.at(i);
            const qsizetype close = t.indexOf(quote, i + 1);
            if (close < 0 || close >= n - 1 || t.mid(i + 1, close - i - 1).contains(u'<'))
                return false;
            i = close + 1;
            afterQuoted = true;
            continue;
        }
        const qsizetype valueFrom = i;
        while (i < n - 1 && !isSpace(t.at(i)) && t.at(i) != u'"' && t.at(i) != u'\'' && t.at(i) != u'=' && t.at(i) != u'<'
               && t.at(i) != u'>' && t.at(i) != u'`')
            ++i;
        if (i == valueFrom)
            return false;
        // An unquoted value that ends in "/" right before ">" would be read as "/>".
        if (i == n - 1 && t.at(i - 1) == u'/')
            return false;
    }
}

bool sameAttributes(const platform::Dictionary &a, const platform::Dictionary &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        if (!b.HasKey(a.Key(i)) || b.Lookup(a.Key(i), QString()).toString() != a.ValueAt(i).toString())
            return false;
    }
    return true;
}

// The edited dictionary, written back and read again, gives exactly the edited dictionary.
void checkEditReadsBack(const QString &tag, const platform::Dictionary &edited, const char *what)
{
    HTMLParse writer;
    writer.ParseTag(tag);
    const QString rebuilt = writer.RecreateTag(edited);
    HTMLParse reader;
    const platform::Dictionary back = reader.ParseTag(rebuilt);
    FUZZ_CHECK(sameAttributes(edited, back), what);
    FUZZ_CHECK(reader.TagName == writer.TagName, "an edit keeps the tag name");
}

void checkTag(const QString &tag, uint8_t selector)
{
    HTMLParse parser;
    const platform::Dictionary attributes = parser.ParseTag(tag);
    QString expected = tag.startsWith(u'<') ? tag : u'<' + tag;
    if (expected == QStringLiteral("<"))
        expected = QStringLiteral("<>"); // an empty parse is rebuilt as an empty tag
    FUZZ_CHECK(parser.RecreateTag(attributes) == expected, "an unedited tag is rebuilt byte for byte");
    if (!wellFormedTag(expected))
        return;

    if (attributes.Count() > 0) {
        const QString name = attributes.Key(selector % attributes.Count());
        platform::Dictionary changed = attributes;
        changed.Value(name, QStringLiteral("New value"));
        checkEditReadsBack(expected, changed, "a changed attribute reads back, the others as they were");
        platform::Dictionary removed = attributes;
        removed.Remove(name);
        checkEditReadsBack(expected, removed, "a removed attribute is gone, the others as they were");
    }
    if (!attributes.HasKey(QStringLiteral("alt"))) {
        platform::Dictionary added = attributes;
        added.Value(QStringLiteral("alt"), QStringLiteral("New alt"));
        checkEditReadsBack(expected, added, "an added attribute reads back, the others as they were");
    }
}

void checkElements(const QByteArray &page, const std::vector<PageElements::Element> &elements, const char *what)
{
    int previous = -1;
    for (const PageElements::Element &e : elements) {
        FUZZ_CHECK(e.start >= 0 && e.length > 0 && e.end() <= page.size(), what);
        FUZZ_CHECK(e.tagLength > 0 && e.tagLength <= e.length, what);
        if (e.innerStart >= 0)
            FUZZ_CHECK(e.innerStart >= e.start + e.tagLength && e.innerStart + e.innerLength <= e.end(), what);
        if (e.closeStart >= 0)
            FUZZ_CHECK(e.closeStart >= e.start + e.tagLength && e.closeStart + e.closeLength <= e.end(), what);
        FUZZ_CHECK(e.start > previous, "elements come in page order");
        previous = e.start;
        HTMLParse parser;
        const QString tag = QString::fromLatin1(e.tag(page));
        FUZZ_CHECK(parser.RecreateTag(parser.ParseTag(tag)) == tag, "an element's unedited tag is rebuilt byte for byte");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    // Tags reach the tokenizer as bytes taken one to one as characters.
    checkTag(QString::fromLatin1(bytes), data[0]);

    checkElements(bytes, PageElements::MetaTags(bytes), "meta tag ranges lie inside the page");
    checkElements(bytes, PageElements::Images(bytes), "image ranges lie inside the page");
    checkElements(bytes, PageElements::Headings(bytes), "heading ranges lie inside the page");
    checkElements(bytes, PageElements::Links(bytes), "link ranges lie inside the page");
    const PageElements::Element title = PageElements::Title(bytes);
    if (title.start >= 0)
        checkElements(bytes, {title}, "the title range lies inside the page");
    return 0;
}
