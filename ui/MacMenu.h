#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// One menu of the operating system's menu manager, by handle. Nothing makes one here: the class gives
// the toolbar search-field item's Menu property its type. Every member accepts its arguments and
// answers the zero value; the conversion to an integer answers the handle, which stays 0.
class MacMenu
{
public:
    MacMenu() = default;
    explicit MacMenu(int) {}
    explicit MacMenu(const MacMenu &) {}
    MacMenu &operator=(const MacMenu &) = delete;
    virtual ~MacMenu() = default;

    virtual QString Text(int) const { return {}; }
    virtual int Count() const { return 0; }
    virtual void Append(const QString &) {}
    virtual void Insert(int, const QString &) {}
    virtual void Remove(int) {}
    virtual void setText(int, const QString &) {}
    virtual QString TextFont() const { return {}; }
    virtual int TextSize() const { return 0; }
    virtual void setTextSize(int) {}
    virtual void setTextFont(const QString &) {}
    virtual std::shared_ptr<MacMenu> Submenu(int) const { return nullptr; }
    virtual bool Checked(int) const { return false; }
    virtual void setChecked(int, bool) {}
    virtual void Show(int, int) {}
    virtual void setIcon(int, const QString &) {}
    virtual void setUnderline(int item, bool value) { SetTextStyle(item, 4, value); }
    virtual bool Underline(int item) const { return (TextStyle(item) & 4) != 0; }
    virtual void setSubmenu(int, std::shared_ptr<MacMenu>) {}
    virtual void setEnabled(int, bool) {}
    virtual bool Enabled(int) const { return false; }
    explicit operator int() const { return Ref; }
    virtual void setBold(int item, bool value) { SetTextStyle(item, 1, value); }
    virtual bool Bold(int item) const { return (TextStyle(item) & 1) != 0; }
    virtual void setItalic(int item, bool value) { SetTextStyle(item, 2, value); }
    virtual bool Italic(int item) const { return (TextStyle(item) & 2) != 0; }
    virtual int Indent(int) const { return 0; }
    virtual void setIndent(int, int) {}

    std::function<void()> onAction;
    std::function<void()> onOpen;
    std::function<void()> onMacOSError;

private:
    std::shared_ptr<MacMenu> FindMenu(const MacMenu &, int) const { return nullptr; }
    // The style byte of an item; the OS is never asked while the handle is 0, which it always is.
    void SetTextStyle(int, int, bool) {}
    std::uint8_t TextStyle(int) const { return 0; }

    std::int32_t Ref = 0;
    std::int32_t LastMenuIDAssigned = 0;
};
