/*
 * Paints the tile from three pieces of state: misOver, isDown and the fade timer's mode. The mouse
 * handlers change that state and ask for a repaint, and Paint picks the fills, icon and text
 * colours from it. Leaving the tile or releasing the button starts the timer, whose steps lighten
 * the fill back to its resting shade. The darkened icon and the laid-out texts are cached, so a
 * repaint need not build them again.
 */
#include "cBeginButton.h"

#include "SystemInfo.h"
#include "mGraphics.h"

#include <platform/Fonts.h>
#include <platform/ui/Events.h>

#include <QFontMetrics>

namespace {

// Black at the framework's transparency byte (0 opaque, 255 invisible).
QColor veil(int transparency)
{
    // Turns transparency into Qt's opposite alpha: 194 gives alpha 61, 230 gives 25. Values
    // outside 0 to 255 are clamped first.
    return QColor(0, 0, 0, 255 - qBound(0, transparency, 255));
}

// Height of the text wrapped at wrapWidth. Empty text still counts as one line, so the layout
// keeps its place; the huge rectangle height keeps long text from being limited.
int wrappedHeight(const QFont &font, const QString &text, int wrapWidth)
{
    if (text.isEmpty())
        return QFontMetrics(font).height();
    return QFontMetrics(font).boundingRect(QRect(0, 0, qMax(1, wrapWidth), 1000000), Qt::TextWordWrap, text).height();
}

} // namespace

cBeginButton::cBeginButton(QWidget *parent) : platform::Canvas(parent) {}

cBeginButton::~cBeginButton() = default;

void cBeginButton::setIconRetina(const std::shared_ptr<platform::Picture> &picture)
{
    // A null picture is ignored and the former icon stays.
    if (!picture)
        return;
    miconRetina = picture;
    // The pressed copy belongs to the former icon; dropping it makes pressedIcon build a new one
    // on the next press.
    iconRetinaDown.reset();
}

const std::shared_ptr<platform::Picture> &cBeginButton::pressedIcon()
{
    // Made with the first press, not with the start window: most starts press no tile.
    if (!iconRetinaDown && miconRetina) {
        auto down = std::make_shared<platform::Picture>(miconRetina->Width(), miconRetina->Height());
        {
            // Source mode copies the pixels with their alpha instead of blending them over the new
            // picture's own content. The inner block ends the drawing before the mask and the
            // transform touch the picture.
            auto g = down->graphics();
            g->painter().setCompositionMode(QPainter::CompositionMode_Source);
            g->DrawImage(miconRetina->image(), 0, 0);
        }
        if (miconRetina->hasMask())
            down->Mask() = miconRetina->Mask();
        // Divides each channel by 1.8, so 180 becomes 100.
        down->Transform(mGraphics::channelMap([](int i) { return i / 1.8; }));
        iconRetinaDown = down;
    }
    return iconRetinaDown;
}

void cBeginButton::setIsOver(bool over)
{
    misOver = over;
    // Before opening there is no timer, and the state just changes. Entering leaves a running fade
    // alone, since Paint tests misOver first.
    if (!over && m_TMRFader) {
        m_TMRFader->setPeriod(45);
        m_TMRFader->Reset();
        m_TMRFader->setMode(platform::Timer::ModeMultiple);
    }
}

int cBeginButton::GetTextHeight()
{
    const int left = miconRetina ? miconRetina->Width() / 2 + 15 : 15;
    // The width of 10000 keeps the header on one line in practice; only the description wraps to
    // the tile.
    const int h1 = wrappedHeight(platform::Font(QStringLiteral("System"), 0, true), header, 10000);
    const int h2 = wrappedHeight(platform::Font(descriptionTextFont, descriptionTextSize, descriptionBold), Description,
                                 width() - left - 10);
    return h1 + h2 + 5;
}

void cBeginButton::Action()
{
    platform::fire(onAction);
}

void cBeginButton::DoFade(platform::Timer &timer)
{
    fadeAmount -= 0.1;
    // The last step switches the timer off and refills fadeAmount before the repaint, so Paint
    // already draws the resting tile and the next fade starts from full.
    if (!(fadeAmount > 0)) {
        timer.setMode(platform::Timer::ModeOff);
        fadeAmount = 1.0;
    }
    NeedsUpdate();
}

void cBeginButton::Open()
{
    retinaScaleFactor = GeneralAppMethods::ScalingFactor(QWidget::window());
    // Measured once, here: Paint centres the text block by this height, so texts, fonts, icon and
    // width should be set before the tile opens.
    AllTextHeight = GetTextHeight();
    m_TMRFader = std::make_unique<platform::Timer>();
    m_TMRFader->setMode(platform::Timer::ModeOff);
    m_TMRFader->onAction = [this](platform::Timer &timer) { DoFade(timer); };
    platform::Canvas::Open();
}

void cBeginButton::Close()
{
    if (m_TMRFader)
        m_TMRFader->setMode(platform::Timer::ModeOff);
    platform::Canvas::Close();
}

void cBeginButton::closeEvent(QCloseEvent *event)
{
    runClose();
    platform::Canvas::closeEvent(event);
}

void cBeginButton::Paint(platform::Graphics &g)
{
    const int w = width();
    const int h = height();
    const bool fading = m_TMRFader && m_TMRFader->Mode() != platform::Timer::ModeOff;
    if (misOver) {
        g.setForeColor(veil(194));
        g.FillRoundRect(0, 0, w, h, 10, 10);
    } else if (fading) {
        // With StartTransparency 230 a full fadeAmount gives 194, the hover shade, so the fade
        // starts without a jump and climbs towards 230.
        g.setForeColor(veil(int(StartTransparency - fadeAmount * 36)));
        g.FillRoundRect(0, 0, w, h, 10, 10);
    }
    // Drawn on top of the hover or fade fill, so both veils add up while pressed.
    if (isDown) {
        g.setForeColor(veil(136));
        g.FillRoundRect(0, 0, w, h, 10, 10);
    }
    if (!isDown && !misOver && !fading) {
        g.setForeColor(veil(StartTransparency));
        g.FillRoundRect(0, 0, w, h, 10, 10);
    }
    int x = 25;
    const std::shared_ptr<platform::Picture> &icon = isDown ? pressedIcon() : miconRetina;
    if (icon && miconRetina) {
        const int iw = miconRetina->Width();
        const int ih = miconRetina->Height();
        // Half-size and centred vertically: a 128 pixel icon in an 80 high tile is drawn 64 high
        // from y = 8, and the text then starts at x = 89.
        g.DrawPicture(*icon, 10, int((h - ih / 2.0) / 2), int(iw / 2.0), int(ih / 2.0), 0, 0, icon->Width(),
                      icon->Height());
        x = int(iw / 2.0 + 25);
    }
    const int top = int((h - AllTextHeight) / 2.0);
    g.setTextFont(QStringLiteral("System"));
    g.setTextSize(0);
    g.setBold(true);
    const QColor shadow = isDown ? textShadowColorPush : ShadowTextColor;
    const QColor text = isDown ? textColorPushed : TextColor;
    const int a1 = g.TextAscent();
    if (headerHasShadow) {
        g.setForeColor(shadow);
        g.DrawString(header, x, top + a1 + 1);
    }
    g.setForeColor(text);
    g.DrawString(header, x, top + a1);
    // Only the height is used here, to place the description below; the header itself is drawn by
    // DrawString.
    const int e = laidOut(m_header, header, g.font(), 10000).height;
    g.setBold(descriptionBold);
    g.setTextFont(descriptionTextFont);
    g.setTextSize(descriptionTextSize);
    const int a2 = g.TextAscent();
    const Laid &description = laidOut(m_description, Description, g.font(), w - x - 10);
    // The laid-out text's top is its first line's top: the baseline less the ascent.
    QPainter &painter = g.painter();
    painter.setFont(g.font());
    if (descriptionHasShadow) {
        painter.setPen(shadow);
        painter.drawStaticText(QPointF(x, top + a2 + e + 6 - a2), description.layout);
    }
    painter.setPen(text);
    painter.drawStaticText(QPointF(x, top + a2 + e + 5 - a2), description.layout);
}

const cBeginButton::Laid &cBeginButton::laidOut(Laid &cache, const QString &text, const QFont &font, int wrap)
{
    // The unclamped wrap is what gets compared, and its initial -1 makes the first header layout
    // miss the cache.
    if (cache.wrap != wrap || cache.text != text || cache.font != font) {
        cache.text = text;
        cache.font = font;
        cache.wrap = wrap;
        cache.layout = QStaticText(text);
        // Plain text keeps markup characters in a description literal.
        cache.layout.setTextFormat(Qt::PlainText);
        cache.layout.setTextWidth(qMax(1, wrap));
        cache.layout.prepare(QTransform(), font);
        cache.height = wrappedHeight(font, text, wrap);
    }
    return cache;
}

void cBeginButton::MouseEnter()
{
    isDown = false;
    setIsOver(true);
    setMouseCursor(Qt::PointingHandCursor);
    NeedsUpdate();
}

void cBeginButton::MouseExit()
{
    isDown = false;
    setIsOver(false);
    setMouseCursor(Qt::ArrowCursor);
    NeedsUpdate();
}

bool cBeginButton::MouseDown(int, int)
{
    isDown = true;
    update();
    return true;
}

void cBeginButton::MouseDrag(int x, int y)
{
    const bool outside = x < 0 || x > width() || y < 0 || y > height();
    // Sliding off lifts the pressed look but WasDown remembers the press, so sliding back in
    // restores it.
    if (outside && isDown) {
        WasDown = true;
        isDown = false;
        update();
    } else if (!outside && WasDown) {
        isDown = true;
        update();
    }
}

void cBeginButton::MouseUp(int x, int y)
{
    isDown = false;
    setIsOver(false);
    // The edges don't count: on a 200 wide tile x must be 1 to 199. The pressed state is cleared
    // before Action runs, and update() follows it, so a handler must not delete the tile directly.
    if (x > 0 && x < width() && y > 0 && y < height())
        Action();
    update();
}
