/*
 * Draws the button's state pictures once at open, from the size, caption and window scale of that
 * moment, and hands them to the base button. Changing any of these later doesn't redraw them.
 */
#include "cTexturedButton.h"

#include "SystemInfo.h"
#include "mGraphics.h"

cTexturedButton::cTexturedButton(QWidget *parent) : canvasbutton(parent) {}

void cTexturedButton::RaiseOpen()
{
    setStandbyPicture(CreateButton(0));
    setVStandbyPicture(CreateButton(0));
    setPressedPicture(CreateButton(1));
    setVPressedPicture(CreateButton(1));
    setDisabledPicture(CreateButton(2));
    setVDisabledPicture(CreateButton(2));
}

// Returns a new picture per call, so the plain and V slots share none. At scale 2 a 100 by 24
// button gives 200 by 48 with a corner value of 20.
canvasbutton::PicturePtr cTexturedButton::CreateButton(int kind)
{
    const float s = GeneralAppMethods::ScalingFactor(QWidget::window());
    const double d = s;
    const int w = width();
    const int h = height();
    auto picture = d > 1 ? std::make_shared<platform::Picture>(2 * w, 2 * h) : std::make_shared<platform::Picture>(w, h);
    const int r = int(d * 10);
    {
        auto m = picture->Mask().graphics();
        // White hides and black shows, so only the rounded body remains and the gradient's square
        // corners are cut off.
        m->setForeColor(Qt::white);
        m->FillRect(0, 0, picture->Width(), picture->Height());
        m->setForeColor(Qt::black);
        m->FillRoundRect(0, 0, picture->Width(), picture->Height(), r, r);
    }
    auto g = picture->graphics();
    if (d > 1)
        g->setTextSize(24);
    struct Look
    {
        QColor top, bottom, outline, caption;
    };
    // Indexed by kind. The pressed look is darker at the top, the reverse of the normal one.
    static const Look looks[] = {
        {QColor(0xF3, 0xF3, 0xF3), QColor(0xBB, 0xBB, 0xBB), QColor(0x83, 0x83, 0x83), QColor(0x3C, 0x3C, 0x3C)},
        {QColor(0xA1, 0xA1, 0xA1), QColor(0xD5, 0xD5, 0xD5), QColor(0x83, 0x83, 0x83), QColor(0x3C, 0x3C, 0x3C)},
        {QColor(0xF3, 0xF3, 0xF3), QColor(0xE3, 0xE3, 0xE3), QColor(0xBE, 0xBE, 0xBE), QColor(0x84, 0x84, 0x84)},
    };
    QColor outline = Qt::black;
    QColor caption = Qt::black;
    if (kind >= 0 && kind <= 2) {
        const Look &look = looks[kind];
        mGraphics::gradient(*g, 0, picture->Width(), 0, picture->Height(), look.top, look.bottom, true);
        outline = look.outline;
        caption = look.caption;
    }
    g->setPenWidth(int(s));
    g->setPenHeight(int(s));
    g->setForeColor(outline);
    g->DrawRoundRect(0, 0, picture->Width(), picture->Height(), r, r);
    g->setBold(true);
    g->setTextFont(QStringLiteral("System"));
    // Measured after the bold font is set, or the caption would be off centre: 120 wide in 200
    // starts at 40.
    const int x = int(d * w - g->StringWidth(Caption)) / 2;
    const int y = int(d * h - g->TextHeight()) / 2 + g->TextAscent();
    // The white copy one pixel lower is left out when disabled, which keeps the caption flat.
    if (kind != 2) {
        g->setForeColor(Qt::white);
        g->DrawString(Caption, x, y + 1);
    }
    g->setForeColor(caption);
    g->DrawString(Caption, x, y);
    return picture;
}
