// The site-wide head and footer code blocks and the heading conversion for iWeb pages.
#include "HTMLFileParser.h"

#include <platform/RegEx.h>

namespace {

const QByteArray kHeadStart = QByteArrayLiteral("<!--head_code_set-->");
const QByteArray kHeadEnd = QByteArrayLiteral("<!--/head_code_set-->");
const QByteArray kFooterStart = QByteArrayLiteral("<!--code_set-->");
const QByteArray kFooterEnd = QByteArrayLiteral("<!--/code_set-->");

// Exact letter case: the builder writes these signs exactly so.
const QByteArray kIWebBuildMeta = QByteArrayLiteral("<meta name=\"iWeb-Build\" content=\"local-build-");
const QByteArray kIWebScript = QByteArrayLiteral("Scripts/iWebSite.js");

// The block [start marker, end marker): the first end marker that has a start marker before it,
// and the last start marker before that end, so that a stray start marker earlier in the page does
// not swallow what follows it. -1 and -1 for none. Each marker is searched for once from left to
// right, however many stray markers the page holds. firstStart, when given, receives the first start
// marker's place (-1 for none), so that a caller need not search for it again.
std::pair<int, int> findBlock(const QByteArray &page, const QByteArray &startMarker, const QByteArray &endMarker,
                              int (*find)(const QByteArray &, const QByteArray &, int), int *firstStart = nullptr)
{
    const int startLength = static_cast<int>(startMarker.size());
    int start = find(page, startMarker, 0);
    if (firstStart != nullptr)
        *firstStart = start;
    if (start < 0)
        return {-1, -1};
    const int end = find(page, endMarker, start + startLength);
    if (end < 0)
        return {-1, -1};
    for (int next = find(page, startMarker, start + 1); next >= 0 && next + startLength <= end;
         next = find(page, startMarker, next + 1))
        start = next;
    return {start, end};
}

} // namespace

void HTMLFileParser::SetHeadCode(const QString &code)
{
    const QByteArray bytes = EncodeText(code);
    const auto [start, end] = findBlock(Content(), kHeadStart, kHeadEnd, &FindBytes);
    if (end >= 0) {
        const int from = start + static_cast<int>(kHeadStart.size());
        if (Content().mid(from, end - from) != bytes)
            ReplaceBytes(from, end - from, bytes);
        return;
    }
    // A lone start marker is no block: a whole new block goes before "</head>" (written as it was).
    const int head = FindBytes(Content(), QByteArrayLiteral("</head>"));
    if (head >= 0)
        ReplaceBytes(head, 0, kHeadStart + bytes + kHeadEnd);
}

void HTMLFileParser::SetFooterCode(const QString &code)
{
    const QByteArray bytes = EncodeText(code);
    int start = -1;
    const auto [blockStart, blockEnd] = findBlock(Content(), kFooterStart, kFooterEnd, &FindBytes, &start);
    if (blockEnd >= 0) {
        const int from = blockStart + static_cast<int>(kFooterStart.size());
        if (Content().mid(from, blockEnd - from) != bytes)
            ReplaceBytes(from, blockEnd - from, bytes);
        return;
    }
    if (start >= 0) {
        const int from = start + static_cast<int>(kFooterStart.size());
        // The older form has no end marker: its code runs to "</body>". It is replaced once and gets
        // the end marker, so whatever is later put before "</body>" stays outside the block.
        const int body = FindBytes(Content(), QByteArrayLiteral("</body>"), from);
        if (body >= 0) {
            ReplaceBytes(from, body - from, bytes + kFooterEnd);
            return;
        }
    }
    const int body = FindBytes(Content(), QByteArrayLiteral("</body>"));
    if (body >= 0)
        ReplaceBytes(body, 0, kFooterStart + bytes + kFooterEnd);
}

bool HTMLFileParser::isiWebSite() const
{
    return Content().contains(kIWebBuildMeta) || Content().contains(kIWebScript);
}

bool HTMLFileParser::hasHeaderTagThatNeedsToBeConverted() const
{
    return Content().contains("&lt;h") && Content().contains("&lt;/h");
}

void HTMLFileParser::ConvertHeaderTags()
{
    if (!isiWebSite())
        return;
    // "&lt;h(\d)(.*?)&gt;(.*?)&lt;/h\d&gt;" walked by hand: the opening tag ends at the first "&gt;"
    // after it, the heading at the first escaped closing tag after that. Each search starts where
    // the last heading ended, so the walk is linear even when closing tags are missing.
    thread_local platform::RegEx opening(QStringLiteral("&lt;h(\\d)"));
    thread_local platform::RegEx closing(QStringLiteral("&lt;/h\\d&gt;"));
    opening.Options().Utf8 = false;
    closing.Options().Utf8 = false;
    const QByteArray page = Content();
    QByteArray out;
    int copied = 0;
    int from = 0;
    while (true) {
        const platform::RegExMatch open = opening.Search(page, from);
        if (!open)
            break;
        const int start = open.SubExpressionStartB(0);
        const int attributesStart = start + open.SubExpressionLength(0);
        const int tagEnd = FindBytes(page, QByteArrayLiteral("&gt;"), attributesStart);
        if (tagEnd < 0)
            break; // no later opening tag can end either
        const platform::RegExMatch close = closing.Search(page, tagEnd + 4);
        if (!close)
            break;
        const QByteArray digit = open.SubExpressionBytes(1);
        QByteArray attributes = page.mid(attributesStart, tagEnd - attributesStart);
        for (int q = FindBytes(attributes, QByteArrayLiteral("&quot;")); q >= 0;
             q = FindBytes(attributes, QByteArrayLiteral("&quot;"), q + 1))
            attributes.replace(q, 6, "\"");
        const int textStart = tagEnd + 4;
        const int closeStart = close.SubExpressionStartB(0);
        out.append(page.constData() + copied, start - copied);
        out.append("<h" + digit + attributes + '>');
        out.append(page.constData() + textStart, closeStart - textStart);
        out.append("</h" + digit + '>');
        copied = from = closeStart + close.SubExpressionLength(0);
    }
    if (copied == 0)
        return;
    out.append(page.constData() + copied, page.size() - copied);
    SetContent(out);
}
