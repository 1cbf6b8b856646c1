#include "BorderWindow.h"

#include "SystemInfo.h"

#include <platform/ui/Events.h>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindowStateChangeEvent>

#include <cstring>
#include <utility>

namespace BorderWindowSupport {

namespace {

void swapBytes(float &value)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4);
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
    std::memcpy(&value, bytes, 4);
}

} // namespace

void HIContentBorderMetrics::EndianSwap()
{
    swapBytes(top);
    swapBytes(left);
    swapBytes(bottom);
    swapBytes(right);
}

QByteArray HIContentBorderMetrics::StringValue(bool littleEndian) const
{
    HIContentBorderMetrics copy = *this;
    if (!littleEndian)
        copy.EndianSwap();
    const float members[4] = {copy.top, copy.left, copy.bottom, copy.right};
    return QByteArray(reinterpret_cast<const char *>(members), sizeof members);
}

} // namespace BorderWindowSupport

BorderWindow::BorderWindow(Frame frame, QWidget *parent) : WindowMenuWindow(frame, parent)
{
    // Bound by name, so the menu bar's update enables File > Close while the window is in front.
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return MenuAction(QStringLiteral("FileClose")); });
}

BorderWindow::~BorderWindow() = default;

void BorderWindow::SetBorder(int top, int bottom)
{
    SetBorderChecked(top, bottom);
}

bool BorderWindow::SetBorderChecked(int top, int bottom)
{
    if (!SetWindowBorder(top, bottom))
        return false;
    m_topBorder = top;
    m_bottomBorder = bottom;
    return true;
}

bool BorderWindow::SetWindowBorder(int, int bottom)
{
    // Our own band, drawn at the window's bottom; only its height is ours to give, so this cannot fail.
    m_drawnBottom = qMax(0, bottom);
    update();
    return true;
}

bool BorderWindow::MenuAction(const QString &name)
{
    if (name.compare(QLatin1String("FileClose"), Qt::CaseInsensitive) == 0) {
        close();
        return true;
    }
    return WindowMenuWindow::MenuAction(name);
}

void BorderWindow::Minimize()
{
    platform::fire(onMinimize);
}

void BorderWindow::Restore()
{
    platform::fire(onRestore);
}

void BorderWindow::Activate()
{
    platform::fire(onActivate);
}

void BorderWindow::Deactivate()
{
    platform::fire(onDeactivate);
}

bool BorderWindow::MouseDown(int x, int y)
{
    return platform::fire(onMouseDown, x, y);
}

void BorderWindow::changeEvent(QEvent *event)
{
    WindowMenuWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow() && !m_isFront) {
            m_isFront = true;
            Activate();
        } else if (!isActiveWindow() && m_isFront) {
            m_isFront = false;
            Deactivate();
        }
    } else if (event->type() == QEvent::WindowStateChange) {
        const bool minimized = isMinimized();
        if (minimized && !m_windowCollapsed) {
            m_windowCollapsed = true;
            Minimize();
        } else if (!minimized && m_windowCollapsed) {
            m_windowCollapsed = false;
            Restore();
        }
    }
}

void BorderWindow::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (at.y() < m_topBorder || Height() - m_bottomBorder < at.y()) {
        StartDrag(this);
        event->ignore();
        return;
    }
    if (MouseDown(at.x(), at.y()))
        event->accept();
    else
        event->ignore();
}

void BorderWindow::paintEvent(QPaintEvent *event)
{
    WindowMenuWindow::paintEvent(event);
    if (m_drawnBottom <= 0)
        return;
    QPainter painter(this);
    const int top = height() - m_drawnBottom;
    QLinearGradient band(0, top, 0, height());
    band.setColorAt(0, QColor::fromRgba(kBandTop));
    band.setColorAt(1, QColor::fromRgba(kBandBottom));
    painter.fillRect(QRect(0, top, width(), m_drawnBottom), band);
    painter.setPen(QColor::fromRgba(kBandLine));
    painter.drawLine(0, top, width() - 1, top);
}

SmoothWindow::SmoothWindow(Frame frame, QWidget *parent) : WindowMenuWindow(frame, parent) {}

SmoothWindow::~SmoothWindow() = default;

void SmoothWindow::SmoothResize(int deltaWidth, int deltaHeight, int steps)
{
    CarbonDeclares::SmoothResize(this, Width() + deltaWidth, Height() + deltaHeight, steps);
}

QByteArray SmoothWindow::MakeRect(int left, int top, int width, int height)
{
    const qint16 values[4] = {static_cast<qint16>(top), static_cast<qint16>(left), static_cast<qint16>(top + height),
                              static_cast<qint16>(left + width)};
    return QByteArray(reinterpret_cast<const char *>(values), sizeof values);
}

void SmoothWindow::setMinimizeButton(bool value)
{
    CarbonDeclares::SetWindowCollapseWidget(this, value);
}
