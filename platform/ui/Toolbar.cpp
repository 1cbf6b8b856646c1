/*
 * Keeps a list of ToolButton items in step with the actions of a QToolBar. Append and InsertButton
 * take an item over, make its action and, for buttons, connect clicks to Action, which fires
 * onAction. An item's fields are plain data, so a later change shows only once refresh() copies
 * them to the action.
 */
#include "Toolbar.h"

#include "Events.h"

#include <QAction>
#include <QPixmap>

namespace platform {

void ToolButton::refresh()
{
    // Without an action there is nothing to update yet; adding a button calls refresh() once its
    // action exists. A View draws itself.
    if (m_action == nullptr || View != nullptr)
        return;
    m_action->setText(Caption);
    m_action->setToolTip(HelpTag.isEmpty() ? Caption : HelpTag);
    m_action->setEnabled(Enabled);
    m_action->setCheckable(isToggle());
    // setChecked() emits toggled, not triggered, so setting Pushed from code does not report a
    // click.
    m_action->setChecked(isToggle() && Pushed);
    if (Icon.isNull()) {
        // A clear picture, so that the caption lines up with those under the icons.
        QPixmap clear(32, 32);
        clear.fill(Qt::transparent);
        m_action->setIcon(QIcon(clear));
    } else {
        m_action->setIcon(QIcon(QPixmap::fromImage(Icon)));
    }
}

Toolbar::Toolbar(QWidget *parent) : QToolBar(parent), Control(this)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
}

Toolbar::~Toolbar() = default;

ToolButton *Toolbar::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

ToolButton &Toolbar::Append(std::unique_ptr<ToolButton> item)
{
    // Taken before the move empties item. The object keeps its heap address when m_items grows, so
    // the click handler can hold this reference.
    ToolButton &button = *item;
    m_items.push_back(std::move(item));
    if (button.isSpace()) {
        auto *spacer = new QWidget(this);
        spacer->setObjectName(button.Name);
        if (button.Style == ToolButton::StyleFlexibleSpace)
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else
            spacer->setFixedWidth(kFixedSpaceWidth);
        button.m_spacer = spacer;
        button.m_action = addWidget(spacer);
        return button;
    }
    if (button.View != nullptr) {
        button.View->setObjectName(button.Name);
        button.m_action = addWidget(button.View);
        button.m_action->setToolTip(button.HelpTag.isEmpty() ? button.Caption : button.HelpTag);
        return button;
    }
    button.m_action = addAction(button.Caption);
    button.m_action->setObjectName(button.Name);
    button.refresh();
    connect(button.m_action, &QAction::triggered, this, [this, &button](bool checked) {
        // QAction has already flipped its checked state when triggered arrives, so Action sees the
        // new Pushed.
        if (button.isToggle())
            button.Pushed = checked;
        Action(button);
    });
    return button;
}

ToolButton &Toolbar::InsertButton(int index, std::unique_ptr<ToolButton> item)
{
    if (index < 0 || index >= Count())
        return Append(std::move(item));
    ToolButton &button = *item;
    // Read before the insert below, after which index holds the new item. For items A, B and index
    // 1 this is B's action, and both list and toolbar become A, new, B.
    QAction *before = m_items[static_cast<size_t>(index)]->m_action;
    m_items.insert(m_items.begin() + index, std::move(item));
    button.m_action = new QAction(button.Caption, this);
    button.m_action->setObjectName(button.Name);
    insertAction(before, button.m_action);
    button.refresh();
    connect(button.m_action, &QAction::triggered, this, [this, &button](bool checked) {
        if (button.isToggle())
            button.Pushed = checked;
        Action(button);
    });
    return button;
}

void Toolbar::Action(ToolButton &item)
{
    fire(onAction, item);
}

void Toolbar::showEvent(QShowEvent *event)
{
    runOpen();
    QToolBar::showEvent(event);
}

} // namespace platform
