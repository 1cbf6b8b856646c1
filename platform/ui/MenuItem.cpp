#include "MenuItem.h"

#include "Control.h"
#include "Events.h"
#include "Window.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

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
    std::vector<std::pair<QAction *, MenuItem *>> actions;
    fillQMenu(qmenu, menu, actions);
    QAction *chosen = qmenu.exec(at);
    for (const auto &[action, child] : actions)
        if (action == chosen)
            return child;
    return nullptr;
}

Control *controlOf(QWidget *widget)
{
    for (; widget != nullptr; widget = widget->parentWidget())
        if (auto *control = dynamic_cast<Control *>(widget))
            return control;
    return nullptr;
}

} // namespace

MenuItem::MenuItem(const QString &text, const QVariant &tag) : m_text(text), m_tag(tag) {}

MenuItem::~MenuItem() = default;

MenuItem *MenuItem::Item(int index) const
{
    return index >= 0 && index < Count() ? m_children[static_cast<size_t>(index)].get() : nullptr;
}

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

ScriptedMenus::ScriptedMenus()
{
    MenuItem::setChooser([this](MenuItem &menu, QPoint) -> MenuItem * {
        ++m_shown;
        m_lastTexts.clear();
        for (int i = 0; i < menu.Count(); ++i)
            m_lastTexts << menu.Item(i)->Text();
        if (m_choices.empty())
            return nullptr;
        const int index = m_choices.front();
        m_choices.erase(m_choices.begin());
        return menu.Item(index);
    });
}

ScriptedMenus::~ScriptedMenus()
{
    MenuItem::setChooser({});
}

MenuBar::MenuBar()
{
    MenuItem &edit = m_root.Append(QStringLiteral("Edit"));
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

namespace {

void collectItems(MenuItem &item, std::vector<MenuItem *> &items)
{
    for (int i = 0; i < item.Count(); ++i) {
        items.push_back(item.Item(i));
        collectItems(*item.Item(i), items);
    }
}

// Takes out the items that closed themselves during the update.
void removeClosing(MenuItem &item)
{
    for (int i = item.Count() - 1; i >= 0; --i) {
        if (item.Item(i)->isClosing())
            item.Remove(i);
        else
            removeClosing(*item.Item(i));
    }
}

} // namespace

void MenuBar::enableItems()
{
    MenuItem *edit = m_root.Find(QStringLiteral("EditMenu"));
    for (int i = 0; edit != nullptr && i < edit->Count(); ++i)
        edit->Item(i)->setEnabled(false);
    // Every item hears the update; one may close itself, so the walk runs over a list made first.
    std::vector<MenuItem *> items;
    collectItems(m_root, items);
    struct Updating
    {
        bool &flag;
        explicit Updating(bool &f) : flag(f) { flag = true; }
        ~Updating() { flag = false; }
    };
    {
        const Updating during(m_updating);
        for (MenuItem *item : items)
            item->EnableMenu();
    }
    removeClosing(m_root);
    Control *control = controlOf(QApplication::focusWidget());
    if (control != nullptr)
        control->EnableMenuItems();
    Window *w = control ? control->window() : qobject_cast<Window *>(QApplication::activeWindow());
    if (w != nullptr)
        w->EnableMenuItems();
}

bool MenuBar::runCommand(const QString &name)
{
    Control *control = controlOf(QApplication::focusWidget());
    if (control != nullptr && control->MenuAction(name))
        return true;
    Window *w = control ? control->window() : qobject_cast<Window *>(QApplication::activeWindow());
    return w != nullptr && w->MenuAction(name);
}

} // namespace platform
