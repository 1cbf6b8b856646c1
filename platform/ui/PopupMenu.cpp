/*
 * Turns the events of a QComboBox into overridable methods; a mouse method that answers true keeps
 * its event from the combo box.
 */
#include "PopupMenu.h"

#include "Events.h"

#include <platform/Fonts.h>

#include <QMouseEvent>

namespace platform {

PopupMenu::PopupMenu(QWidget *parent) : QComboBox(parent), Control(this)
{
    // The framework's controls start in the System font.
    setFont(Font(QStringLiteral("System")));
    // Also raised when the first row added becomes the current one, and when clearing the rows
    // drops the selection.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Change(); });
}

void PopupMenu::Change()
{
    fire(onChange);
}

bool PopupMenu::MouseDown(int x, int y)
{
    return fire(onMouseDown, x, y);
}

bool PopupMenu::MouseUp(int x, int y)
{
    return fire(onMouseUp, x, y);
}

void PopupMenu::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (MouseDown(at.x(), at.y())) {
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void PopupMenu::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (MouseUp(at.x(), at.y())) {
        event->accept();
        return;
    }
    QComboBox::mouseReleaseEvent(event);
}

void PopupMenu::hidePopup()
{
    // The list is closed first, so an override of MenuClosed finds it shut.
    QComboBox::hidePopup();
    MenuClosed();
}

void PopupMenu::showEvent(QShowEvent *event)
{
    runOpen();
    QComboBox::showEvent(event);
}

} // namespace platform
