#pragma once

#include "MacMenu.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Window;
}

// The interface of a search field as a toolbar item. Every member is inert: nothing reaches an
// operating-system object, computed properties read their zero value, assignments change nothing, and
// no event is raised (the spy window's working search field is the native search field control).
class SearchFieldToolbarItem
{
public:
    SearchFieldToolbarItem() = default;
    virtual ~SearchFieldToolbarItem() = default;
    SearchFieldToolbarItem(const SearchFieldToolbarItem &) = delete;
    SearchFieldToolbarItem &operator=(const SearchFieldToolbarItem &) = delete;

    int MaxWidth = 0;
    int MinWidth = 0;
    bool HasFocus = false;

    int SelStart() const { return 0; }
    void setSelStart(int) {}
    int SelLength() const { return 0; }
    void setSelLength(int) {}
    QString Caption() const { return {}; }
    void setCaption(const QString &) {}
    QString Text() const { return {}; }
    void setText(const QString &) {}
    bool CancelButton() const { return false; }
    void setCancelButton(bool) {}
    QString DescriptiveText() const { return {}; }
    void setDescriptiveText(const QString &) {}
    bool Enabled() const { return false; }
    void setEnabled(bool) {}
    int Left() const { return 0; }
    int Width() const { return 0; }
    bool OverflowMenuItemEnabled() const { return false; }
    void setOverflowMenuItemEnabled(bool) {}
    QString HelpTag() const { return {}; }
    void setHelpTag(const QString &) {}
    bool SearchIcon() const { return false; }
    void setSearchIcon(bool) {}

    virtual void Insert(platform::Window *, int) {}
    virtual void Append(platform::Window *) {}
    virtual void setMenu(std::shared_ptr<MacMenu>) {}
    virtual std::shared_ptr<MacMenu> Menu() const { return nullptr; }
    virtual void SetFocus() {}

    // Events nothing raises.
    std::function<void()> onTextAccepted;
    std::function<void()> onCancel;
    std::function<void()> onLostFocus;
    std::function<void()> onGotFocus;
    std::function<void()> onEnableMenuItems;
    std::function<void()> onMenuItemSelected;
    std::function<void()> onOverflowMenuItemSelected;
    std::function<void()> onTextChanged;

    // The registry of items by their search field's handle; nothing adds to it.
    static QHash<int, SearchFieldToolbarItem *> &ToolbarItems()
    {
        static QHash<int, SearchFieldToolbarItem *> items;
        return items;
    }
    // The four-character codes as their big-endian 32-bit value and back.
    static quint32 OSTypeToUInt(const QByteArray &code)
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<quint8>(i < code.size() ? code[i] : 0);
        return value;
    }
    static QByteArray UIntToOSType(quint32 value)
    {
        QByteArray code(4, '\0');
        for (int i = 3; i >= 0; --i, value >>= 8)
            code[i] = static_cast<char>(value & 0xFF);
        return code;
    }

private:
    int ToolbarItemRef = 0;
    int HISearchField = 0;
    bool Constructed = false;
};
