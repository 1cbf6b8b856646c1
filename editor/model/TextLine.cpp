#include "TextLine.h"

#include "GapBuffer.h"
#include "HighlightDefinition.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RuntimeException.h>
#include <platform/ui/Graphics.h>

#include <cmath>

namespace {

int sizeKey(double size) { return int(std::lround(size)); }

} // namespace

TextLine::TextLine(int offset, int length, int delimiterLength, int tabWidth)
    : TextSegment(LineTag{}, offset, length), delimiterLength(delimiterLength)
{
    setTabWidth(tabWidth);
}

void TextLine::ParseLine(const GapBuffer &buffer, EditorColor color)
{
    m_words.clear();
    const QString text = buffer.getText(offset(), length());
    const auto add = [&](int start, int len, int type) {
        if (len > 0)
            m_words.push_back(std::make_shared<TextSegment>(start, len, type, color, 0, false, false, false));
    };
    int prevEnd = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        int type = -1;
        int len = 1;
        if (c == u' ')
            type = Space;
        else if (c == u'\t')
            type = Tab;
        else if (c == u'\n')
            type = LineEnd;
        else if (c == u'\r') {
            type = LineEnd;
            if (i + 1 < n && text.at(i + 1) == u'\n')
                len = 2;
        }
        if (type < 0)
            continue;
        add(prevEnd, i - prevEnd, Word);
        add(i, len, type);
        prevEnd = i + len;
        i += len - 1;
    }
    if (prevEnd < n)
        add(prevEnd, n - prevEnd, Word);
}

HighlightContextPtr TextLine::Highlight(HighlightDefinition *definition, const GapBuffer &buffer,
                                        const HighlightContextPtr &context, EditorColor color)
{
    m_words.clear();
    m_placeholders.clear();
    LineSymbols.reset();
    m_highlighted = false;
    m_startKnown = true;
    m_startContext = context;
    if (length() == 0)
        return nullptr;
    if (!definition) {
        ParseLine(buffer, color);
        return nullptr;
    }
    // Every definition matches the appended CR as a run of its own, which is then dropped.
    const QString withCr = buffer.getTextAppending(offset(), length(), u'\r');
    const QStringView text = QStringView(withCr).chopped(1);
    try {
        Context = definition->highlight(withCr, m_words, m_placeholders, context);
        if (!m_words.empty())
            m_words.pop_back();
        isBlockStart = definition->isBlockStart(text) != 0;
        isBlockEnd = definition->isBlockEnd(text);
        LineSymbols = definition->ScanSymbols(text);
    } catch (const platform::RegExException &e) {
        // Left plain (a pattern ran into the engine's match or depth limit): the rest of the page goes on.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Line at %1 left plain: %2").arg(offset()).arg(e.message()));
        m_placeholders.clear();
        LineSymbols.reset();
        ParseLine(buffer, color);
        Context.reset();
        return nullptr;
    }
    m_highlighted = true;
    return Context;
}

QString TextLine::CharToDisplayAt(const GapBuffer &buffer, int index, bool showInvisibles) const
{
    const char16_t ch = buffer.charAt(offset() + index);
    if (ch == u'\t')
        return m_tabChar;
    if (ch == u'\n' || ch == u'\r')
        return showInvisibles ? QStringLiteral("\u00B6") : QString();
    return QString(QChar(ch));
}

QString TextLine::displayText(const GapBuffer &buffer, const TextSegment &s, bool showInvisibles) const
{
    switch (s.Type) {
    case Space:
        return QStringLiteral(" ");
    case Tab:
        return m_tabChar;
    case LineEnd:
        return showInvisibles ? QStringLiteral("\u00B6") : QString();
    case Placeholder: {
        const auto &p = static_cast<const TextPlaceholder &>(s);
        return QStringLiteral("  ") + buffer.getText(offset() + p.textRange.offset(), p.textRange.length())
            + QStringLiteral("  ");
    }
    default:
        return buffer.getText(offset() + s.offset(), s.length());
    }
}

bool TextLine::fontDiffers(const TextSegment &s, const platform::Graphics &g) const
{
    return s.lastFont != g.TextFont() || s.lastSize != sizeKey(g.TextSize());
}

void TextLine::setFontOf(TextSegment &s, const platform::Graphics &g) const
{
    s.lastFont = g.TextFont();
    s.lastSize = sizeKey(g.TextSize());
}

float TextLine::TextWidth(const GapBuffer &buffer, platform::Graphics &g, bool showInvisibles, int upTo)
{
    if (upTo == 0)
        return 0;
    if (upTo < 0) {
        upTo = length();
        if (fontDiffers(*this, g))
            width = 0;
        if (TotalWidth() > 0)
            return float(TotalWidth());
    }
    setFontOf(*this, g);
    if (m_words.empty())
        ParseLine(buffer, 0);
    if (m_words.empty())
        return float(g.StringWidth(buffer.getText(offset(), length())));
    float sum = 0;
    for (const auto &s : m_words) {
        int n = s->length();
        QString text;
        if (s->Type == Word && upTo < s->offset() + s->length()) {
            n = std::max(0, upTo - s->offset());
            text = buffer.getText(offset() + s->offset(), n);
        } else {
            text = displayText(buffer, *s, showInvisibles);
        }
        if (fontDiffers(*s, g))
            s->width = -1;
        if (s->width < 0 || n < s->length()) {
            g.setBold(s->bold);
            g.setItalic(s->italic);
            g.setUnderline(s->underline);
            sum += float(g.StringWidth(text));
        } else {
            sum += float(s->width);
        }
        setFontOf(*s, g);
        if (s->offset() + s->length() >= upTo)
            break;
    }
    return sum;
}

std::shared_ptr<TextSegment> TextLine::LocalSegmentForXPos(int x) const
{
    float pos = 0;
    std::shared_ptr<TextSegment> last;
    for (const auto &s : m_words) {
        last = s;
        if (pos <= x && x <= pos + float(s->width))
            return s;
        pos += float(s->width);
    }
    return last;
}

void TextLine::setTabWidth(int value)
{
    m_tabChar = value > 0 ? QString(value, u' ') : QString();
    for (const auto &s : m_words)
        s->width = -1;
}

void TextLine::AppendHighlightedWords(std::vector<std::shared_ptr<CharSelection>> &list, int lineIndex) const
{
    for (const auto &s : m_words) {
        if (s->hasBackgroundColor)
            list.push_back(std::make_shared<CharSelection>(offset() + s->offset(), s->length(), lineIndex, lineIndex,
                                                           s->backgroundColor));
    }
}

std::shared_ptr<TextPlaceholder> TextLine::PlaceholderForOffset(int absolute) const
{
    for (const auto &p : m_placeholders) {
        if (p->inRange(absolute - offset()))
            return p;
    }
    return nullptr;
}

std::shared_ptr<TextPlaceholder> TextLine::NextPlaceholderFromOffset(int absolute) const
{
    for (const auto &p : m_placeholders) {
        if (offset() + p->offset() > absolute)
            return p;
    }
    return nullptr;
}
