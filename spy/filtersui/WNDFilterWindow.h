#pragma once

#include "FocusField.h"

#include <spy/filters/FilterCondition.h>

#include <ui/BorderWindow.h>
#include <ui/EnhancedControls.h>
#include <ui/MegaListbox.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Label.h>
#include <platform/ui/PopupMenu.h>

#include <QFrame>
#include <QPushButton>
#include <QStringList>

#include <vector>

// The sheet in which the user composes a filter: its name, the columns it shows, criterion rows (a
// column, an operator and a value each), any or all, and a group-by column. The caller creates it,
// optionally loads a stored filter (EditFilter), shows it with ShowModalWithin, reads ButtonPressed,
// MySQL, Criteria, Columns and FilterName, and closes it. OK and Cancel only hide it.
//
// Criterion rows are numbered 0..n-1: a row added behind row a takes number n and stands directly
// below row a; removing row k renumbers the rows above it one lower. Positions are the window's.
class WNDFilterWindow : public SmoothWindow
{
    Q_OBJECT

public:
    explicit WNDFilterWindow(QWidget *parent = nullptr);
    ~WNDFilterWindow() override;

    // Results (read after ShowModalWithin returns).
    QString ButtonPressed;
    QString MySQL;                    // the stored text of the condition
    spyfilters::FilterCriteria Criteria; // what MySQL says, for the bound run
    QStringList Columns;
    QString FilterName;
    QString GroupBy;
    bool isEditing = false;

    // Loads a stored filter into this fresh window. What it cannot read is named in a message and
    // otherwise left alone: the caller's stored condition changes only through OK.
    void EditFilter(const QString &condition, const QString &columns, const QString &groupBy, const QString &name);

    // Adds a criterion row directly below row `index`.
    void AddControl(int index);
    int rowCount() const { return static_cast<int>(m_rows.size()); }

    // Row controls by number; null for a number without a row.
    EnhancedPopup *popCriteria(int i) const;
    platform::PopupMenu *popType(int i) const;
    FocusField *txtContent(int i) const;
    platform::Label *lblDaysOld(int i) const;
    QPushButton *BBRemove(int i) const;
    QPushButton *BBAdd(int i) const;

    // Fixed controls.
    platform::Canvas *Canvas1 = nullptr;
    platform::Label *StaticText3 = nullptr;
    QFrame *Separator1 = nullptr;
    platform::Label *StaticText4 = nullptr;
    SpellCheckEditField *txtFilterName = nullptr;
    MegaListbox *LSTColumns = nullptr;
    QPushButton *BevelButton1 = nullptr; // ">>"
    QPushButton *BevelButton2 = nullptr; // "<<"
    MegaListbox *LStToShow = nullptr;
    platform::Label *StaticText1 = nullptr;
    platform::PopupMenu *popAnyAll = nullptr;
    platform::Label *StaticText2 = nullptr;
    QFrame *ImageWellBack = nullptr;
    platform::Label *StaticText5 = nullptr;
    EnhancedPopup *popGroupBY = nullptr;
    QPushButton *PushButton2 = nullptr; // Cancel
    QPushButton *PushButton1 = nullptr; // OK

    // Handlers, as the controls raise them.
    void PushButton1_Action();
    void PushButton2_Action();
    void BevelButton1_Action();
    void BevelButton2_Action();
    void BBRemove_Action(int i);
    void popCriteria_Change(int i);
    // Tab in a value field: the field of the row below (above with Shift), else of row 0.
    bool tabFrom(FocusField *field, bool shift);

    static constexpr int kRowPitch = 30;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override; // Escape is Cancel
    void Event_Activate();

private:
    struct Row
    {
        EnhancedPopup *popCriteria = nullptr;
        platform::PopupMenu *popType = nullptr;
        FocusField *txtContent = nullptr;
        platform::Label *lblDaysOld = nullptr;
        QPushButton *BBRemove = nullptr;
        QPushButton *BBAdd = nullptr;
    };
    const Row *row(int i) const;
    int numberOf(QObject *control) const;
    void makeRow(int top, bool designed);
    void setHeightFixed(int height);
    void moveControlsAtOrBelow(int line, int delta);
    static void fillColumnList(MegaListbox *list, const QString &heading);
    static void moveSelectedRow(MegaListbox *from, MegaListbox *to);

    std::vector<Row> m_rows;
};
