#pragma once

#include <ui/BorderWindow.h>

#include <QPointer>

#include <functional>

class QMenuBar;
class cBeginButton;
class cRetinaCanvas;

// The start window "Manager": the background and logo, and three tiles that open the local project
// list, the competitor project chooser and the video-tutorial page. One instance, fixed at 702 x 467
// points of content below the menu bar, centred each time one is made; closing destroys it.
class WNDBegin final : public BorderWindow
{
    Q_OBJECT

public:
    static constexpr int kContentWidth = 702;
    static constexpr int kContentHeight = 467;

    // The open start window unchanged, or a new one, shown.
    static WNDBegin *instance();
    // The open start window; null when none.
    static WNDBegin *existing();
    // Starts decoding the window's pictures on other threads, so that they are ready when it is made.
    static void prefetchPictures();

    cRetinaCanvas *Canvas1 = nullptr;
    cRetinaCanvas *cRetinaCanvas1 = nullptr;
    cBeginButton *cBeginButton1 = nullptr;
    cBeginButton *cBeginButton2 = nullptr;
    cBeginButton *cBeginButton3 = nullptr;
    QMenuBar *menuBarView() const { return m_bar; }
    // The top of the content area (below the menu bar).
    int contentTop() const { return m_contentTop; }

    // Raised once, after the window's first paint has been handed to the screen.
    std::function<void()> onFirstPaint;

    void cBeginButton1_Action();
    void cBeginButton2_Action();
    void cBeginButton3_Action();

protected:
    void OpenEvent() override;
    void EnableMenuItemsEvent() override;
    void paintEvent(QPaintEvent *event) override;

private:
    WNDBegin();
    bool _fileclose_Action() { return true; } // the start window stays open

    QMenuBar *m_bar = nullptr;
    int m_contentTop = 0;
    bool m_painted = false;
};
