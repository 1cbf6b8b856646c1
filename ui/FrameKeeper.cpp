#include "FrameKeeper.h"

#include <foundation/Preferences.h>
#include <platform/ui/Screens.h>
#include <platform/ui/Window.h>

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kUnset = -1;
// A frame counts as on a screen when this much of its top edge (where the title bar is) lies inside a
// screen's available area, not under a panel, where it can be dragged.
constexpr int kVisibleWidth = 80;
constexpr int kVisibleHeight = 20;
// A window manager tells a maximised window's new frame this soon before its new state, at most.
constexpr qint64 kSettleMs = 500;
// The cascade's step where no window manager tells the title bar's height (no frame yet, or only a
// border: the offscreen platform's is 2 points).
constexpr int kCascadeStep = 26;
constexpr int kLeastTitleBar = 12;

bool onSomeScreen(const QRect &frame)
{
    const QRect top(frame.left(), frame.top(), frame.width(), kVisibleHeight);
    for (int i = 0; i < platform::ScreenCount(); ++i) {
        const platform::ScreenInfo s = platform::Screen(i);
        const QRect shown = QRect(s.AvailableLeft, s.AvailableTop, s.AvailableWidth, s.AvailableHeight).intersected(top);
        if (shown.width() >= std::min(kVisibleWidth, frame.width()) && shown.height() >= kVisibleHeight)
            return true;
    }
    return false;
}

// The available area of the screen that shows most of the frame, the main screen's when none shows any.
QRect areaShowing(const QRect &frame)
{
    QRect best = platform::AvailableArea(0);
    qint64 shown = 0;
    for (int i = 0; i < platform::ScreenCount(); ++i) {
        const QRect area = platform::AvailableArea(i);
        const QRect common = area.intersected(frame);
        if (qint64(common.width()) * common.height() > shown) {
            shown = qint64(common.width()) * common.height();
            best = area;
        }
    }
    return best;
}

bool framed(const QWidget *window)
{
    return window->testAttribute(Qt::WA_WState_Created) && window->frameGeometry() != window->geometry();
}

QMargins frameMargins(const QWidget *window)
{
    const QRect f = window->frameGeometry();
    const QRect g = window->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

} // namespace

FrameKeeper::FrameKeeper(QWidget *window, QString key, std::function<int()> contentTop, QSize defaultSize)
    : QObject(window), m_window(window), m_key(std::move(key)), m_contentTop(std::move(contentTop)),
      m_defaultSize(defaultSize)
{
    window->installEventFilter(this);
}

QString FrameKeeper::key(const char *part) const
{
    return m_key + QLatin1String(part);
}

int FrameKeeper::inset() const
{
    return m_contentTop ? m_contentTop() : 0;
}

QRect FrameKeeper::storedNormalFrame() const
{
    const int left = Preferences::IntegerValue(key("_Left"), kUnset);
    const int top = Preferences::IntegerValue(key("_Top"), kUnset);
    if (left == kUnset || top == kUnset)
        return {};
    const QSize size = m_defaultSize.isValid() ? m_defaultSize : QSize(m_window->width(), m_window->height() - inset());
    const int width = Preferences::IntegerValue(key("_Width"), size.width());
    const int height = Preferences::IntegerValue(key("_Height"), size.height()) + inset();
    return QRect(left, top, width, height);
}

std::optional<QRect> FrameKeeper::restore()
{
    const QRect frame = storedNormalFrame();
    const bool maximized = Preferences::BooleanValue(key("_Maximized"), false);
    bool placed = false;
    if (frame.isValid()) {
        m_window->resize(frame.size());
        // Before the native window exists this is the frame's place; after, Qt counts it from the frame
        // known so far, which is none until the manager has framed the window.
        placed = onSomeScreen(frame);
        if (placed)
            m_window->move(frame.topLeft());
    }
    cascade(placed);
    if (frame.isValid()) {
        fit(QRect(m_window->pos(), m_window->size().grownBy(expectedMargins())));
        m_fitWhenFramed = !maximized; // a maximised window's normal frame is the manager's to restore
    }
    m_restored = true;
    m_clock.start();
    const QRect normal(m_window->pos(), m_window->size());
    m_recent = {{normal, m_clock.elapsed()}};
    if (!maximized)
        return std::nullopt;
    m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    return normal;
}

QList<QWidget *> FrameKeeper::shownOfTheKind() const
{
    QList<QWidget *> shown;
    for (platform::Window *window : platform::Window::frontToBack()) {
        if (window == m_window || window->isClosed() || !window->isVisible())
            continue;
        const auto *keeper = window->findChild<FrameKeeper *>(QString(), Qt::FindDirectChildrenOnly);
        if (keeper != nullptr && keeper->m_key == m_key)
            shown << window;
    }
    return shown;
}

void FrameKeeper::cascade(bool placed)
{
    // The stored frame is the one moved last, which is mostly where an open window of the kind stands.
    const QList<QWidget *> others = shownOfTheKind();
    const auto taken = [&others](QPoint place) {
        return std::any_of(others.begin(), others.end(), [place](const QWidget *w) { return w->pos() == place; });
    };
    if (others.isEmpty() || (placed && !taken(m_window->pos())))
        return;
    const QWidget *front = others.front();
    const int titleBar = front->geometry().top() - front->frameGeometry().top();
    const int step = titleBar >= kLeastTitleBar ? titleBar : kCascadeStep;
    // The available area of the screen that holds the front window's place, else the main screen's.
    QRect area = platform::AvailableArea(0);
    for (int i = 1; i < platform::ScreenCount(); ++i)
        if (!area.contains(front->pos()) && platform::AvailableArea(i).contains(front->pos()))
            area = platform::AvailableArea(i);
    const QSize size(m_window->width(), m_window->height() + step); // the frame, its title bar included
    QPoint place = front->pos();
    for (qsizetype tries = 0; tries <= others.size(); ++tries) {
        place += QPoint(step, step);
        // Past the screen's right or bottom edge the cascade starts again at that edge's far side; a window
        // larger than the screen simply steps on.
        if (place.x() + size.width() > area.right() + 1 && size.width() <= area.width())
            place.setX(area.left());
        if (place.y() + size.height() > area.bottom() + 1 && size.height() <= area.height())
            place.setY(area.top());
        if (!taken(place))
            break;
    }
    m_window->move(place);
}

QMargins FrameKeeper::expectedMargins() const
{
    if (framed(m_window))
        return frameMargins(m_window);
    for (const platform::Window *window : platform::Window::frontToBack()) {
        if (window != m_window && window->isVisible() && window->windowState() == Qt::WindowNoState && framed(window))
            return frameMargins(window);
    }
    return {};
}

void FrameKeeper::fit(const QRect &frame)
{
    const QRect area = areaShowing(frame);
    if (area.isEmpty() || area.contains(frame))
        return;
    const QSize size = frame.size().boundedTo(area.size());
    const QPoint place(std::clamp(frame.left(), area.left(), area.right() + 1 - size.width()),
                       std::clamp(frame.top(), area.top(), area.bottom() + 1 - size.height()));
    m_window->resize(m_window->size() - (frame.size() - size));
    m_window->move(place);
}

bool FrameKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show: // a frame known at once (no manager) has no move to come
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Close:
            store();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameKeeper::store()
{
    if (!m_restored || !m_window->isVisible() || m_window->isMinimized())
        return;
    const bool maximized = m_window->isMaximized() || m_window->isFullScreen();
    Preferences::setBooleanValue(key("_Maximized"), maximized);
    const QRect frame(m_window->pos(), m_window->size());
    if (maximized) {
        m_maximizedFrame = frame;
        m_normalAgainAt = -1;
        forgetMaximising(frame);
        return;
    }
    // Back to normal, a window keeps the maximised frame until the manager gives it the normal one (Qt
    // tells a state it asked for at once), whose place and size may come one after the other: in those
    // moments a frame with the maximised place or size is no normal one.
    if (m_maximizedFrame) {
        if (m_normalAgainAt < 0)
            m_normalAgainAt = m_clock.elapsed();
        if (m_clock.elapsed() - m_normalAgainAt < kSettleMs
            && (frame.topLeft() == m_maximizedFrame->topLeft() || frame.size() == m_maximizedFrame->size()))
            return;
        m_maximizedFrame.reset();
    }
    // The frame's margins are known once the manager has framed the window: the estimate made before it
    // was shown is checked then.
    if (m_fitWhenFramed && framed(m_window)) {
        m_fitWhenFramed = false;
        fit(QRect(m_window->pos(), m_window->size().grownBy(frameMargins(m_window))));
    }
    recordNormal(QRect(m_window->pos(), m_window->size()));
}

void FrameKeeper::recordNormal(const QRect &frame)
{
    // Written every time: settings that held only a place get the size too.
    writeNormal(frame);
    if (m_recent.last().frame == frame)
        return;
    const qint64 now = m_clock.elapsed();
    m_recent.append({frame, now});
    while (m_recent.size() > 1 && now - m_recent.at(1).at >= kSettleMs)
        m_recent.removeFirst();
}

void FrameKeeper::forgetMaximising(const QRect &maximized)
{
    // A manager that maximises may move and resize first and tell the state after: when the window fills
    // a screen's area already, the frames of the last moments with its place or size were those steps.
    if (!platform::FillsAnAvailableArea(m_window->frameGeometry()))
        return;
    const qint64 now = m_clock.elapsed();
    bool forgot = false;
    while (m_recent.size() > 1 && now - m_recent.last().at < kSettleMs
           && (m_recent.last().frame.topLeft() == maximized.topLeft() || m_recent.last().frame.size() == maximized.size())) {
        m_recent.removeLast();
        forgot = true;
    }
    if (forgot)
        writeNormal(m_recent.last().frame);
}

void FrameKeeper::writeNormal(const QRect &frame)
{
    Preferences::setIntegerValue(key("_Left"), frame.left());
    Preferences::setIntegerValue(key("_Top"), frame.top());
    Preferences::setIntegerValue(key("_Width"), frame.width());
    Preferences::setIntegerValue(key("_Height"), frame.height() - inset());
}
