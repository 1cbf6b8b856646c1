#include "WindowMenuWindow.h"

#include "FrameKeeper.h"
#include "SystemInfo.h"

#include <platform/ui/Events.h>
#include <platform/ui/Screens.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace {

platform::MenuItem *menuBarItem(const char *name)
{
    return platform::MenuBar::instance().item(QString::fromLatin1(name));
}

// The font name a control was given (platform controls that take one keep it in this property).
QString textFontOf(const QWidget *control)
{
    return control->property("TextFont").toString();
}

bool isSmallSystem(const QWidget *control)
{
    return textFontOf(control).compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0;
}

void setTextSize(QWidget *control, int pixels)
{
    QFont font = control->font();
    font.setPixelSize(pixels);
    control->setFont(font);
}

void moveBy(QWidget *control, int dy, int dh)
{
    const QRect r = control->geometry();
    control->setGeometry(r.x(), r.y() + dy, r.width(), r.height() + dh);
}

// How long returnToOldFrame waits for a window manager to restore the normal frame (managers answer in
// milliseconds), and how long that frame must stand still: Qt learns the new frame's margins a little
// after the frame itself.
constexpr int kManagerAnswerMs = 1000;
constexpr int kFrameSettledMs = 150;

} // namespace

WindowMenuWindow::WindowMenuWindow(Frame frame, QWidget *parent) : platform::Window(frame, parent)
{
    for (auto [timer, interval] : {std::pair{&m_returnDeadline, kManagerAnswerMs}, std::pair{&m_returnSettled, kFrameSettledMs}}) {
        timer->setSingleShot(true);
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, [this] { setOldFrame(); });
    }
}

WindowMenuWindow::~WindowMenuWindow() = default;

int WindowMenuWindow::TopZorp() const
{
    return mapToGlobal(QPoint(0, 0)).y();
}

void WindowMenuWindow::SmoothResize(int deltaWidth, int deltaHeight, int steps)
{
    CarbonDeclares::SmoothResize(this, Width() + deltaWidth, Height() + deltaHeight, steps);
}

void WindowMenuWindow::SmoothMovementZorp(int top, int left, int width, int height)
{
    setBounds(Left(), top, Width(), Height());
    setBounds(left, Top(), Width(), Height());
    setBounds(Left(), Top(), width, Height());
    setBounds(Left(), Top(), Width(), height);
}

bool WindowMenuWindow::isFloatingKind(Frame frame)
{
    return frame == Floating || frame == GlobalFloating || frame == Sheet || frame == Drawer;
}

void WindowMenuWindow::EnableMenuItems()
{
    if (platform::MenuItem *item = menuBarItem("WindowMinimize"))
        item->setEnabled(MinimizeButton());
    if (platform::MenuItem *item = menuBarItem("WindowZoom"))
        item->setEnabled(MaximizeButton());
    EnableMenuItemsEvent();
}

void WindowMenuWindow::EnableMenuItemsEvent()
{
    platform::fire(onEnableMenuItems);
}

bool WindowMenuWindow::MenuAction(const QString &name)
{
    if (name.compare(QLatin1String("WindowMinimize"), Qt::CaseInsensitive) == 0) {
        WindowMenuManager::Minimize(this);
        return false; // handlers further along may answer too
    }
    if (name.compare(QLatin1String("WindowZoom"), Qt::CaseInsensitive) == 0) {
        WindowMenuManager::Zoom(this);
        return false;
    }
    if (name.compare(QLatin1String("WindowNextWindow"), Qt::CaseInsensitive) == 0) {
        WindowMenuManager::NextWindow();
        return true;
    }
    return false;
}

void WindowMenuWindow::RememberFrame(const QString &key, std::function<int()> contentTop, QSize defaultSize)
{
    if (m_frameKeeper == nullptr)
        m_frameKeeper = new FrameKeeper(this, key, std::move(contentTop), defaultSize);
}

void WindowMenuWindow::setVisible(bool visible)
{
    if (!visible)
        cancelReturn();
    // The stored frame goes back before the first showing makes the native window.
    if (visible && !isVisible())
        restoreFrame();
    platform::Window::setVisible(visible);
}

void WindowMenuWindow::restoreFrame()
{
    if (m_frameKeeper == nullptr || m_frameKeeper->restored())
        return;
    // Maximised again: Zoom returns to the stored normal frame.
    if (const std::optional<QRect> normal = m_frameKeeper->restore()) {
        IsZoomed = true;
        OldLeft = normal->x();
        OldTop = normal->y();
        OldWidth = normal->width();
        OldHeight = normal->height();
    }
}

void WindowMenuWindow::returnToOldFrame()
{
    // Qt places a frame by the margins it knows, which are the maximised frame's (no borders) until the
    // manager has framed the window anew: set now, the frame would land a border's width off.
    if (isVisible() && !isMinimized() && platform::FillsAnAvailableArea(frameGeometry())) {
        m_returnPending = true;
        m_returnDeadline.start();
        return;
    }
    setOldFrame();
}

void WindowMenuWindow::setOldFrame()
{
    cancelReturn();
    move(OldLeft, OldTop);
    resize(OldWidth, OldHeight);
}

void WindowMenuWindow::cancelReturn()
{
    m_returnPending = false;
    m_returnDeadline.stop();
    m_returnSettled.stop();
}

bool WindowMenuWindow::event(QEvent *event)
{
    // Judged before the base handles it: a deferred delete ends the window there.
    const bool frameStep = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    // Zoom follows the window's state: a zoomed window that the title bar (the manager) gave back its
    // normal frame is zoomed no more, and the first Zoom maximises it again.
    if (event->type() == QEvent::WindowStateChange && event->spontaneous()
        && (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMaximized)
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        IsZoomed = false;
    const bool answer = platform::Window::event(event);
    if (frameStep && m_returnPending && !platform::FillsAnAvailableArea(frameGeometry()))
        m_returnSettled.start(); // again at each step of the manager's
    return answer;
}

void WindowMenuWindow::Open()
{
    if (!IgnoreFromWindowMenu && !isFloatingKind(frame()))
        WindowMenuManager::Add(this);
    restoreFrame(); // a frame remembered only once the window was shown
    OpenEvent();
}

void WindowMenuWindow::OpenEvent()
{
    platform::Window::Open();
}

void WindowMenuWindow::ProcessControl(QWidget *control)
{
    if (control == nullptr)
        return;
    const int height = control->height();
    if (auto *combo = qobject_cast<QComboBox *>(control); combo != nullptr && combo->isEditable()) {
        moveBy(control, 1, 0); // a combo box
    } else if (qobject_cast<QPushButton *>(control) != nullptr) {
        moveBy(control, height == 17 ? 0 : -2, 3);
    } else if (qobject_cast<QLineEdit *>(control) != nullptr || qobject_cast<QPlainTextEdit *>(control) != nullptr
               || qobject_cast<QTextEdit *>(control) != nullptr) {
        if (height == 19)
            moveBy(control, 0, 1);
        else
            moveBy(control, 1, -2);
    } else if (qobject_cast<QComboBox *>(control) != nullptr) { // a popup menu
        if (isSmallSystem(control)) {
            moveBy(control, -2, 0);
            setTextSize(control, 11);
        } else {
            moveBy(control, -1, 0);
        }
    } else if (auto *group = qobject_cast<QGroupBox *>(control); group != nullptr && group->title().isEmpty()) {
        moveBy(control, -7, 3);
    } else if (qobject_cast<QLabel *>(control) != nullptr) {
        if (isSmallSystem(control))
            setTextSize(control, 11);
    }
    if (auto *parent = qobject_cast<QGroupBox *>(control->parentWidget()); parent != nullptr && parent->title().isEmpty())
        moveBy(control, 5, 0);
}

WindowMenuItem::WindowMenuItem(platform::Window *window) : m_window(window)
{
    setText(window != nullptr ? window->Title() : QStringLiteral("Untitled"));
}

WindowMenuItem *WindowMenuItem::Constructor(platform::Window *window)
{
    platform::MenuItem *menu = menuBarItem("WindowMenu");
    if (menu == nullptr)
        return nullptr;
    return static_cast<WindowMenuItem *>(&menu->Append(std::make_unique<WindowMenuItem>(window)));
}

void WindowMenuItem::EnableMenu()
{
    platform::Window *window = m_window.data();
    if (window == nullptr || window->isClosed()) {
        m_window.clear();
        Close();
        return;
    }
    setText(window->Title());
    setEnabled(true);
    setChecked(false);
    for (platform::Window *w : platform::Window::frontToBack()) {
        if (WindowMenuWindow::isFloatingKind(w->frame()))
            continue;
        setChecked(w == window);
        break;
    }
}

bool WindowMenuItem::Action()
{
    ShowWindow();
    return false;
}

void WindowMenuItem::ShowWindow()
{
    if (platform::Window *window = m_window.data())
        window->Show();
}

namespace WindowMenuManager {

void Add(platform::Window *window)
{
    WindowMenuItem::Constructor(window);
}

void Zoom(WindowMenuWindow *window)
{
    // A window the title bar's button maximised counts as zoomed too. The place kept is the frame's
    // (move() places the frame once the window is framed), the size the content's.
    if (window->IsZoomed || window->isMaximized()) {
        window->showNormal();
        if (window->IsZoomed)
            window->returnToOldFrame();
        window->IsZoomed = false;
    } else {
        // A return still waiting for the manager keeps the frame it returns to: the window's own frame may
        // still be the maximised one.
        if (!window->returnPending()) {
            window->OldLeft = window->x();
            window->OldTop = window->y();
            window->OldWidth = window->Width();
            window->OldHeight = window->Height();
        }
        window->cancelReturn();
        window->showMaximized();
        window->IsZoomed = true;
    }
}

void Minimize(platform::Window *window)
{
    if (window->MinimizeButton())
        window->showMinimized();
}

void BringAllToFront()
{
    const qsizetype count = platform::Window::frontToBack().size();
    for (qsizetype i = 0; i < count; ++i) {
        const QList<platform::Window *> windows = platform::Window::frontToBack();
        if (windows.isEmpty())
            return;
        windows.last()->Show();
    }
}

int FindBestScreen(const platform::Window *window)
{
    const int count = platform::ScreenCount();
    if (count == 1)
        return 0;
    int best = 0;
    int index = 0;
    for (int i = count - 1; i >= 0; --i) {
        const platform::ScreenInfo screen = platform::Screen(i);
        if (!(screen.Top <= window->Top() && window->Top() < screen.Top + screen.Height))
            continue;
        const double overlap = std::min<double>(screen.Left + screen.Width, window->Left() + window->Width())
                               - std::max<double>(screen.Left, window->Left());
        if (static_cast<int>(overlap) > best) {
            best = static_cast<int>(overlap);
            index = i;
        }
    }
    return index;
}

void GatherWindows()
{
    // Centred inside the main screen's available rectangle, its left and top added, so that no window
    // lands under a panel or a dock.
    const platform::ScreenInfo screen = platform::Screen(0);
    const QList<platform::Window *> windows = platform::Window::frontToBack();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        platform::Window *w = windows[i];
        const int toolbarOffset = ToolbarVisible(w) ? 122 : 0;
        int top = screen.AvailableTop + toolbarOffset;
        if (screen.AvailableHeight >= w->Height())
            top = screen.AvailableTop + (screen.AvailableHeight - w->Height() + toolbarOffset) / 2;
        int left = screen.AvailableLeft;
        if (screen.AvailableWidth >= w->Width())
            left = screen.AvailableLeft + (screen.AvailableWidth - w->Width()) / 2;
        w->setBounds(left, top, w->Width(), w->Height());
    }
}

void NextWindow()
{
    platform::MenuItem *menu = menuBarItem("WindowMenu");
    if (menu == nullptr)
        return;
    WindowMenuItem *first = nullptr;
    WindowMenuItem *target = nullptr;
    for (int i = 0; i < menu->Count(); ++i) {
        auto *item = dynamic_cast<WindowMenuItem *>(menu->Item(i));
        if (item == nullptr)
            continue;
        if (first == nullptr)
            first = item;
        if (item->Checked()) {
            target = i + 1 < menu->Count() ? dynamic_cast<WindowMenuItem *>(menu->Item(i + 1)) : first;
            if (target == nullptr && i + 1 < menu->Count())
                return; // the next entry is no window item: nothing to show
            break;
        }
    }
    if (target != nullptr)
        target->ShowWindow();
}

bool ToolbarVisible(const QWidget *window)
{
    for (const QToolBar *bar : window->findChildren<QToolBar *>())
        if (bar->isVisibleTo(window))
            return true;
    return false;
}

void AppendWindowMenu(platform::MenuItem &bar)
{
    platform::MenuItem &menu = bar.Append(QStringLiteral("Window"));
    menu.setName(QStringLiteral("WindowMenu"));
    const std::pair<const char *, const char *> items[] = {
        {"WindowMinimize", "Minimize"},
        {"WindowZoom", "Zoom"},
        {"", "-"},
        {"WindowManager", "Manager"},
        {"WindowAnalyseWebsite", "Analyze Website"},
        {"WindowCompetitorAnalysis", "Competitor Analysis"},
        {"WindowVideoTutorials", "Video Tutorials"},
        {"", "-"},
        {"WindowGatherWindows", "Gather Windows"},
        {"WindowBringAllToFront", "Bring All To Front"},
        {"", "-"},
    };
    for (const auto &[name, text] : items)
        menu.Append(QString::fromLatin1(text)).setName(QString::fromLatin1(name));
    menu.Append(std::make_unique<WindowMenuItem>(nullptr)); // stands for no window; leaves at the first update
}

} // namespace WindowMenuManager
