/*
 * Keeps a tree of menu items and shows it as popup menus and as Qt menu bars. A popup goes through
 * one replaceable chooser and then runs the chosen item's action. For the bar, enableItems works
 * out the states in the tree, syncActions copies them into one QAction per leaf item, and fillMenu
 * puts those actions into a menu as it opens. A triggered action comes back through choose, which
 * runs the item's own action or offers its name along the command chain. Code changes the items,
 * and the Qt objects follow at the next sync.
 */
#include "MenuItem.h"

#include "Control.h"
#include "Events.h"
#include "Speech.h"
#include "Window.h"

#include <platform/UnhandledException.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

namespace {

MenuItem::Chooser s_chooser; // main thread only

// Fills a QMenu with the item's children (an item with children of its own is a submenu).
void fillQMenu(QMenu &qmenu, MenuItem &menu, std::vector<std::pair<QAction *, MenuItem *>> &actions)
{
    for (int i = 0; i < menu.Count(); ++i) {
        MenuItem *child = menu.Item(i);
        if (child->Text() == QLatin1String("-")) {
            qmenu.addSeparator();
            continue;
        }
        if (child->Count() > 0) {
            QMenu *sub = qmenu.addMenu(child->Text());
            sub->setEnabled(child->Enabled());
            fillQMenu(*sub, *child, actions);
            continue;
        }
        QAction *action = qmenu.addAction(child->Text());
        action->setEnabled(child->Enabled());
        action->setCheckable(child->Checked());
        action->setChecked(child->Checked());
        actions.emplace_back(action, child);
    }
}

MenuItem *chooseWithQMenu(MenuItem &menu, QPoint at)
{
    QMenu qmenu;
    if (menu.PopUpFont)
        qmenu.setFont(*menu.PopUpFont);
    std::vector<std::pair<QAction *, MenuItem *>> actions;
    fillQMenu(qmenu, menu, actions);
    // exec gives null when the menu is dismissed; no entry holds a null action, so the search then
    // ends in nullptr. The actions die with qmenu, which is why the MenuItem is returned.
    QAction *chosen = qmenu.exec(at);
    for (const auto &[action, child] : actions)
        if (action == chosen)
            return child;
    return nullptr;
}

Control *controlOf(QWidget *widget)
{
    // Control is a second base beside a Qt widget class, as in PopupMenu, so reaching it from a
    // QWidget takes a dynamic_cast. The walk starts at the widget itself and finds the control
    // around an inner part.
    for (; widget != nullptr; widget = widget->parentWidget())
        if (auto *control = dynamic_cast<Control *>(widget))
            return control;
    return nullptr;
}

bool isSpeechCommand(const QString &name)
{
    return name.compare(QLatin1String("SpeechStartSpeaking"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("SpeechStopSpeaking"), Qt::CaseInsensitive) == 0;
}

// The Edit commands a focused Qt text field answers by itself; Speech only where the system can speak.
bool isTextFieldCommand(const QString &name)
{
    // EditUndo is not in the list, so a focused field alone neither enables nor answers Undo.
    for (const char *edit : {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        if (name.compare(QLatin1String(edit), Qt::CaseInsensitive) == 0)
            return true;
    return isSpeechCommand(name) && Speech::Available();
}

// The field's selection, or its whole text when nothing is selected.
QString spokenText(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->hasSelectedText() ? line->selectedText() : line->text();
    if (auto *text = qobject_cast<QTextEdit *>(field))
        return text->textCursor().hasSelection() ? text->textCursor().selectedText() : text->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        return plain->textCursor().hasSelection() ? plain->textCursor().selectedText() : plain->toPlainText();
    return {};
}

QWidget *focusedTextField()
{
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus))
        return focus;
    return nullptr;
}

bool runInTextField(QWidget *field, const QString &name)
{
    if (isSpeechCommand(name)) {
        if (name.compare(QLatin1String("SpeechStartSpeaking"), Qt::CaseInsensitive) == 0)
            Speech::Speak(spokenText(field).replace(QChar::ParagraphSeparator, u'\n'));
        else
            Speech::Stop();
        return true;
    }
    // Handled apart because the slot rule below would turn EditClear into clear(), which empties
    // the whole field. With nothing selected, del() takes the character after the cursor, while
    // the two text edits stay as they are.
    if (name.compare(QLatin1String("EditClear"), Qt::CaseInsensitive) == 0) {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->del();
        else if (auto *text = qobject_cast<QTextEdit *>(field))
            text->textCursor().removeSelectedText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
            plain->textCursor().removeSelectedText();
        return true;
    }
    const QString slot = name.mid(4); // "Cut", "Copy", "Paste", "SelectAll"
    // EditSelectAll gives SelectAll and then selectAll, the slot's name. When the field has no
    // such slot, invokeMethod returns false and runCommand goes on to the window.
    const QByteArray method = slot.left(1).toLower().toLatin1() + slot.mid(1).toLatin1();
    return QMetaObject::invokeMethod(field, method.constData());
}

MenuTarget *frontWindowTarget(Control *focused)
{
    if (focused != nullptr && focused->window() != nullptr)
        return focused->window();
    if (auto *active = dynamic_cast<MenuTarget *>(QApplication::activeWindow()))
        return active;
    return Window::frontToBack().value(0, nullptr);
}

// Brings the bar up to date before Qt matches a shortcut, so that a key reaches only enabled items.
class ShortcutUpdater final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride before it looks for a matching shortcut, so the enabled states
        // set here decide the match. Keys without Ctrl or Alt skip the walk over the tree, and the
        // event itself passes on unfiltered.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto modifiers = static_cast<QKeyEvent *>(event)->modifiers();
            if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
                MenuBar::instance().enableItems();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

MenuItem::MenuItem(const QString &text, const QVariant &tag) : m_text(text), m_tag(tag) {}

// Defined here because the header only forward-declares QAction, and destroying m_action needs the
// full type.
MenuItem::~MenuItem() = default;

QKeySequence MenuItem::shortcutSequence() const
{
    if (m_shortcut.isEmpty())
        return {};
    QString text = m_shortcut;
    // Cmd+Option+S becomes Ctrl+Alt+S, which PortableText reads the same way in each language.
    text.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"), Qt::CaseInsensitive);
    text.replace(QLatin1String("Option+"), QLatin1String("Alt+"), Qt::CaseInsensitive);
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QAction *MenuItem::action()
{
    if (!m_action) {
        // Made without a parent: the item owns the action, and menus and windows only refer to it.
        // The lambda can hold this because the connection ends when the action is destroyed with
        // the item.
        m_action = std::make_unique<QAction>();
        // Caught here, not in the application's notify: Qt's action code between would be unwound
        // without its own clean-up.
        QObject::connect(m_action.get(), &QAction::triggered, m_action.get(), [this] {
            try {
                MenuBar::instance().choose(*this);
            } catch (...) {
                reportUnhandledException(std::current_exception());
            }
        });
    }
    return m_action.get();
}

MenuItem *MenuItem::FindMember(const QString &name, int index)
{
    if (m_index == index && m_name.compare(name, Qt::CaseInsensitive) == 0)
        return this;
    for (const auto &child : m_children)
        if (MenuItem *found = child->FindMember(name, index))
            return found;
    return nullptr;
}

MenuItem *MenuItem::Child(const QString &name) const
{
    for (const auto &child : m_children)
        if (child->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return child.get();
    return nullptr;
}

MenuItem *MenuItem::Item(int index) const
{
    return index >= 0 && index < Count() ? m_children[static_cast<size_t>(index)].get() : nullptr;
}

// Takes ownership; item must not be null. The returned reference survives later appends, because
// the children live on the heap and only the pointers to them move.
MenuItem &MenuItem::Append(std::unique_ptr<MenuItem> item)
{
    item->m_parent = this;
    m_children.push_back(std::move(item));
    return *m_children.back();
}

MenuItem &MenuItem::Append(const QString &text, const QVariant &tag)
{
    return Append(std::make_unique<MenuItem>(text, tag));
}

MenuItem &MenuItem::Insert(int index, std::unique_ptr<MenuItem> item)
{
    if (index < 0 || index >= Count())
        return Append(std::move(item));
    return **m_children.insert(m_children.begin() + index, std::move(item));
}

void MenuItem::Remove(int index)
{
    if (index >= 0 && index < Count())
        m_children.erase(m_children.begin() + index);
}

void MenuItem::Close()
{
    m_closing = true;
    // During an update the item is only marked, because enableItems is still walking a list of raw
    // pointers; removeClosing takes it out afterwards. An item without a parent is just marked
    // too.
    if (m_parent == nullptr || MenuBar::instance().updating())
        return;
    MenuItem *parent = m_parent;
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Item(i) == this) {
            parent->Remove(i); // destroys this item
            return;
        }
}

void MenuItem::EnableMenu()
{
    fire(onEnableMenu);
}

MenuItem *MenuItem::Find(const QString &name)
{
    if (m_name.compare(name, Qt::CaseInsensitive) == 0)
        return this;
    for (const auto &child : m_children)
        if (MenuItem *found = child->Find(name))
            return found;
    return nullptr;
}

MenuItem *MenuItem::PopUp()
{
    return PopUp(QCursor::pos());
}

MenuItem *MenuItem::PopUp(QPoint at)
{
    MenuItem *chosen = s_chooser ? s_chooser(*this, at) : chooseWithQMenu(*this, at);
    if (chosen != nullptr)
        chosen->Action();
    return chosen;
}

void MenuItem::setChooser(Chooser chooser)
{
    s_chooser = std::move(chooser);
}

bool MenuItem::Action()
{
    return fire(onAction);
}

// The chooser captures this, so the destructor has to take it out again. The count and the texts
// are recorded even when the queue is empty.
ScriptedMenus::ScriptedMenus()
{
    MenuItem::setChooser([this](MenuItem &menu, QPoint) -> MenuItem * {
        ++m_shown;
        m_lastTexts.clear();
        for (int i = 0; i < menu.Count(); ++i)
            m_lastTexts << menu.Item(i)->Text();
        if (m_choices.empty())
            return nullptr;
        // Leaves the queue before the action runs, so a popup opened by that action gets the next
        // index. Separators count as rows: in Cut, -, Paste, index 2 is Paste.
        const int index = m_choices.front();
        m_choices.erase(m_choices.begin());
        return menu.Item(index);
    });
}

ScriptedMenus::~ScriptedMenus()
{
    MenuItem::setChooser({});
}

MenuBar::MenuBar() : m_root(std::make_unique<MenuItem>())
{
    MenuItem &edit = m_root->Append(QStringLiteral("Edit"));
    edit.setName(QStringLiteral("EditMenu"));
    const std::pair<const char *, const char *> items[] = {
        {"EditUndo", "Undo"}, {"EditCut", "Cut"}, {"EditCopy", "Copy"}, {"EditPaste", "Paste"},
        {"EditClear", "Delete"}, {"EditSelectAll", "Select All"}};
    for (const auto &[name, text] : items)
        edit.Append(QString::fromLatin1(text)).setName(QString::fromLatin1(name));
}

MenuBar &MenuBar::instance()
{
    static MenuBar bar;
    return bar;
}

void MenuBar::install(std::unique_ptr<MenuItem> root)
{
    m_bars.removeIf([](const QPointer<QMenuBar> &bar) { return bar.isNull(); });
    for (const QPointer<QMenuBar> &bar : std::as_const(m_bars)) {
        // The menus' lambdas point into the old tree, so the menus leave the bar before that tree
        // is destroyed. clear() removes the entries but not the QMenu children, which are deleted
        // later from the event loop.
        bar->clear();
        for (QMenu *old : bar->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
            old->deleteLater();
    }
    // Destroys the old items and their actions, so pointers obtained from item() or member()
    // become invalid. root must not be null, as syncActions dereferences it.
    m_root = std::move(root);
    for (const QPointer<QMenuBar> &bar : std::as_const(m_bars))
        buildBar(bar);
    syncActions();
}

namespace {

// Every item below the menu titles, parents before their children.
void collect(MenuItem &item, std::vector<MenuItem *> &out)
{
    for (int i = 0; i < item.Count(); ++i) {
        out.push_back(item.Item(i));
        collect(*item.Item(i), out);
    }
}

// A submenu whose items are all disabled is disabled itself.
void enableSubmenus(MenuItem &item)
{
    for (int i = 0; i < item.Count(); ++i) {
        MenuItem *child = item.Item(i);
        if (child->Count() == 0)
            continue;
        // Inner submenus go first, because the outer one counts them by their Enabled state. A
        // submenu with a separator and one disabled row ends up disabled. The item passed in is
        // not changed, so the menu titles keep their state.
        enableSubmenus(*child);
        if (!child->AutoEnable())
            continue;
        bool any = false;
        for (int k = 0; k < child->Count() && !any; ++k)
            any = !child->Item(k)->isSeparator() && child->Item(k)->Enabled() && child->Item(k)->Visible();
        child->setEnabled(any);
    }
}

// Takes out the items that closed themselves during the update.
void removeClosing(MenuItem &item)
{
    // Runs backwards so that removing a child does not shift those still to be visited. A closing
    // item takes its whole subtree with it.
    for (int i = item.Count() - 1; i >= 0; --i) {
        if (item.Item(i)->isClosing())
            item.Remove(i);
        else
            removeClosing(*item.Item(i));
    }
}

} // namespace

// The order matters: automatic states come first, then the application, the items' hooks, the
// window and the control, so a later step can override an earlier one. Submenus follow because
// they depend on the final states of their rows, and syncActions hands the result to Qt.
void MenuBar::enableItems()
{
    Control *control = controlOf(QApplication::focusWidget());
    MenuTarget *window = frontWindowTarget(control);
    QWidget *field = focusedTextField();
    // Asks by name alone, so the members of an item array get the same answer. With the focus in a
    // QLineEdit, EditCopy is answered even when no target binds it.
    const auto answered = [&](const QString &name) {
        return (control != nullptr && control->HasMenuHandler(name)) || (field != nullptr && isTextFieldCommand(name))
            || (window != nullptr && window->HasMenuHandler(name))
            || (m_appTarget != nullptr && m_appTarget->HasMenuHandler(name));
    };
    std::vector<MenuItem *> items;
    collect(*m_root, items);
    for (MenuItem *item : items)
        if (item->AutoEnable() && !item->isSeparator())
            item->setEnabled(item->Count() > 0 || item->ActsByItself() || answered(item->Name()));
    if (m_appTarget != nullptr)
        m_appTarget->EnableMenuItems();
    // Every item hears the update; one may close itself, so the walk runs over the list made first.
    struct Updating
    {
        bool &flag;
        explicit Updating(bool &f) : flag(f) { flag = true; }
        ~Updating() { flag = false; }
    };
    {
        // The guard resets the flag even when a hook throws; otherwise Close would go on marking
        // items without removing them.
        const Updating during(m_updating);
        for (MenuItem *item : items)
            item->EnableMenu();
    }
    removeClosing(*m_root);
    if (window != nullptr)
        window->EnableMenuItems();
    if (control != nullptr)
        control->EnableMenuItems();
    for (int i = 0; i < m_root->Count(); ++i)
        enableSubmenus(*m_root->Item(i));
    syncActions();
}

// The focus is looked up afresh for each command, and a target that answers false passes it on.
// Enabled is not checked here, so code can run a command whose item is disabled.
bool MenuBar::runCommand(const QString &name, int index)
{
    Control *control = controlOf(QApplication::focusWidget());
    if (control != nullptr && control->MenuCommand(name, index))
        return true;
    if (QWidget *field = focusedTextField(); field != nullptr && isTextFieldCommand(name) && runInTextField(field, name))
        return true;
    if (MenuTarget *window = frontWindowTarget(control); window != nullptr && window->MenuCommand(name, index))
        return true;
    return m_appTarget != nullptr && m_appTarget->MenuCommand(name, index);
}

// An item with its own action does not reach the chain, even when Run answers false.
bool MenuBar::choose(MenuItem &item)
{
    if (item.ActsByItself())
        return item.Run();
    return runCommand(item.Name(), item.Index());
}

QMenuBar *MenuBar::attach(QWidget *window, bool showBar)
{
    // The QPointer turns null when the application object goes, so a later application object gets
    // a new filter.
    static QPointer<ShortcutUpdater> updater;
    if (updater.isNull() && qApp != nullptr) {
        updater = new ShortcutUpdater(qApp); // owned by the application object
        qApp->installEventFilter(updater);
    }
    if (!m_windows.contains(window))
        m_windows.append(window);
    QMenuBar *bar = nullptr;
    if (showBar) {
        bar = new QMenuBar(window);
        m_bars.append(bar);
        buildBar(bar);
        bar->setGeometry(0, 0, window->width(), bar->sizeHint().height());
        bar->show();
    }
    // Needed even without a bar: this adds the items' actions, and with them the shortcuts, to the
    // new window.
    syncActions();
    return bar;
}

void MenuBar::buildBar(QMenuBar *bar)
{
    for (int i = 0; i < m_root->Count(); ++i) {
        MenuItem *title = m_root->Item(i);
        // Filled when it opens: building every menu up front would cost the first window's start.
        QMenu *menu = bar->addMenu(title->Text());
        // enableItems goes first because it may remove items or change what is visible, and
        // fillMenu reads the result.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, title] {
            enableItems();
            fillMenu(menu, *title);
        });
    }
}

void MenuBar::fillMenu(QMenu *menu, MenuItem &item)
{
    // clear() deletes only actions the menu owns, so the items' actions survive to be added again
    // below. It leaves the submenus behind as QMenu children, hence the separate deletion.
    menu->clear();
    for (QMenu *old : menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    for (int i = 0; i < item.Count(); ++i) {
        MenuItem *child = item.Item(i);
        if (!child->Visible())
            continue;
        if (child->isSeparator()) {
            menu->addSeparator();
        } else if (child->Count() > 0) {
            auto *sub = new QMenu(child->Text(), menu);
            sub->setEnabled(child->Enabled());
            fillMenu(sub, *child);
            // Filled again at each opening, as rows may have changed since. This refill does not
            // run enableItems; the title's menu did so when it opened.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, child] { fillMenu(sub, *child); });
            menu->addMenu(sub);
        } else {
            menu->addAction(child->action());
        }
    }
}

void MenuBar::syncActions()
{
    std::vector<MenuItem *> items;
    collect(*m_root, items);
    m_windows.removeIf([](const QPointer<QWidget> &window) { return window.isNull(); });
    for (MenuItem *item : items) {
        if (item->isSeparator() || item->Count() > 0)
            continue;
        QAction *action = item->action();
        action->setText(item->Text());
        action->setEnabled(item->Enabled());
        // Checkable only while checked, so choosing an unmarked item does not make Qt set a mark;
        // the mark follows the item's Checked state.
        action->setCheckable(item->Checked());
        action->setChecked(item->Checked());
        action->setVisible(item->Visible());
        const QKeySequence shortcut = item->shortcutSequence();
        if (action->shortcut() != shortcut)
            action->setShortcut(shortcut);
        // Must keep the order of MenuItem::Role, whose value is the index: Quit is 3 and gives
        // QuitRole. NoRole stops Qt from moving an item into the application menu because of its
        // text.
        static const QAction::MenuRole roles[] = {QAction::NoRole, QAction::AboutRole, QAction::PreferencesRole,
                                                  QAction::QuitRole, QAction::ApplicationSpecificRole};
        action->setMenuRole(roles[static_cast<int>(item->role())]);
        // The windows hold the actions directly, so shortcuts work before any menu has been opened
        // and filled. Adding an action a second time leaves one entry.
        for (const QPointer<QWidget> &window : std::as_const(m_windows))
            window->addAction(action);
    }
}

} // namespace platform
