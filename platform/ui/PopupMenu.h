#pragma once

#include "Control.h"

#include <QComboBox>
#include <QVariant>

#include <functional>

namespace platform {

// The framework's popup menu over a QComboBox: rows with texts and tags, ListIndex (-1: none).
// Change is raised on every change of the selection, by the user or by code; MouseDown sees the press
// (True keeps the menu shut); the menu takes the release, so MenuClosed marks the end of a press that
// opened it, chosen or dismissed, and MouseUp a release the control itself gets.
class PopupMenu : public QComboBox, public Control
{
    Q_OBJECT

public:
    explicit PopupMenu(QWidget *parent = nullptr);

    int ListIndex() const { return currentIndex(); }
    void setListIndex(int index) { setCurrentIndex(index); }
    int ListCount() const { return count(); }
    QString List(int index) const { return itemText(index); }
    QString Text() const { return currentText(); }
    void AddRow(const QString &text) { addItem(text); }
    void AddRow(const QString &text, const QVariant &tag) { addItem(text, tag); }
    void DeleteAllRows() { clear(); }
    QVariant RowTag(int index) const { return itemData(index); }
    void setRowTag(int index, const QVariant &tag) { setItemData(index, tag); }

    void hidePopup() override;

    std::function<void()> onChange;
    std::function<bool(int x, int y)> onMouseDown;
    std::function<bool(int x, int y)> onMouseUp;

protected:
    virtual void Change();
    virtual bool MouseDown(int x, int y);
    virtual bool MouseUp(int x, int y);
    virtual void MenuClosed() {}

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

} // namespace platform
