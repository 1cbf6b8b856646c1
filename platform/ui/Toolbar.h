#pragma once

#include "Control.h"

#include <QImage>
#include <QToolBar>

#include <functional>
#include <memory>
#include <vector>

class QAction;

namespace platform {

// One item of a window's toolbar. Style 0 is a push button; 1 a toggle button, which keeps a pressed state
// (Pushed; a click flips it before Action); 5 a fixed space and 6 a flexible space (the framework's
// numbers); other styles show as push buttons.
class ToolButton
{
public:
    enum : int { StylePushButton = 0, StyleToggleButton = 1, StyleFixedSpace = 5, StyleFlexibleSpace = 6 };

    QString Name;
    QString Caption = QStringLiteral("Untitled");
    QString HelpTag;
    int Style = StylePushButton;
    bool Enabled = true;
    bool Pushed = false; // toggle buttons only
    QImage Icon;
    // A control the item holds in place of a button (a search field); the toolbar shows it as it is.
    // Set before the item is appended; the toolbar takes it over.
    QWidget *View = nullptr;

    // What the toolbar shows for it, once appended: an action for a button, a spacer widget for a space.
    QAction *action() const { return m_action; }
    QWidget *spacer() const { return m_spacer; }
    bool isSpace() const { return Style == StyleFixedSpace || Style == StyleFlexibleSpace; }
    bool isToggle() const { return Style == StyleToggleButton; }
    void setPushed(bool pushed)
    {
        Pushed = pushed;
        refresh();
    }
    // Brings the shown item up to date after a change of Caption, Icon, HelpTag, Enabled or Pushed.
    void refresh();

private:
    friend class Toolbar;
    QAction *m_action = nullptr;
    QWidget *m_spacer = nullptr;
};

// The framework's window toolbar over QToolBar (text under the icons); Action reports a clicked button.
class Toolbar : public QToolBar, public Control
{
    Q_OBJECT

public:
    explicit Toolbar(QWidget *parent = nullptr);
    ~Toolbar() override;

    int Count() const { return static_cast<int>(m_items.size()); }
    ToolButton *Item(int index) const; // nil outside
    ToolButton &Append(std::unique_ptr<ToolButton> item);
    // A push button placed before the item at index (at the end for an index past the last).
    ToolButton &InsertButton(int index, std::unique_ptr<ToolButton> item);

    std::function<void(ToolButton &item)> onAction;

    static constexpr int kFixedSpaceWidth = 32;

protected:
    virtual void Action(ToolButton &item);
    void showEvent(QShowEvent *event) override;

private:
    std::vector<std::unique_ptr<ToolButton>> m_items;
};

} // namespace platform
