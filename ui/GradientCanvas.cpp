#include "GradientCanvas.h"

#include "DrawnPictures.h"

#include <platform/Fonts.h>
#include <platform/ui/Events.h>

#include <QFontMetricsF>
#include <QtMath>

namespace {

struct Pictures
{
    std::shared_ptr<platform::Picture> normLeft, normMid, normRight, downLeft, downMid, downRight;
};

Pictures &gray()
{
    static Pictures pictures; // main thread only
    return pictures;
}

const QColor kDisabledText(0x81, 0x85, 0x8C);

void drawCaps(platform::Graphics &g, int x, int top, int width, const platform::Picture &left,
              const platform::Picture &mid, const platform::Picture &right)
{
    g.DrawPicture(left, x, top);
    if (mid.Width() == 1) {
        // One column repeated at every x from x + 12 to x + width - 12 is that column stretched.
        if (width - 24 >= 0)
            g.DrawPicture(mid, x + 12, top, width - 23, mid.Height());
    } else {
        for (int at = x + 12; at <= x + width - 12; ++at)
            g.DrawPicture(mid, at, top);
    }
    g.DrawPicture(right, x + width - 12, top);
}

} // namespace

namespace GradientButtonModule {

void LoadPictures()
{
    Pictures &p = gray();
    if (p.downLeft)
        return;
    p.downLeft = DrawnPictures::Named(QStringLiteral("gray-press-left.png"));
    p.downRight = DrawnPictures::Named(QStringLiteral("gray-press-right.png"));
    p.downMid = DrawnPictures::Named(QStringLiteral("gray-press-mid.png"));
    p.normLeft = DrawnPictures::Named(QStringLiteral("gray-norm-left.png"));
    p.normRight = DrawnPictures::Named(QStringLiteral("gray-norm-right.png"));
    p.normMid = DrawnPictures::Named(QStringLiteral("gray-norm-mid.png"));
}

} // namespace GradientButtonModule

GradientButton::GradientButton(const QString &caption)
{
    SetCaption(caption);
    TextColorNormal = QColor(0x4D, 0x4D, 0x4D);
}

void GradientButton::SetCaption(const QString &caption)
{
    m_caption = caption;
    CaptionWidth = qCeil(QFontMetricsF(platform::Font(TextFont, TextSize, true)).horizontalAdvance(caption));
    if (caption == QLatin1String("-"))
        ButtonWidth = CaptionWidth;
    else if (isText)
        ButtonWidth = CaptionWidth + 18;
    else
        ButtonWidth = CaptionWidth + 24;
    if (Popup)
        ButtonWidth += 6;
}

void GradientButton::setPressed(bool pressed)
{
    if (pressed) {
        if (State == 0)
            State = 2;
        else if (State == 2 && !Sticky)
            State = 0;
    } else if (!Sticky) {
        State = 0;
    }
}

void GradientButton::MouseUp()
{
    if (!Toggle && !Sticky)
        State = 0;
}

void GradientButton::SetTextSizeAndFont(int size, const QString &font)
{
    if (size == TextSize && font == TextFont)
        return;
    TextSize = size;
    TextFont = font;
    SetCaption(m_caption);
}

void GradientButton::Image(platform::Graphics &g, int x)
{
    if (m_caption.isEmpty())
        return;
    g.setTextSize(TextSize);
    g.setTextFont(TextFont);
    const int h = g.Height();
    const int baseline = (h - g.TextHeight()) / 2 + g.TextAscent();
    const int textLeft = x + 12;
    if (m_caption == QLatin1String("-")) {
        g.setForeColor(QColor(0x84, 0x8A, 0x94));
        g.DrawLine(x, 6, x, h - 6);
        return;
    }
    if (isText) {
        g.setBold(true);
        if (!Disabled) {
            g.setForeColor(Qt::white);
            g.DrawString(m_caption, textLeft, baseline + 1);
        }
        g.setForeColor(Disabled ? kDisabledText : TextColorNormal);
        g.DrawString(m_caption, textLeft, baseline);
        return;
    }
    const int top = (h - 17) / 2 + 1;
    const Pictures &p = gray();
    if (State == 0 || State == 1) {
        if (IsAquaButton) {
            if (p.normLeft)
                drawCaps(g, x, top, ButtonWidth, *p.normLeft, *p.normMid, *p.normRight);
            g.setForeColor(Qt::black);
        } else if (State == 0) {
            g.setBold(true);
            if (!Disabled) {
                g.setForeColor(Qt::white);
                g.DrawString(m_caption, textLeft, baseline + 1);
            }
            g.setForeColor(Disabled ? kDisabledText : TextColorNormal);
        } else {
            drawCaps(g, x, top, ButtonWidth, *DrawnPictures::Named(QStringLiteral("SearchTypeButton-RolloverL.tiff")),
                     *DrawnPictures::Named(QStringLiteral("SearchTypeButton-RolloverFill.tiff")),
                     *DrawnPictures::Named(QStringLiteral("SearchTypeButton-RolloverR.tiff")));
            g.setBold(true);
            g.setForeColor(Disabled ? kDisabledText : QColor(Qt::white));
        }
    } else if (State == 2) {
        if (IsAquaButton) {
            if (p.downLeft)
                drawCaps(g, x, top, ButtonWidth, *p.downLeft, *p.downMid, *p.downRight);
            g.setForeColor(Qt::black);
        } else {
            drawCaps(g, x, top, ButtonWidth, *DrawnPictures::Named(QStringLiteral("SearchTypeButton-PressedL.tiff")),
                     *DrawnPictures::Named(QStringLiteral("SearchTypeButton-PressedFill.tiff")),
                     *DrawnPictures::Named(QStringLiteral("SearchTypeButton-PressedR.tiff")));
            g.setBold(true);
            g.setForeColor(Disabled ? kDisabledText : QColor(Qt::white));
        }
    } else {
        return;
    }
    g.DrawString(m_caption, textLeft, baseline);
    if (Popup) {
        const int w = ButtonWidth;
        g.FillPolygon({x + w - 12, baseline - 6, x + w - 6, baseline - 6, x + w - 9, baseline});
    }
}

GradientCanvas::GradientCanvas(QWidget *parent) : DoubleBufferCanvas(parent) {}

void GradientCanvas::AddButton(std::shared_ptr<GradientButton> segment)
{
    Buttons.push_back(std::move(segment));
    update();
}

void GradientCanvas::Open()
{
    StartColor = QColor(0xCB, 0xD2, 0xDD);
    EndColor = QColor(0xB8, 0xC1, 0xD0);
    TopColor = QColor(0x9D, 0x9D, 0x9D);
    GradientButtonModule::LoadPictures();
    DoubleBufferCanvas::Open();
}

void GradientCanvas::Paint(platform::Graphics &g)
{
    RedrawBar(g);
}

int GradientCanvas::GetTotalWidthOfButtonsFromButton(int index) const
{
    int total = 15;
    for (int i = qMax(0, index); i < Count(); ++i)
        total += Buttons[static_cast<size_t>(i)]->ButtonWidth;
    return total;
}

void GradientCanvas::RedrawBar(platform::Graphics &g)
{
    if (!backpic || backpic->Width() != qMax(1, width())) {
        backpic = std::make_unique<platform::Picture>(qMax(1, width()), qMax(1, height()));
        auto b = backpic->graphics();
        const int h = b->Height();
        for (int i = 0; i <= h; ++i) {
            const double t = double(i) / h;
            b->setForeColor(QColor(int(t * EndColor.red() + (1 - t) * StartColor.red()),
                                   int(t * EndColor.green() + (1 - t) * StartColor.green()),
                                   int(t * EndColor.blue() + (1 - t) * StartColor.blue())));
            b->DrawLine(-1, i, backpic->Width(), i);
        }
        b->setForeColor(TopColor);
        b->DrawLine(0, height() - 1, width(), height() - 1);
    }
    g.DrawPicture(*backpic, 0, 0, backpic->Width(), backpic->Height());
    int x = 10;
    for (int j = 0; j < Count(); ++j) {
        GradientButton &segment = *Buttons[static_cast<size_t>(j)];
        segment.SetTextSizeAndFont(TextSize, TextFont);
        if (segment.isText) {
            segment.Image(g, x);
            x += segment.ButtonWidth - 5;
        } else if (segment.IsFlexSpace) {
            const int n = width() - GetTotalWidthOfButtonsFromButton(j + 1);
            x = n > x ? n : x + 5;
        } else {
            if (!segment.Pressed() && j == ButtonOver) {
                segment.State = 1;
                segment.Image(g, x);
                segment.State = 0;
            } else {
                segment.Image(g, x);
            }
            x += segment.ButtonWidth + 5;
        }
    }
}

int GradientCanvas::IsOnButton(int x, int y) const
{
    const int band = (height() - 17) / 2;
    if (y < band + 1 || y > band + 18)
        return -1;
    int edge = 0;
    for (int i = 0; i < Count(); ++i) {
        const GradientButton &segment = *Buttons[static_cast<size_t>(i)];
        if (segment.IsFlexSpace)
            edge = width() - GetTotalWidthOfButtonsFromButton(i);
        edge += segment.ButtonWidth + 5;
        if (x < edge)
            return i;
    }
    return -1;
}

GradientButton *GradientCanvas::Button(int index) const
{
    return index >= 0 && index < Count() ? Buttons[static_cast<size_t>(index)].get() : nullptr;
}

void GradientCanvas::Pressbutton(int index)
{
    GradientButton *segment = Button(index);
    if (segment == nullptr)
        return;
    setValue(index, true);
    ButtonAction(*segment, index);
    Redraw();
}

void GradientCanvas::setValue(int index, bool pressed)
{
    if (GradientButton *segment = Button(index)) {
        segment->setValue(pressed ? 2 : 0);
        Redraw();
    }
}

GradientButton *GradientCanvas::GetButtonByTag(const QString &tag) const
{
    const int index = GetButtonIndexByTag(tag);
    return index >= 0 ? Button(index) : nullptr;
}

int GradientCanvas::GetButtonIndexByTag(const QString &tag) const
{
    for (int i = 0; i < Count(); ++i)
        if (Buttons[static_cast<size_t>(i)]->Tag.toString().compare(tag, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString GradientCanvas::GetSelectedButtonCaption() const
{
    for (const auto &segment : Buttons)
        if (segment->Value())
            return segment->GetCaption();
    return {};
}

void GradientCanvas::ButtonAction(GradientButton &segment, int index)
{
    platform::fire(onButtonAction, segment, index);
}

void GradientCanvas::ShowPopup(GradientButton &segment)
{
    platform::fire(onShowPopup, segment);
}

void GradientCanvas::MouseMove(int x, int y)
{
    ButtonOver = IsOnButton(x, y);
    Redraw();
}

void GradientCanvas::MouseExit()
{
    if (ButtonOver >= 0) {
        ButtonOver = -1;
        Redraw();
    }
}

bool GradientCanvas::MouseDown(int x, int y)
{
    ButtonDown = IsOnButton(x, y);
    if (GradientButton *segment = Button(ButtonDown))
        if (segment->GetCaption() != QLatin1String("-") && !segment->IsFlexSpace)
            segment->setPressed(true);
    Redraw();
    return true;
}

void GradientCanvas::MouseUp(int x, int y)
{
    if (GradientButton *segment = Button(ButtonDown)) {
        if (IsOnButton(x, y) == ButtonDown) {
            if (segment->Popup)
                ShowPopup(*segment);
            else
                ButtonAction(*segment, ButtonDown);
        }
        segment->MouseUp();
    }
    Redraw();
}
