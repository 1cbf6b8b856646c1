#pragma once

#include <platform/ui/MenuItem.h>
#include <platform/ui/Window.h>

#include <QPointer>
#include <QSize>
#include <QTimer>

#include <functional>

class FrameKeeper;
class QWidget;

// The base of most windows: lists the window in the Window menu, keeps Minimize and Zoom enabled as
// the window's buttons allow, answers Minimize, Zoom and Next Window, and resizes by a difference.
class WindowMenuWindow : public platform::Window
{
    Q_OBJECT

public:
    explicit WindowMenuWindow(Frame frame = Document, QWidget *parent = nullptr);
    ~WindowMenuWindow() override;

    bool IsZoomed = false;
    int OldWidth = 0;
    int OldHeight = 0;
    int OldLeft = 0;
    int OldTop = 0;
    bool IgnoreFromWindowMenu = false;
    // The top of the content on the screen.
    int TopZorp() const;

    virtual void SmoothResize(int deltaWidth, int deltaHeight, int steps);
    virtual void SmoothMovementZorp(int top, int left, int width, int height);
    // Nudges one control by a few points according to its kind (the old layouts' fix-up).
    static void ProcessControl(QWidget *control);

    // Keeps the window's place, size and maximised state in the settings under key (FrameKeeper):
    // restored when it opens, so call it before. contentTop gives the bars above the content, which
    // the stored height leaves out; defaultSize the size for settings that hold a place but no size.
    void RememberFrame(const QString &key, std::function<int()> contentTop = {}, QSize defaultSize = {});

    // Whether the frame kind is one that never gets a Window-menu item nor the check mark.
    static bool isFloatingKind(Frame frame);

    // The owner's EnableMenuItems, raised after the base's own work (onOpen likewise after the item is added).
    std::function<void()> onEnableMenuItems;

    void EnableMenuItems() final;
    bool MenuAction(const QString &name) override;
    void setVisible(bool visible) override;
    // Back from maximised to the frame OldLeft, OldTop (the frame's place), OldWidth, OldHeight. Asked right
    // after showNormal(): while the window still shows the maximised frame (a window manager restores the
    // normal state later), the frame is set once the manager has given the window its normal frame back.
    void returnToOldFrame();
    // Whether returnToOldFrame waits for the window manager.
    bool returnPending() const { return m_returnPending; }
    void cancelReturn();

protected:
    // The base's handlers do their work first, then raise these new events, which subclasses override.
    void Open() final;
    virtual void OpenEvent();
    virtual void EnableMenuItemsEvent();

protected:
    bool event(QEvent *event) override;

private:
    void restoreFrame();
    void setOldFrame();

    FrameKeeper *m_frameKeeper = nullptr; // a child of the window, when its frame is remembered
    bool m_returnPending = false;
    QTimer m_returnSettled;  // the manager's normal frame has stood still
    QTimer m_returnDeadline; // a manager that keeps the frame gets the old frame anyway
};

// The Window-menu item standing for one open window. It keeps its text current and its check on the
// front window, and leaves the menu at the first menu update after its window closed.
class WindowMenuItem : public platform::MenuItem
{
public:
    // Makes the item for the window and appends it to the end of the menu bar's Window menu, which owns
    // it; nil when the bar has no Window menu.
    static WindowMenuItem *Constructor(platform::Window *window);
    explicit WindowMenuItem(platform::Window *window);

    void ShowWindow();
    platform::Window *GetWindow() const { return m_window.data(); }

    void EnableMenu() override;
    // Its own action shows its window: the item has no name a handler could answer.
    bool ActsByItself() const override { return true; }

protected:
    bool Action() override;

private:
    QPointer<platform::Window> m_window;
};

// The Window-menu operations.
namespace WindowMenuManager {

void Add(platform::Window *window);
void Zoom(WindowMenuWindow *window);
void Minimize(platform::Window *window);
void BringAllToFront();
// The index of the screen holding most of the window.
int FindBestScreen(const platform::Window *window);
void GatherWindows();
void NextWindow();

// Whether the window shows a toolbar.
bool ToolbarVisible(const QWidget *window);
// Appends the Window menu's fixed items (and the "Untitled" item that stands for no window) to a menu
// bar, as the application's menu bar holds them.
void AppendWindowMenu(platform::MenuItem &bar);

} // namespace WindowMenuManager
