#pragma once

#include <platform/ui/CheckBox.h>
#include <platform/ui/PopupMenu.h>

// A popup menu that tells the user's choice from a change made by code: a change while the user's press
// is on it (its menu open) raises UserSelected before Change. The press ends when the menu closes,
// chosen or dismissed (once the choice is handled), so a later change by code never counts as the user's.
class EnhancedPopup : public platform::PopupMenu
{
    Q_OBJECT

public:
    explicit EnhancedPopup(QWidget *parent = nullptr);

    bool UserMouseDown = false;
    int LastSelectedIndex = -1;

    void SelectText(const QString &text);
    void SelectRowTag(const QString &tagText);
    void SelectRowTagVariant(const QVariant &tag);
    void SelectRowTagInt64(qint64 tag);

    std::function<void()> onUserSelected;

protected:
    virtual void UserSelected();
    void Change() override;
    bool MouseDown(int x, int y) override;
    bool MouseUp(int x, int y) override;
    void MenuClosed() override;
};

// A check box whose value code can set without an Action reaching the owner.
class EnhancedCheckbox : public platform::CheckBox
{
    Q_OBJECT

public:
    explicit EnhancedCheckbox(const QString &caption = {}, QWidget *parent = nullptr);

    bool DontFireAction = false;
    void SetValueNoAction(bool value);

protected:
    void Action() override;
};
