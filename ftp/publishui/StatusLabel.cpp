/*
 * Fits the label's text by trying font sizes downward from its own, then paints it line by line
 * with QTextLayout. heightAt measures one size, fit takes the first that is low enough, and refit
 * keeps that choice together with the text and label size it was made for. Painting, resizing and
 * the two public queries go through refit first, so they share one result.
 */
#include "StatusLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// Used for both measuring and painting: with differing options the lines would break elsewhere and
// the measured height would not match what is drawn.
QTextOption wrapping()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QFont sized(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

} // namespace

StatusLabel::StatusLabel(QWidget *parent) : platform::Label(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

qreal StatusLabel::heightAt(int pixels) const
{
    QTextLayout layout(text(), sized(font(), pixels));
    layout.setTextOption(wrapping());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        height += line.height();
    }
    layout.endLayout();
    return height;
}

StatusLabel::Fit StatusLabel::fit() const
{
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the resolved size.
    const int own = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    for (int pixels = own; pixels >= kSmallestPixels; --pixels)
        if (heightAt(pixels) <= height())
            return {pixels, true};
    return {std::min(own, kSmallestPixels), false};
}

void StatusLabel::refit() const
{
    // m_fit starts at 0 pixels, which forces the first measurement even if the text and size
    // already match.
    if (m_fitted == text() && m_fittedSize == size() && m_fit.pixels > 0)
        return;
    m_fitted = text();
    m_fittedSize = size();
    m_fit = fit();
    const_cast<StatusLabel *>(this)->setToolTip(m_fit.whole ? QString() : text());
}

int StatusLabel::DrawnPixels() const
{
    refit();
    return m_fit.pixels;
}

bool StatusLabel::ShowsAll() const
{
    refit();
    return m_fit.whole;
}

void StatusLabel::paintEvent(QPaintEvent *)
{
    refit();
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFont font = sized(this->font(), m_fit.pixels);
    QTextLayout layout(text(), font);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal y = 0;
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines << line;
    }
    layout.endLayout();
    for (const QTextLine &line : std::as_const(lines)) {
        // True when no further line of this height fits below: at height 78 with 14-pixel lines, y
        // = 42 gives 70 and draws on, y = 56 gives 84 and is the last.
        const bool last = line.position().y() + 2 * line.height() > height();
        if (!m_fit.whole && last) {
            // The rest of the text on one line, cut with an ellipsis: the tool tip has it all.
            const QString rest = text().mid(line.textStart()).simplified();
            painter.setFont(font);
            painter.drawText(QPointF(0, line.position().y() + line.ascent()),
                             QFontMetrics(font).elidedText(rest, Qt::ElideRight, width()));
            break;
        }
        line.draw(&painter, QPointF(0, 0));
    }
}

void StatusLabel::resizeEvent(QResizeEvent *event)
{
    platform::Label::resizeEvent(event);
    refit();
}

void StatusLabel::changeEvent(QEvent *event)
{
    platform::Label::changeEvent(event);
    // A font change leaves text and size equal, so the remembered text is cleared to make refit
    // measure again.
    if (event->type() == QEvent::FontChange)
        m_fitted.clear();
}
