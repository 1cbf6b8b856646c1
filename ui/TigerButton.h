#pragma once

#include <platform/ui/Canvas.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Picture.h>

#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// A small rounded grey button, always 18 points tall: a push button (Action on a release over it) or,
// with HasMenu, a popup button with its own rows (texts, tags, checks; "-" is a separator). The caption
// (text) lives apart from the rows; selecting a row copies its text there. Indexes outside the rows
// throw platform::OutOfBoundsException where the operation is not guarded.
class TigerButton : public platform::Canvas
{
    Q_OBJECT

public:
    explicit TigerButton(QWidget *parent = nullptr);
    ~TigerButton() override;

    QString text;
    int lastIndex = 0;
    bool HasMenu = false;
    bool hasDot = false;
    QColor dotColor = QColor(0, 0, 0);
    int AlignCaption = 0;
    int LastSelectedIndex = 0;
    bool AutoDeactivate = true; // looks disabled while its window is not active

    bool Value() const { return State == 1; }
    void setValue(bool value);

    void AddRow(const QString &text);
    void AddRow(const QString &text, const QVariant &tag);
    void AddSeparator();
    void InsertRow(int index, const QString &text);
    void InsertRow(int index, const QString &text, const QString &tagText);
    void RemoveRow(int index);
    void DeleteAllRows();
    int ListCount() const;
    QString List(int index) const;
    void SetList(int index, const QString &text);
    void SetText(const QString &text);
    void EnableRow(int index);
    void DisableRow(int index);
    bool RowEnabled(int index) const;
    void CheckRow(int index, bool checked);
    QVariant RowTag(int index) const;
    void setRowTag(int index, const QVariant &tag);
    int ListIndex() const { return PListIndex; }
    void setListIndex(int index);
    void SetListIndex(int index, bool raiseChange);
    void SetTo(const QString &text);
    void setCaption(const QString &caption);
    int GetRowByRowTag(const QVariant &tag) const;
    int GetRowByText(const QString &text) const;
    int PGetUniqueMenuID1() const { return 0; }
    int GetMenuHeight1() const { return 0; }
    float scale() const { return scaleFactor; }
    // The state pictures made at open (normal, pressed, disabled).
    const std::vector<platform::Picture> &pictures() const { return ButtonPictures; }

    std::function<void()> onChange;
    std::function<void()> onAction;
    std::function<void()> onUserChange;

protected:
    virtual void Change();
    virtual void Action();
    virtual void UserChange();
    void PDisplayMenu();
    int GetIndexForMenuItem(const platform::MenuItem *item) const;
    void PRenderControl(platform::Graphics &g);
    void PRenderText(platform::Graphics &g);

    void Open() override;
    void Paint(platform::Graphics &g) override;
    bool MouseDown(int x, int y) override;
    void MouseUp(int x, int y) override;

    int PListIndex = -1;
    int State = 0;

private:
    platform::Picture CreateButton(int kind);
    platform::MenuItem &row(int index, const char *operation) const;

    std::unique_ptr<platform::MenuItem> MyMenu;
    float scaleFactor = 0;
    std::vector<platform::Picture> ButtonPictures;
    QString m_shown; // the caption as drawn for m_shownFor (text and width)
    QString m_shownFor;
};
