/*
 * Turns mouse drags on the bar into equal steps for the bar and the controls on its two sides, and
 * paints the bar. A press stores the anchor and lets onAdjustMinMax set the limits; each drag step
 * is clamped to them, then handed to VerticalSplit or HorizontalSplit. Those ask neighbours for
 * the panes, cut the step so that no pane is shrunk below nothing, resize the panes and move the
 * bar last. onSplit is raised after every step.
 */
#include "Splitter.h"

#include "cListHeaders.h"

#include <platform/ui/Events.h>
#include <platform/ui/ProgressWheel.h>
#include <platform/ui/Window.h>

#include <QStackedWidget>
#include <QTabWidget>

namespace {

// Where a control sits as the framework sees it: its container and its page of a tab or page panel.
struct Place
{
    const QWidget *parent = nullptr;
    int tabPanelIndex = 0;
    int panelIndex = 0;
    bool operator==(const Place &) const = default;
};

// QTabWidget keeps its pages in an inner QStackedWidget, so a stack inside a tab widget is
// reported as the tab widget. A control on tab page 2 gives {tabs, 2, 0}, one on page 2 of a plain
// stack {stack, 0, 2}. A control nested deeper in a page gives its direct parent.
Place placeOf(const QWidget *control)
{
    const QWidget *parent = control->parentWidget();
    if (parent != nullptr)
        if (const auto *stack = qobject_cast<const QStackedWidget *>(parent->parentWidget())) {
            const int page = stack->indexOf(const_cast<QWidget *>(parent));
            if (const auto *tabs = qobject_cast<const QTabWidget *>(stack->parentWidget()))
                return {tabs, page, 0};
            return {stack, 0, page};
        }
    return {parent, 0, 0};
}

// The short form of the two-colour gradient: one line per row from top to top + height, each running
// past both edges.
void shortGradient(platform::Graphics &g, int top, int height, QColor start, QColor end)
{
    for (int i = top; i <= top + height; ++i) {
        const double t = height > 0 ? double(i - top) / height : 0.0;
        const double u = 1.0 - t;
        g.setForeColor(QColor(int(t * end.red() + u * start.red()), int(t * end.green() + u * start.green()),
                              int(t * end.blue() + u * start.blue())));
        g.DrawLine(-1, i, g.Width() + 5, i);
    }
}

// Matters only below a horizontal bar, where these are moved and not resized; above it they change
// height like any other control.
bool keepsItsHeight(const QWidget *control)
{
    return qobject_cast<const platform::ProgressWheel *>(control) != nullptr
           || qobject_cast<const cListHeaders *>(control) != nullptr;
}

} // namespace

Splitter::Splitter(QWidget *parent) : platform::Canvas(parent) {}

Splitter::~Splitter() = default;

void Splitter::PickCursor()
{
    setMouseCursor(IsVertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void Splitter::Open()
{
    setAutoFillBackground(false);
    PickCursor();
    platform::Canvas::Open();
}

void Splitter::MouseEnter()
{
    // Chosen again on entry, as the bar's proportions, and so its direction, may have changed
    // since Open.
    PickCursor();
}

bool Splitter::MouseDown(int x, int y)
{
    mXAnchor = x;
    mYAnchor = y;
    AdjustMinMax(x, y);
    return true;
}

void Splitter::MouseDrag(int x, int y)
{
    platform::Window *w = platform::Control::window();
    if (w == nullptr)
        return;
    const QPoint inWindow = mapTo(w, QPoint(0, 0));
    if (IsVertical()) {
        // x is measured in the bar, which moves along with the drag, so the anchor stays valid and
        // each delta holds only the new movement.
        int delta = x - mXAnchor;
        if (inWindow.x() + delta < Minimum)
            delta = Minimum - inWindow.x();
        // With a window 800 wide, Maximum 200 and a bar 5 wide at 590, a delta of 20 becomes 800 -
        // 200 - 590 - 5 = 5. This test comes second, so it wins when both limits cannot be met.
        if (w->Width() - Maximum < inWindow.x() + width() + delta)
            delta = w->Width() - Maximum - inWindow.x() - width();
        VerticalSplit(delta);
    } else {
        int delta = y - mYAnchor;
        if (inWindow.y() + delta < Minimum)
            delta = Minimum - inWindow.y();
        if (w->Height() - Maximum < inWindow.y() + height() + delta)
            delta = w->Height() - Maximum - inWindow.y() - height();
        HorizontalSplit(delta);
    }
    Split();
}

QList<QWidget *> Splitter::neighbours(bool vertical) const
{
    QList<QWidget *> found;
    platform::Window *w = platform::Control::window();
    if (w == nullptr)
        return found;
    const Place mine = placeOf(this);
    const QRect bar = geometry();
    for (platform::Control *control : w->controls()) {
        QWidget *other = control->widget();
        if (other == this)
            continue;
        const QRect r = other->geometry();
        // Only controls lying wholly within the bar's span count, at whatever distance from it:
        // for a bar at y 20 and 300 high, a pane may end at 320 but not at 321. AddMovableItem
        // waives this span test alone; the place and AvoidControls still decide.
        const bool beside = vertical ? (r.top() >= bar.top() && r.y() + r.height() <= bar.y() + bar.height())
                                           || IsMovableControl(other)
                                     : r.left() >= bar.left() && r.x() + r.width() <= bar.x() + bar.width();
        if (beside && placeOf(other) == mine && !IsAvoidControl(other))
            found.append(other);
    }
    return found;
}

void Splitter::VerticalSplit(int delta)
{
    const QList<QWidget *> panes = neighbours(true);
    // No pane goes below a width of 0: the step stops there.
    for (const QWidget *pane : panes) {
        // One step serves all panes, so the smallest pane sets it: with 30 and 200 wide panes on
        // the right, a delta of 50 becomes 30 and leaves 0 and 170.
        if (x() < pane->x())
            delta = qMin(delta, pane->width());
        else
            delta = qMax(delta, -pane->width());
    }
    for (QWidget *pane : panes) {
        const QRect r = pane->geometry();
        if (x() < r.x())
            pane->setGeometry(r.x() + delta, r.y(), r.width() - delta, r.height());
        else
            pane->setGeometry(r.x(), r.y(), r.width() + delta, r.height());
    }
    // The bar moves last because the side tests above read its old x().
    move(x() + delta, y());
}

void Splitter::HorizontalSplit(int delta)
{
    const QList<QWidget *> panes = neighbours(false);
    for (const QWidget *pane : panes) {
        if (y() < pane->y()) {
            if (!keepsItsHeight(pane))
                delta = qMin(delta, pane->height());
        } else {
            delta = qMax(delta, -pane->height());
        }
    }
    for (QWidget *pane : panes) {
        const QRect r = pane->geometry();
        if (y() < r.y())
            pane->setGeometry(r.x(), r.y() + delta, r.width(), keepsItsHeight(pane) ? r.height() : r.height() - delta);
        else
            pane->setGeometry(r.x(), r.y(), r.width(), r.height() + delta);
    }
    move(x(), y() + delta);
}

void Splitter::Paint(platform::Graphics &g)
{
    if (!DrawTransparent) {
        // Fills rows 1 to g.Height() - 1; the lower edge line is drawn afterwards over the last of
        // them.
        shortGradient(g, 1, g.Height() - 2, QColor::fromRgba(kGradientTop), QColor::fromRgba(kGradientBottom));
        g.setForeColor(QColor::fromRgba(kEdge));
        g.DrawLine(0, 0, g.Width(), 0);
        g.DrawLine(0, g.Height() - 1, g.Width(), g.Height() - 1);
        if (Active() && isEnabled()) {
            const int cx = width() / 2;
            const int cy = height() / 2;
            DrawHandlePoint(g, cx, cy);
            // With the centre dot this makes five, 4 apart along the bar: 42, 46, 50, 54 and 58
            // for a height of 100.
            for (int step : {-8, -4, 4, 8}) {
                if (IsVertical())
                    DrawHandlePoint(g, cx, cy + step);
                else
                    DrawHandlePoint(g, cx + step, cy);
            }
        }
    }
    CustomPaint(g);
}

void Splitter::DrawHandlePoint(platform::Graphics &g, int x, int y)
{
    if (y >= height() || x >= width())
        return;
    g.setPixel(x, y, QColor::fromRgba(kDot));
    g.setPixel(x + 1, y + 1, QColor::fromRgba(kDotLight));
}

void Splitter::Split()
{
    platform::fire(onSplit);
}

void Splitter::CustomPaint(platform::Graphics &g)
{
    platform::fire(onCustomPaint, g);
}

void Splitter::AdjustMinMax(int x, int y)
{
    platform::fire(onAdjustMinMax, x, y);
}
