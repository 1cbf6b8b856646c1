#pragma once

#include "canvasbutton.h"

// A rounded grey textured push button with a bold caption: a picture button that draws its own state
// pictures when it opens (double size on a double-resolution window).
class cTexturedButton : public canvasbutton
{
    Q_OBJECT

public:
    explicit cTexturedButton(QWidget *parent = nullptr);

    QString Caption = QStringLiteral("Untitled"); // read when the pictures are made, at open

    // Kind 0 normal, 1 pressed, 2 disabled; any other an unfilled variant.
    PicturePtr CreateButton(int kind);

protected:
    // The pictures are the button's own: its owner gets no Open.
    void RaiseOpen() override;
};
