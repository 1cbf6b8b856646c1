#pragma once

#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// The framework's menu item: a name (how code finds it), the text shown, a tag, enabled and checked
// states and child items. PopUp shows the children as a popup menu at the pointer and answers the item
// chosen, or nil. The menu is shown through a chooser (a QMenu), which a test replaces.
class MenuItem
{
public:
    explicit MenuItem(const QString &text = {}, const QVariant &tag = {});
    virtual ~MenuItem();
    MenuItem(const MenuItem &) = delete;
    MenuItem &operator=(const MenuItem &) = delete;

    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString Text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QVariant Tag() const { return m_tag; }
    void setTag(const QVariant &tag) { m_tag = tag; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool Checked() const { return m_checked; }
    void setChecked(bool checked) { m_checked = checked; }

    int Count() const { return static_cast<int>(m_children.size()); }
    MenuItem *Item(int index) const; // nil outside
    MenuItem &Append(std::unique_ptr<MenuItem> item);
    MenuItem &Append(const QString &text, const QVariant &tag = {});
    // Before the child at index; at the end when index is past the last child.
    MenuItem &Insert(int index, std::unique_ptr<MenuItem> item);
    void Remove(int index);
    // The item this one was appended to; nil for a menu's root.
    MenuItem *Parent() const { return m_parent; }
    // Takes the item out of its menu at the end of the current menu update (or at once outside one).
    void Close();
    bool isClosing() const { return m_closing; }
    // The first item of that name in this item's tree (itself included); nil when none.
    MenuItem *Find(const QString &name);

    // Shows the children at the pointer and waits for the user; nil when dismissed.
    MenuItem *PopUp();
    // The same with the menu's top-left corner at a global screen point.
    MenuItem *PopUp(QPoint at);

    // Raised on the chosen item by PopUp, before it returns; true = handled.
    std::function<bool()> onAction;

    // The chooser: given the menu and the screen point, the chosen child or nil. Empty restores the QMenu.
    using Chooser = std::function<MenuItem *(MenuItem &menu, QPoint at)>;
    static void setChooser(Chooser chooser);

    // Raised on every item of the menu bar at each menu update, before the focused control and its
    // window enable theirs.
    std::function<void()> onEnableMenu;
    virtual void EnableMenu();

protected:
    virtual bool Action();

private:
    friend class MenuBar;
    MenuItem *m_parent = nullptr;
    bool m_closing = false;
    QString m_name;
    QString m_text;
    QVariant m_tag;
    bool m_enabled = true;
    bool m_checked = false;
    std::vector<std::unique_ptr<MenuItem>> m_children;
};

// A test's popup-menu user: while it lives every PopUp answers the child at the next queued index
// (-1 dismisses; an empty queue dismisses) and records the texts shown.
class ScriptedMenus final
{
public:
    ScriptedMenus();
    ~ScriptedMenus();
    ScriptedMenus(const ScriptedMenus &) = delete;
    ScriptedMenus &operator=(const ScriptedMenus &) = delete;

    void choose(int index) { m_choices.push_back(index); }
    int shown() const { return m_shown; }
    QStringList lastTexts() const { return m_lastTexts; }

private:
    std::vector<int> m_choices;
    int m_shown = 0;
    QStringList m_lastTexts;
};

class Control;

// The menu bar (a fixture until the application shell exists): items found by name; bringing it up to
// date disables the items that come and go and lets the focused control, then its window, enable theirs;
// a command reaches the focused control first, then its window.
class MenuBar
{
public:
    static MenuBar &instance();

    MenuItem &root() { return m_root; }
    MenuItem *item(const QString &name) { return m_root.Find(name); }
    void enableItems();
    // Whether a menu update is running (items closing themselves leave at its end).
    bool updating() const { return m_updating; }
    bool runCommand(const QString &name);

private:
    MenuBar();
    MenuItem m_root;
    bool m_updating = false;
};

} // namespace platform
