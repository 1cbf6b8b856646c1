// The panes' split bars and their limits, how the panes share a resize, and the group buttons.
#include "WNDSEOSpy.h"

#include <foundation/Resources.h>
#include <platform/ui/Keys.h>
#include <platform/ui/Graphics.h>

namespace {

void setButtonPictures(canvasbutton &button, const char *standby, const char *pressed)
{
    auto up = std::make_shared<platform::Picture>(Resources::GetPNGPicture(QString::fromLatin1(standby)));
    auto down = std::make_shared<platform::Picture>(Resources::GetPNGPicture(QString::fromLatin1(pressed)));
    button.setStandbyPicture(up);
    button.setVStandbyPicture(up);
    button.setPressedPicture(down);
    button.setVPressedPicture(down);
}

void drawBarLine(platform::Graphics &g, bool active)
{
    g.setForeColor(active ? QColor(0x40, 0x40, 0x40) : QColor(0x87, 0x87, 0x87));
    g.DrawLine(g.Width() / 2, 0, g.Width() / 2, g.Height());
}

} // namespace

void WNDSEOSpy::Splitter1_Open()
{
    Splitter1->AvoidControls = {cListHeaders2, GradientCanvas1};
    // The bar's limit counts from the window's top, and the content starts below the menu bar and toolbar.
    Splitter1->Minimum = 150 + contentTop();
}

void WNDSEOSpy::Splitter1_Split()
{
    GraphCan->Update();
}

void WNDSEOSpy::Splitter2_Open()
{
    Splitter2->AvoidControls = {Splitter3, GraphCan};
}

void WNDSEOSpy::Splitter2_Split()
{
    // The right side keeps about a quarter of the window.
    Splitter2->Maximum = int(double(width()) - double(width()) * 3.0 / 4.0);
}

void WNDSEOSpy::Splitter2_CustomPaint(platform::Graphics &g)
{
    drawBarLine(g, isActiveWindow());
}

void WNDSEOSpy::Splitter3_Open()
{
    Splitter3->AvoidControls.clear();
}

void WNDSEOSpy::Splitter3_Split()
{
    // The analysis list keeps at least 150 pixels.
    Splitter3->Minimum = LSTGroups->x() + LSTGroups->width() + 150;
    GraphCan->Update();
}

void WNDSEOSpy::Splitter3_CustomPaint(platform::Graphics &g)
{
    drawBarLine(g, isActiveWindow());
}

void WNDSEOSpy::CBAdd1_Open()
{
    setButtonPictures(*CBAdd1, "plus-button.png", "plus-button-down.png");
}

void WNDSEOSpy::CBAdd1_Action()
{
    CreateGroup(platform::optionKey());
}

void WNDSEOSpy::CBRemove_Open()
{
    setButtonPictures(*CBRemove, "remove-button.png", "remove-button-down.png");
}

void WNDSEOSpy::CBRemove_Action()
{
    LSTGroups->RemoveSelectedGroup();
}

void WNDSEOSpy::Event_Resizing()
{
    auto lock = [this](QWidget *control, unsigned on, unsigned off) {
        setLocks(control, (locks(control) | on) & ~off);
    };
    // Height: the result list takes the change until it is down to 150 pixels, then the analysis panel.
    if (LSTResults->height() > 150 || height() > oldHeight) {
        lock(LSTResults, LockLeft | LockTop | LockRight | LockBottom, 0);
        for (QWidget *control : {static_cast<QWidget *>(LSTAnalyze), static_cast<QWidget *>(GraphCan),
                                 static_cast<QWidget *>(Splitter3), static_cast<QWidget *>(Splitter1),
                                 static_cast<QWidget *>(cListHeaders1)})
            lock(control, 0, LockBottom);
    } else {
        lock(LSTResults, LockBottom, LockTop);
        for (QWidget *control : {static_cast<QWidget *>(LSTAnalyze), static_cast<QWidget *>(GraphCan),
                                 static_cast<QWidget *>(Splitter3), static_cast<QWidget *>(Splitter1),
                                 static_cast<QWidget *>(cListHeaders1)})
            lock(control, LockBottom, 0);
    }
    // Width: the analysis list takes the change until it is down to 200 pixels, then the chart.
    if (LSTAnalyze->width() > 200 || width() > oldWidth) {
        lock(LSTAnalyze, LockRight, 0);
        lock(cListHeaders2, LockRight, 0);
        lock(GraphCan, 0, LockLeft);
        lock(Splitter3, LockRight, LockLeft);
    } else {
        lock(LSTAnalyze, 0, LockRight);
        lock(cListHeaders2, 0, LockRight);
        lock(GraphCan, LockLeft, 0);
        lock(Splitter3, LockLeft, LockRight);
    }
}

void WNDSEOSpy::Event_Resized()
{
    GraphCan->Update();
    oldHeight = height();
    oldWidth = width();
}
