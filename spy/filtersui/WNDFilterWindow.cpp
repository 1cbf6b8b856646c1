/*
 * Lets the user put together a filter from columns to show, criteria rows, a grouping column and a
 * name, and turns the rows into a condition. Each criteria row is a set of six controls held in
 * m_rows; the handlers look up their row's number when they fire, because numbers shift as rows
 * are removed. Choosing a column sets up the operator popup and value field of its row. OK checks
 * the input, and only then fills Columns, GroupBy, FilterName, MySQL and Criteria; both buttons
 * set ButtonPressed and hide the window, so the caller can still read them. EditFilter loads a
 * stored filter into a newly built window.
 */
#include "WNDFilterWindow.h"

#include <spy/filters/FilterTexts.h>

#include <db/records/mSPY.h>
#include <foundation/Resources.h>
#include <foundation/kCommonStrings.h>
#include <platform/Dialogs.h>
#include <ui/SystemInfo.h>

#include <QEvent>
#include <QKeyEvent>

using FilterTexts::Text;

namespace {

QString t(Text text)
{
    return FilterTexts::text(text);
}

QPushButton *bevel(QWidget *parent, const QString &caption, QRect place, bool bold)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(place);
    button->setFocusPolicy(Qt::NoFocus);
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    return button;
}

platform::Label *label(QWidget *parent, const QString &text, QRect place, bool small)
{
    auto *l = new platform::Label(parent);
    l->setText(text);
    l->setGeometry(place);
    if (small)
        l->setTextFont(QStringLiteral("SmallSystem"));
    return l;
}

} // namespace

// Places every control at fixed coordinates. The first criteria row comes last, after the well it
// lies on and the controls below it, since adding rows later moves whatever stands lower in the
// window.
WNDFilterWindow::WNDFilterWindow(QWidget *parent) : SmoothWindow(Sheet, parent)
{
    setTitle(QStringLiteral("Filter Window"));
    setMinimizeButton(false);
    setMaximizeButton(false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedSize(614, 359);

    Canvas1 = new platform::Canvas(this);
    Canvas1->setGeometry(20, 14, 32, 32);
    Canvas1->onPaint = [this](platform::Graphics &g) {
        // The 64-pixel picture on a double-density display, drawn at 32 points.
        const bool retina = GeneralAppMethods::ScalingFactor(this) > 1;
        const QImage icon = Resources::GetPNGPicture(retina ? QStringLiteral("action2x.png") : QStringLiteral("action32.png"));
        if (!icon.isNull())
            g.DrawImage(icon, 0, 0, 32, 32);
    };
    StaticText3 = label(this, t(Text::kCreateMsg), {64, 14, 530, 32}, false);
    Separator1 = new QFrame(this);
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    Separator1->setGeometry(20, 58, 574, 1);
    StaticText4 = label(this, QStringLiteral("Filter Name:"), {20, 78, 80, 20}, false);
    txtFilterName = new SpellCheckEditField(this);
    txtFilterName->setGeometry(105, 78, 489, 22);
    txtFilterName->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtFilterName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtFilterName->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtFilterName->setTabChangesFocus(true);
    QFont nameFont = txtFilterName->font();
    nameFont.setPixelSize(13);
    txtFilterName->setFont(nameFont);
    txtFilterName->document()->setDocumentMargin(2);
    txtFilterName->setText(t(Text::kNewFilterName));
    txtFilterName->onTextChange = [this] {
        // At most 200 characters, one line.
        const QString text = txtFilterName->Text();
        QString kept = text.left(200);
        kept.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The comparison keeps this from going round: should setText call the handler again, the
        // text is already cut and on one line, and nothing is set.
        if (kept != text)
            txtFilterName->setText(kept);
    };

    LSTColumns = new MegaListbox(this);
    LSTColumns->setGeometry(20, 119, 253, 97);
    BevelButton1 = bevel(this, QStringLiteral(">>"), {277, 128, 60, 36}, false);
    BevelButton2 = bevel(this, QStringLiteral("<<"), {277, 171, 60, 36}, false);
    BevelButton1->setEnabled(false);
    BevelButton2->setEnabled(false);
    LStToShow = new MegaListbox(this);
    LStToShow->setGeometry(341, 119, 253, 97);
    fillColumnList(LSTColumns, QStringLiteral("Available Columns"));
    fillColumnList(LStToShow, QStringLiteral("Columns To Show"));
    LStToShow->setEnableDragReorder(true);
    // The cell shows the heading, while the tag carries the database column name. The tag moves
    // with the row between the two lists, and it is what OK reads.
    for (int i = 0; i < mSPY::DBColumns().size(); ++i) {
        LSTColumns->AddRow(mSPY::HeaderNames().at(i));
        LSTColumns->setCellTag(i, 0, mSPY::DBColumns().at(i));
    }
    LSTColumns->onChange = [this] { BevelButton1->setEnabled(LSTColumns->ListIndex() >= 0); };
    LStToShow->onChange = [this] { BevelButton2->setEnabled(LStToShow->ListIndex() >= 0); };
    LSTColumns->onSortColumn = [](int) { return true; };
    LStToShow->onSortColumn = [](int) { return true; };
    connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(BevelButton2, &QPushButton::clicked, this, [this] { BevelButton2_Action(); });
    if (LSTColumns->ListCount() > 0)
        LSTColumns->setListIndex(0);
    BevelButton1->setEnabled(LSTColumns->ListIndex() >= 0);

    StaticText1 = label(this, kCommonStrings::kIf(), {20, 229, 15, 20}, true);
    popAnyAll = new platform::PopupMenu(this);
    popAnyAll->setGeometry(35, 230, 65, 20);
    popAnyAll->AddRow(kCommonStrings::kAny());
    popAnyAll->AddRow(kCommonStrings::kAll());
    popAnyAll->setListIndex(0);
    // Wider than designed (165): the text needs about 180 pixels in DejaVu Sans.
    StaticText2 = label(this, t(Text::kFollowingCriteriaMsg), {108, 228, 230, 20}, true);
    ImageWellBack = new QFrame(this);
    ImageWellBack->setFrameShape(QFrame::StyledPanel);
    ImageWellBack->setFrameShadow(QFrame::Sunken);
    ImageWellBack->setGeometry(20, 262, 574, 45);
    ImageWellBack->setAutoFillBackground(true);
    QPalette well = ImageWellBack->palette();
    well.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
    ImageWellBack->setPalette(well);

    StaticText5 = label(this, QStringLiteral("Group By:"), {20, 319, 100, 20}, false);
    popGroupBY = new EnhancedPopup(this);
    popGroupBY->setGeometry(93, 319, 172, 20);
    for (int i = 0; i < mSPY::DBColumns().size(); ++i)
        popGroupBY->AddRow(mSPY::HeaderNames().at(i), mSPY::DBColumns().at(i));
    popGroupBY->setListIndex(0);
    PushButton2 = new QPushButton(kCommonStrings::kCancel(), this);
    PushButton2->setGeometry(422, 319, 80, 20);
    PushButton1 = new QPushButton(kCommonStrings::kOK(), this);
    PushButton1->setGeometry(514, 319, 80, 20);
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    makeRow(275, true);
    runOpen();
    // The focus goes to the name, all of it selected, so typing replaces "New Filter".
    txtFilterName->setFocus();
    txtFilterName->setSelStart(0);
    txtFilterName->setSelLength(100000);
}

WNDFilterWindow::~WNDFilterWindow() = default;

void WNDFilterWindow::fillColumnList(MegaListbox *list, const QString &heading)
{
    list->setColumnCount(1);
    list->setHasHeading(true);
    list->setHeading(0, heading);
    list->setTextFont(QStringLiteral("SmallSystem"));
    list->setDefaultRowHeight(18);
    list->setSelectionType(0);
    list->disableHeaders = true;
    list->NoChange = false;
}

// The position is noted before the resize and put back after it, so the window grows and shrinks
// at its bottom edge.
void WNDFilterWindow::setHeightFixed(int height)
{
    const QPoint topLeft = pos();
    setFixedSize(width(), height);
    move(topLeft);
}

// Null for a number out of range, which includes the -1 of numberOf; the row handlers rely on this
// to do nothing for a control that has no row. The pointer goes into m_rows and is good only until
// a row is added or removed.
const WNDFilterWindow::Row *WNDFilterWindow::row(int i) const
{
    return i >= 0 && i < rowCount() ? &m_rows[static_cast<size_t>(i)] : nullptr;
}

EnhancedPopup *WNDFilterWindow::popCriteria(int i) const
{
    return row(i) ? row(i)->popCriteria : nullptr;
}
platform::PopupMenu *WNDFilterWindow::popType(int i) const
{
    return row(i) ? row(i)->popType : nullptr;
}
FocusField *WNDFilterWindow::txtContent(int i) const
{
    return row(i) ? row(i)->txtContent : nullptr;
}
platform::Label *WNDFilterWindow::lblDaysOld(int i) const
{
    return row(i) ? row(i)->lblDaysOld : nullptr;
}
QPushButton *WNDFilterWindow::BBRemove(int i) const
{
    return row(i) ? row(i)->BBRemove : nullptr;
}
QPushButton *WNDFilterWindow::BBAdd(int i) const
{
    return row(i) ? row(i)->BBAdd : nullptr;
}

// Finds the row a control belongs to by comparing pointers, or -1 once its row has been taken out
// of m_rows.
int WNDFilterWindow::numberOf(QObject *control) const
{
    for (int i = 0; i < rowCount(); ++i) {
        const Row &r = m_rows[static_cast<size_t>(i)];
        if (control == r.popCriteria || control == r.popType || control == r.txtContent || control == r.lblDaysOld
            || control == r.BBRemove || control == r.BBAdd)
            return i;
    }
    return -1;
}

// Builds one row and appends it to m_rows, wherever it stands on screen, so the numbers follow the
// order of adding and not the order seen. Room at top must have been made before the call.
void WNDFilterWindow::makeRow(int top, bool designed)
{
    // The designed row has its buttons 2 above and its label 1 below its popups; an added row has all
    // six controls at one top.
    const int buttonTop = designed ? top - 2 : top;
    const int labelTop = designed ? top + 1 : top;
    Row r;
    r.popType = new platform::PopupMenu(this);
    r.popType->setGeometry(229, top, 134, 20);
    r.txtContent = new FocusField(this);
    r.txtContent->setGeometry(376, top, 137, 20);
    QFont valueFont = r.txtContent->font();
    valueFont.setPixelSize(12);
    r.txtContent->setFont(valueFont);
    r.txtContent->document()->setDocumentMargin(1);
    r.lblDaysOld = label(this, kCommonStrings::kDays(), {463, labelTop, 50, 20}, true);
    r.lblDaysOld->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r.lblDaysOld->hide();
    r.BBRemove = bevel(this, QStringLiteral("-"), {524, buttonTop, 27, 25}, true);
    r.BBRemove->setEnabled(!designed);
    r.BBAdd = bevel(this, QStringLiteral("+"), {551, buttonTop, 27, 25}, true);
    r.popCriteria = new EnhancedPopup(this);
    r.popCriteria->setGeometry(37, top, 180, 20);
    // Keeps the controls above the well, which is their sibling and not their parent.
    for (QWidget *w : std::initializer_list<QWidget *>{r.popType, r.txtContent, r.lblDaysOld, r.BBRemove, r.BBAdd, r.popCriteria})
        w->raise();
    // Qt does not show a child added to a window that is already visible, so an added row has to
    // be shown here. The days label is left out: popCriteria_Change decides whether it is seen.
    if (!designed)
        for (QWidget *w : std::initializer_list<QWidget *>{r.popType, r.txtContent, r.BBRemove, r.BBAdd, r.popCriteria})
            w->show();
    // The row must be in m_rows before its column popup is filled and set below, because
    // popCriteria_Change finds it through numberOf and would otherwise do nothing.
    m_rows.push_back(r);

    // The button is captured, not a row number: after row 0 is removed, the former row 1 answers
    // as row 0.
    connect(r.BBAdd, &QPushButton::clicked, this, [this, add = r.BBAdd] { AddControl(numberOf(add)); });
    connect(r.BBRemove, &QPushButton::clicked, this, [this, remove = r.BBRemove] { BBRemove_Action(numberOf(remove)); });
    r.txtContent->onTab = [this, field = r.txtContent](bool shift) { return tabFrom(field, shift); };
    // Filling the column popup last selects entry 0, which sets the row up for the first column.
    EnhancedPopup *criteria = r.popCriteria;
    criteria->onChange = [this, criteria] { popCriteria_Change(numberOf(criteria)); };
    for (int i = 0; i < mSPY::DBColumns().size(); ++i)
        criteria->AddRow(mSPY::HeaderNames().at(i), mSPY::KindTag(mSPY::DBColumns().at(i)));
    // Going through -1 makes the selection of 0 a change even if filling the popup has already
    // selected an entry; popCriteria_Change ignores the -1.
    criteria->setListIndex(-1);
    criteria->setListIndex(0);
}

// Fits the row to the kind of the chosen column, read from the popup's row tag. The operator popup
// is emptied and refilled and ends on its first entry, so an operator chosen earlier is lost;
// whoever sets both must set the column first.
void WNDFilterWindow::popCriteria_Change(int i)
{
    const Row *r = row(i);
    if (!r || r->popCriteria->ListIndex() < 0)
        return;
    r->popType->DeleteAllRows();
    // Undoes what a Boolean column may have left behind: a hidden value field and a widened
    // operator popup.
    r->txtContent->show();
    r->popType->resize(134, r->popType->height());
    const spyfilters::Kind kind = spyfilters::kindFromTag(r->popCriteria->RowTag(r->popCriteria->ListIndex()).toString());
    for (const QString &entry : spyfilters::operatorTexts(kind))
        r->popType->AddRow(entry);
    r->lblDaysOld->setVisible(kind == spyfilters::Kind::Date);
    switch (kind) {
    case spyfilters::Kind::Date:
        // The narrower field makes room for the days label: it now ends at 376 + 88 = 464, and the
        // label begins at 463.
        r->txtContent->resize(88, r->txtContent->height());
        r->txtContent->DigitPlaces = 11;
        break;
    case spyfilters::Kind::Integer:
        r->txtContent->resize(137, r->txtContent->height());
        r->txtContent->DigitPlaces = 16;
        break;
    case spyfilters::Kind::Boolean:
        r->txtContent->hide();
        // With the value field hidden, the popup takes over its space: 229 + 283 = 512, where a
        // full field ends at 376 + 137 = 513.
        r->popType->resize(283, r->popType->height());
        // The hidden field is given the column's heading so that it is not empty:
        // PushButton1_Action skips rows with an empty field, and a Boolean row has to count. The
        // text itself is not used as a value.
        r->txtContent->setText(r->popCriteria->Text());
        break;
    case spyfilters::Kind::String:
        r->txtContent->resize(137, r->txtContent->height());
        r->txtContent->DigitPlaces = 0;
        break;
    }
    r->popType->setListIndex(0);
}

// Shifts the window's direct child widgets whose top is at or below the line. The well stays where
// it is, as it is resized to hold the rows, and child windows are left alone.
void WNDFilterWindow::moveControlsAtOrBelow(int line, int delta)
{
    for (QObject *child : children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w == ImageWellBack || w->isWindow())
            continue;
        if (w->y() >= line)
            w->move(w->x(), w->y() + delta);
    }
}

// Inserts a row on screen just below row index, although it gets the last number in m_rows. A
// number without a row does nothing.
void WNDFilterWindow::AddControl(int index)
{
    const Row *after = row(index);
    if (!after)
        return;
    // One row takes the button height plus 5, so 25 + 5 = 30. Adding below the first row, whose
    // buttons are at 273, puts the new row at 303, takes the window from 359 to 389 and the well
    // from 45 to 75, and moves the Group By popup from 319 to 349.
    const int p = after->BBAdd->height() + 5;
    const int line = after->BBAdd->y() + p;
    setHeightFixed(height() + p);
    // Has to come before makeRow: the new row stands exactly on the line and would be moved along
    // with the others.
    moveControlsAtOrBelow(line, p);
    // With a second row coming, this one may be removed. It is also the last use of the pointer,
    // since makeRow appends to m_rows and may move its rows in memory.
    after->BBRemove->setEnabled(true);
    makeRow(line, false);
    m_rows.back().BBRemove->setEnabled(true);
    ImageWellBack->resize(ImageWellBack->width(), ImageWellBack->height() + p);
    popGroupBY->update();
}

// Takes a row out and closes the gap. The last row is never removed, so code that uses row 0
// without a test can count on it.
void WNDFilterWindow::BBRemove_Action(int i)
{
    const Row *r = row(i);
    if (!r || rowCount() < 2)
        return;
    // A copy, because the erase below makes the pointer invalid while the controls are still
    // needed.
    const Row gone = *r;
    const int p = gone.BBRemove->height() + 5;
    // For a row at 303 the bottom is 303 + 25 = 328, so a row at 333 moves up by 30 to 303, while
    // rows above stay put.
    const int bottom = gone.BBRemove->y() + gone.BBRemove->height();
    for (QWidget *w : std::initializer_list<QWidget *>{gone.txtContent, gone.popCriteria, gone.popType, gone.lblDaysOld, gone.BBAdd})
        w->hide();
    m_rows.erase(m_rows.begin() + i);
    setHeightFixed(height() - p);
    moveControlsAtOrBelow(bottom, -p);
    gone.BBRemove->hide();
    // Deleted later and not at once: this runs inside the clicked signal of the row's own remove
    // button, which must outlive its handler.
    for (QWidget *w : std::initializer_list<QWidget *>{gone.txtContent, gone.popCriteria, gone.popType, gone.lblDaysOld, gone.BBAdd, gone.BBRemove})
        w->deleteLater();
    if (rowCount() == 1)
        m_rows.front().BBRemove->setEnabled(false);
    ImageWellBack->resize(ImageWellBack->width(), ImageWellBack->height() - p);
}

// Moves the one selected row to the end of the other list and selects it there. Heading and tag
// are copied before the removal, as the row number means another row, or none, afterwards. Without
// exactly one selected row nothing happens.
void WNDFilterWindow::moveSelectedRow(MegaListbox *from, MegaListbox *to)
{
    if (from->SelCount() != 1)
        return;
    const int selected = from->ListIndex();
    to->AddRow(from->Cell(selected, 0));
    to->setCellTag(to->LastIndex(), 0, from->CellTag(selected, 0));
    to->setListIndex(to->LastIndex());
    from->RemoveSingleRow(selected);
}

void WNDFilterWindow::BevelButton1_Action()
{
    moveSelectedRow(LSTColumns, LStToShow);
    BevelButton1->setEnabled(LSTColumns->ListIndex() >= 0);
    BevelButton2->setEnabled(LStToShow->ListIndex() >= 0);
}

void WNDFilterWindow::BevelButton2_Action()
{
    moveSelectedRow(LStToShow, LSTColumns);
    BevelButton1->setEnabled(LSTColumns->ListIndex() >= 0);
    BevelButton2->setEnabled(LStToShow->ListIndex() >= 0);
}

// Moves the focus to the value field of the next or previous row on screen. Numbers alone would
// not do: adding twice below row 0 leaves the rows on screen in the order 0, 2, 1, so Tab goes
// from 0 to 2 and then to 1.
bool WNDFilterWindow::tabFrom(FocusField *field, bool shift)
{
    // The rows on screen, top to bottom: "below" and "above" are what the user sees.
    std::vector<int> order(static_cast<size_t>(rowCount()));
    for (int i = 0; i < rowCount(); ++i)
        order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [this](int a, int b) { return txtContent(a)->y() < txtContent(b)->y(); });
    // Stays 0 when there is no neighbour, so Tab in the lowest field and Shift-Tab in the highest
    // both go to row 0.
    int target = 0;
    const int from = numberOf(field);
    if (from >= 0) {
        const auto at = std::find(order.begin(), order.end(), from) - order.begin();
        const auto next = shift ? at - 1 : at + 1;
        if (next >= 0 && next < static_cast<qsizetype>(order.size()))
            target = order[static_cast<size_t>(next)];
    }
    txtContent(target)->setFocus(shift ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void WNDFilterWindow::changeEvent(QEvent *event)
{
    SmoothWindow::changeEvent(event);
    // Qt sends this event when the window loses activation as well, so only the gain is passed on.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void WNDFilterWindow::Event_Activate()
{
    // A value field that had the focus gets it back with its text drawn afresh.
    for (int i = 0; i < rowCount(); ++i) {
        FocusField *field = txtContent(i);
        if (field->HasFocus) {
            field->viewport()->update();
            field->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

// Checks in turn that there are columns, that the values are valid and that a condition results.
// Each failed check shows a message and returns with the window open and the result fields
// untouched, so these never hold a half-accepted filter.
void WNDFilterWindow::PushButton1_Action()
{
    spyfilters::FilterCriteria criteria;
    // Entry 0 of the popup is the "any" choice, the other one "all".
    criteria.all = popAnyAll->ListIndex() != 0;
    if (LStToShow->ListCount() == 0) {
        platform::Dialogs::messageBox(
            QStringLiteral("Please add the columns to show using this filter."),
            QStringLiteral("Move columns from the 'Available Columns' list into the 'Columns To Show' list. These "
                           "columns will be shown in the results list."),
            platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return;
    }
    QStringList columns;
    // Read from top to bottom, so the order the user dragged the columns into is the order in
    // Columns.
    for (int i = 0; i < LStToShow->ListCount(); ++i)
        columns << LStToShow->CellTag(i, 0).toString();
    for (int i = 0; i < rowCount(); ++i) {
        const Row &r = m_rows[static_cast<size_t>(i)];
        // A row without a value is left out silently and does not stop the OK; if no row has one,
        // criteria stays without rows.
        if (r.txtContent->Text().isEmpty())
            continue;
        spyfilters::Criterion c;
        c.column = mSPY::GetDBHeaderForColumnHeader(r.popCriteria->Text());
        c.kind = spyfilters::kindFromTag(r.popCriteria->RowTag(r.popCriteria->ListIndex()).toString());
        // The operator is kept as its position in operatorTexts for the kind, so the order of
        // those texts gives the number its meaning. EditFilter selects by the same number.
        c.op = r.popType->ListIndex();
        c.value = c.kind == spyfilters::Kind::Boolean ? QString() : r.txtContent->Text();
        criteria.rows << c;
    }
    if (const std::optional<QString> problem = spyfilters::checkValues(criteria)) {
        platform::Dialogs::messageBox(*problem, QStringLiteral("Numbers and day counts are made of the digits 0 to 9 only."),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return;
    }
    const QString condition = spyfilters::buildCondition(criteria);
    if (condition.trimmed().isEmpty()) {
        platform::Dialogs::messageBox(QStringLiteral("Please specify a rule to apply to the filter."),
                                      QStringLiteral("You need to enter a condition that must be met to filter your "
                                                     "content."),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return;
    }
    // From here on nothing can fail, so the results are set together.
    Columns = columns;
    GroupBy = popGroupBY->RowTag(popGroupBY->ListIndex()).toString();
    FilterName = txtFilterName->Text();
    MySQL = condition;
    Criteria = criteria;
    ButtonPressed = QStringLiteral("OK");
    hide();
}

void WNDFilterWindow::PushButton2_Action()
{
    ButtonPressed = QStringLiteral("Cancel");
    hide();
}

void WNDFilterWindow::keyPressEvent(QKeyEvent *event)
{
    // An Escape that no control took presses the cancel button, as a dialog's does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        PushButton2_Action();
        return;
    }
    SmoothWindow::keyPressEvent(event);
}

// Loads a stored filter into the controls. It expects a newly built window, with no columns to
// show and a single criteria row: columns are appended to the list, and rows are added on top of
// the one there is.
void WNDFilterWindow::EditFilter(const QString &condition, const QString &columns, const QString &groupBy,
                                 const QString &name)
{
    for (const QString &column : columns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString heading = mSPY::GetColumnHeaderForDBHeader(column);
        LStToShow->AddRow(heading);
        // The name goes into the tag as given, even when the catalogue has no heading for it; such
        // a column appears as an empty cell, and OK still returns its name.
        LStToShow->setCellTag(LStToShow->LastIndex(), 0, column);
        if (heading.isEmpty())
            continue;
        // A column shown on the right is taken out of the available list, so that it cannot be
        // added a second time.
        const int available = LSTColumns->IndexOf(heading, 0, 0);
        if (available >= 0)
            LSTColumns->RemoveSingleRow(available);
    }
    BevelButton1->setEnabled(LSTColumns->ListIndex() >= 0);
    if (!groupBy.isEmpty())
        popGroupBY->SelectRowTag(groupBy);
    txtFilterName->setText(name);
    isEditing = true;

    const spyfilters::ParsedCondition parsed = spyfilters::parseCondition(condition);
    // Without a joiner in the condition the text does not say any or all, and the popup keeps its
    // choice.
    if (parsed.joinerFound)
        popAnyAll->setListIndex(parsed.criteria.all ? 1 : 0);
    for (int i = 0; i < parsed.criteria.rows.size(); ++i) {
        const spyfilters::Criterion &c = parsed.criteria.rows.at(i);
        // The first criterion uses the row the constructor made. Each further one is added below
        // the row before it, so row numbers, criteria and screen order agree.
        if (i > 0)
            AddControl(i - 1);
        // Column, then operator, then value: choosing the column rebuilds the operator list and
        // sets the limits of the value field.
        popCriteria(i)->SelectText(mSPY::GetColumnHeaderForDBHeader(c.column));
        popType(i)->setListIndex(c.op);
        // A Boolean row keeps the heading that popCriteria_Change put into its hidden field; an
        // empty value here would make OK skip the row.
        if (c.kind != spyfilters::Kind::Boolean)
            txtContent(i)->setText(c.value);
    }
    // The rows hold only what could be read. OK builds MySQL from the rows alone, so the unread
    // part would not be in it, and the user is told beforehand.
    if (!parsed.complete()) {
        // Loaded before it is shown: the box stands over the window that opens the editor until then.
        QWidget *over = isVisible() || !parentWidget() ? this : parentWidget()->window();
        platform::Dialogs::messageBox(
            QStringLiteral("Part of the filter \u201C%1\u201D cannot be shown as criteria.").arg(name),
            QStringLiteral("This part is not shown: %1\n\nThe stored filter stays as it is unless you press OK.")
                .arg(parsed.unread),
            platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, over);
    }
}
