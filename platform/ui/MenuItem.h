#pragma once

#include <QFont>
#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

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
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // On: the menu bar's update enables the item when a target of the command chain binds its name
    // (or it acts by itself); off: its Enabled state is left as code sets it.
    bool AutoEnable() const { return m_autoEnable; }
    void setAutoEnable(bool on) { m_autoEnable = on; }
    // The member's index within an item array (members share one name); -1 outside arrays.
    int Index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    // The framework's text form: "Cmd+" with optional "Shift+" or "Option+" and one key; empty for none.
    QString KeyboardShortcut() const { return m_shortcut; }
    void setKeyboardShortcut(const QString &shortcut) { m_shortcut = shortcut; }
    // The shortcut on this platform: Cmd is Ctrl, Option is Alt.
    QKeySequence shortcutSequence() const;
    bool isSeparator() const { return m_text == QLatin1String("-"); }

    // Where the platform keeps application-menu items (About, Preferences, Quit and the like).
    enum class Role { None, About, Preferences, Quit, ApplicationSpecific };
    Role role() const { return m_role; }
    void setRole(Role role) { m_role = role; }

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
    // The member of the item array of that name with that index, anywhere in the tree; nil when none.
    MenuItem *FindMember(const QString &name, int index);
    // The direct child of that name; nil when none.
    MenuItem *Child(const QString &name) const;
    // Whether the item does its own work when chosen (an onAction, or a kind that overrides Action).
    virtual bool ActsByItself() const { return bool(onAction); }
    // Runs the item's own action; true = handled.
    bool Run() { return Action(); }
    // The item as a Qt action (made on first use, kept with the item).
    QAction *action();

    // Shows the children at the pointer and waits for the user; nil when dismissed.
    MenuItem *PopUp();
    // The same with the menu's top-left corner at a global screen point.
    MenuItem *PopUp(QPoint at);

    // The font PopUp shows this item's rows in (a drawn button's own); unset: the platform's menu font.
    std::optional<QFont> PopUpFont;

    // Raised on the chosen item by PopUp, before it returns; true = handled.
    std::function<bool()> onAction;

    // The chooser: given the menu and the screen point, the chosen child or nil. Empty restores the QMenu.
    using Chooser = std::function<MenuItem *(MenuItem &menu, QPoint at)>;
    static void setChooser(Chooser chooser);

    // Raised on every item of the menu bar at each menu update, after the automatic enabling and the
    // application's adjustments, before the front window and the focused control enable theirs.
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
    bool m_visible = true;
    bool m_autoEnable = true;
    int m_index = -1;
    QString m_shortcut;
    Role m_role = Role::None;
    std::vector<std::unique_ptr<MenuItem>> m_children;
    std::unique_ptr<QAction> m_action;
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

class MenuTarget;

// The one menu bar of the application: a tree of items found by name (menu titles are the root's
// children). Until the application installs its own tree it holds a small fixture Edit menu.
// Bringing it up to date (before a menu shows and before a shortcut is matched): every item with
// AutoEnable is enabled exactly when a target of the command chain binds its name or it acts by itself;
// then the front window, the focused control and each item's own hook adjust. A command is offered by
// name to the focused control, a focused Qt text field (Cut, Copy, Paste, Delete, Select All), the
// front window, then the application target; the first that answers true ends it. Every window that
// attaches gets a view of the same bar (a QMenuBar) and its shortcuts.
class MenuBar
{
public:
    static MenuBar &instance();

    MenuItem &root() { return *m_root; }
    MenuItem *item(const QString &name) { return m_root->Find(name); }
    MenuItem *member(const QString &name, int index) { return m_root->FindMember(name, index); }
    // Replaces the whole tree (the application's bar); attached views are rebuilt.
    void install(std::unique_ptr<MenuItem> root);
    // The last stop of the command chain (the application object); null for none.
    void setApplicationTarget(MenuTarget *target) { m_appTarget = target; }
    MenuTarget *applicationTarget() const { return m_appTarget; }

    void enableItems();
    // Whether a menu update is running (items closing themselves leave at its end).
    bool updating() const { return m_updating; }
    // Offers the command to the chain; true when a target answered.
    bool runCommand(const QString &name, int index = -1);
    // What choosing the item does: the chain by name, else the item's own action.
    bool choose(MenuItem &item);

    // Gives the window the bar's shortcuts and, with showBar, a QMenuBar at its top (answered; null
    // without). The window places its content below the bar (QMenuBar::sizeHint().height()). Every
    // window but a modal one has the shortcuts from its making (platform::Window); a second attach of
    // the same window only adds the bar.
    QMenuBar *attach(QWidget *window, bool showBar);
    // Brings every attached view's actions up to date with the tree (captions, states, new items).
    void syncActions();

private:
    MenuBar();
    void fillMenu(QMenu *menu, MenuItem &item);
    void buildBar(QMenuBar *bar);

    std::unique_ptr<MenuItem> m_root;
    MenuTarget *m_appTarget = nullptr;
    QList<QPointer<QWidget>> m_windows;
    QList<QPointer<QMenuBar>> m_bars;
    bool m_updating = false;
};

} // namespace platform
