#include "EnhancedControls.h"

#include <platform/ui/Events.h>

EnhancedPopup::EnhancedPopup(QWidget *parent) : platform::PopupMenu(parent) {}

void EnhancedPopup::UserSelected()
{
    platform::fire(onUserSelected);
}

void EnhancedPopup::Change()
{
    if (UserMouseDown) {
        UserSelected();
        UserMouseDown = false;
    }
    platform::PopupMenu::Change();
    LastSelectedIndex = ListIndex();
}

bool EnhancedPopup::MouseDown(int x, int y)
{
    UserMouseDown = true;
    return platform::PopupMenu::MouseDown(x, y);
}

bool EnhancedPopup::MouseUp(int x, int y)
{
    UserMouseDown = false;
    return platform::PopupMenu::MouseUp(x, y);
}

void EnhancedPopup::MenuClosed()
{
    // The menu closes before it reports the row chosen: the press ends once that is handled.
    QMetaObject::invokeMethod(this, [this] { UserMouseDown = false; }, Qt::QueuedConnection);
}

void EnhancedPopup::SelectText(const QString &text)
{
    for (int i = 0; i < ListCount(); ++i)
        if (List(i).compare(text, Qt::CaseInsensitive) == 0) {
            setListIndex(i);
            return;
        }
}

void EnhancedPopup::SelectRowTag(const QString &tagText)
{
    for (int i = 0; i < ListCount(); ++i)
        if (RowTag(i).toString().compare(tagText, Qt::CaseInsensitive) == 0) {
            setListIndex(i);
            return;
        }
}

void EnhancedPopup::SelectRowTagVariant(const QVariant &tag)
{
    for (int i = 0; i < ListCount(); ++i)
        if (RowTag(i) == tag) {
            setListIndex(i);
            return;
        }
}

void EnhancedPopup::SelectRowTagInt64(qint64 tag)
{
    for (int i = 0; i < ListCount(); ++i)
        if (RowTag(i).toLongLong() == tag) {
            setListIndex(i);
            return;
        }
}

EnhancedCheckbox::EnhancedCheckbox(const QString &caption, QWidget *parent) : platform::CheckBox(caption, parent) {}

void EnhancedCheckbox::SetValueNoAction(bool value)
{
    DontFireAction = true;
    setValue(value);
    DontFireAction = false;
}

void EnhancedCheckbox::Action()
{
    if (!DontFireAction)
        platform::CheckBox::Action();
}
