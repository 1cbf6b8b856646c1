/*
 * Draws a pill-shaped button that either fires an action on release or, with HasMenu, opens a menu
 * and shows the chosen row as its caption. The rows live in MyMenu, PListIndex is the selected row
 * or -1, and text is the caption, kept apart from the rows so that it can also show something no
 * row holds. Open makes three pictures, and Paint picks one by state and draws the caption over
 * it. Code that changes the selection moves the check mark along with PListIndex.
 */
#include "TigerButton.h"

#include "DrawnPictures.h"
#include "SystemInfo.h"
#include "mGraphics.h"

#include <foundation/StringFunctions.h>
#include <platform/Fonts.h>
#include <platform/RuntimeException.h>
#include <platform/ui/Events.h>
#include <platform/ui/FigureShape.h>

#include <QGuiApplication>
#include <QtMath>

using platform::MenuItem;

TigerButton::TigerButton(QWidget *parent) : platform::Canvas(parent), MyMenu(std::make_unique<MenuItem>())
{
    // The open menu reads in the caption's size, not the platform menu's larger one.
    MyMenu->PopUpFont = platform::Font(QStringLiteral("SmallSystem"));
}

TigerButton::~TigerButton() = default;

// The checked way to a row: it throws when the menu has none at that index, with the caller's name
// in the message. CheckRow and RowTag look the row up themselves and tolerate a missing one.
MenuItem &TigerButton::row(int index, const char *operation) const
{
    MenuItem *item = MyMenu->Item(index);
    if (item == nullptr)
        throw platform::OutOfBoundsException(QStringLiteral("TigerButton.%1: no row %2 of %3")
                                                 .arg(QLatin1String(operation))
                                                 .arg(index)
                                                 .arg(ListCount()));
    return *item;
}

// Changes the pressed look only; no event is raised.
void TigerButton::setValue(bool value)
{
    State = value ? 1 : 0;
    repaint();
}

void TigerButton::AddRow(const QString &text)
{
    InsertRow(ListCount(), text, QString());
}

void TigerButton::AddRow(const QString &text, const QVariant &tag)
{
    // The tag is stored as its string, so a tag of 5 is read back as "5"; setRowTag stores the
    // value as given.
    InsertRow(ListCount(), text, tag.toString());
}

void TigerButton::AddSeparator()
{
    MyMenu->Append(QStringLiteral("-"));
}

void TigerButton::InsertRow(int index, const QString &text)
{
    InsertRow(index, text, QString());
}

void TigerButton::InsertRow(int index, const QString &text, const QString &tagText)
{
    if (index < 0)
        throw platform::OutOfBoundsException(QStringLiteral("TigerButton.InsertRow: index %1").arg(index));
    auto item = std::make_unique<MenuItem>(text, QVariant(tagText));
    // An index past the end appends: with 3 rows, index 7 makes the new row number 3.
    if (index > ListCount() - 1) {
        MyMenu->Append(std::move(item));
    } else {
        MyMenu->Insert(index, std::move(item));
        // The selection keeps naming the row it named.
        if (PListIndex >= index)
            ++PListIndex;
    }
    lastIndex = index;
}

void TigerButton::RemoveRow(int index)
{
    // Called for its range check alone, so a bad index throws before anything is removed.
    row(index, "RemoveRow");
    MyMenu->Remove(index);
    // PListIndex is put right before setListIndex, which takes the check mark off the row it
    // names. With row 3 selected, removing row 1 makes it 2, still the same row.
    if (index < PListIndex)
        --PListIndex;
    else if (index == PListIndex)
        PListIndex = -1;
    // Row 0 is selected afterwards; with no row left, nothing is (Change is raised either way).
    setListIndex(ListCount() > 0 ? 0 : -1);
}

void TigerButton::DeleteAllRows()
{
    if (ListCount() == 0)
        return;
    // Runs from the end so that the remaining indexes stay valid. Unlike RemoveRow, this raises no
    // Change.
    for (int i = ListCount() - 1; i >= 0; --i)
        MyMenu->Remove(i);
    text.clear();
    PListIndex = -1;
}

int TigerButton::ListCount() const
{
    return MyMenu ? MyMenu->Count() : 0;
}

QString TigerButton::List(int index) const
{
    return row(index, "List").Text();
}

void TigerButton::SetList(int index, const QString &text)
{
    row(index, "SetList").setText(text);
}

void TigerButton::SetText(const QString &text)
{
    SetList(ListIndex(), text);
}

void TigerButton::EnableRow(int index)
{
    row(index, "EnableRow").setEnabled(true);
}

void TigerButton::DisableRow(int index)
{
    row(index, "DisableRow").setEnabled(false);
}

bool TigerButton::RowEnabled(int index) const
{
    return row(index, "RowEnabled").Enabled();
}

void TigerButton::CheckRow(int index, bool checked)
{
    // A missing row is passed over quietly, which SetListIndex and PDisplayMenu count on when
    // PListIndex is -1.
    if (MenuItem *item = MyMenu->Item(index))
        item->setChecked(checked);
}

QVariant TigerButton::RowTag(int index) const
{
    const MenuItem *item = MyMenu->Item(index);
    return item ? item->Tag() : QVariant();
}

void TigerButton::setRowTag(int index, const QVariant &tag)
{
    // An index past the end is ignored here, before row() could throw for it.
    if (index >= ListCount())
        return;
    row(index, "RowTag").setTag(tag);
}

void TigerButton::setListIndex(int index)
{
    // Tested before any change, so a throw leaves the selection as it was. -1 is allowed and means
    // no selection; the caption then keeps its last text.
    if (index < -1 || index >= ListCount())
        throw platform::OutOfBoundsException(QStringLiteral("TigerButton.ListIndex: no row %1 of %2").arg(index).arg(ListCount()));
    if (PListIndex >= 0)
        CheckRow(PListIndex, false);
    PListIndex = index;
    if (index >= 0) {
        CheckRow(index, true);
        text = List(index);
    }
    // Raised even when the index is the one already selected.
    Change();
    repaint();
}

void TigerButton::SetListIndex(int index, bool raiseChange)
{
    // Read first because List throws on a bad index, before a check mark has moved. So -1 cannot
    // be used here to clear the selection.
    const QString shown = List(index);
    CheckRow(PListIndex, false);
    PListIndex = index;
    CheckRow(index, true);
    text = shown;
    if (raiseChange)
        Change();
}

void TigerButton::SetTo(const QString &text)
{
    if (ListCount() == 0)
        return;
    // The first row that matches, whatever its case, is selected and Change is raised. Without a
    // match a non-empty text becomes the caption alone: the selection stays and no event follows.
    for (int i = 0; i < ListCount(); ++i)
        if (MyMenu->Item(i)->Text().compare(text, Qt::CaseInsensitive) == 0) {
            SetListIndex(i, true);
            repaint();
            return;
        }
    if (!text.isEmpty()) {
        this->text = text;
        repaint();
    }
}

void TigerButton::setCaption(const QString &caption)
{
    text = caption;
    repaint();
}

// Gives the first match, and 0 when there is none, where GetIndexForMenuItem gives -1.
int TigerButton::GetRowByRowTag(const QVariant &tag) const
{
    for (int i = 0; i < ListCount(); ++i)
        if (MyMenu->Item(i)->Tag() == tag)
            return i;
    return 0;
}

int TigerButton::GetRowByText(const QString &text) const
{
    for (int i = 0; i < ListCount(); ++i)
        if (MyMenu->Item(i)->Text().compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

// Compares the item's address and not its text, so rows with equal texts are told apart.
int TigerButton::GetIndexForMenuItem(const MenuItem *item) const
{
    for (int i = 0; i < ListCount(); ++i)
        if (MyMenu->Item(i) == item)
            return i;
    return -1;
}

void TigerButton::Change()
{
    platform::fire(onChange);
}

void TigerButton::Action()
{
    platform::fire(onAction);
}

void TigerButton::UserChange()
{
    platform::fire(onUserChange);
}

void TigerButton::Open()
{
    // Set before the pictures are made, since CreateButton sizes them by it. They also take the
    // width and HasMenu as they stand at this moment.
    scaleFactor = GeneralAppMethods::ScalingFactor(QWidget::window());
    resize(width(), 18);
    for (int kind = 0; kind < 3; ++kind)
        ButtonPictures.push_back(CreateButton(kind));
    platform::Canvas::Open();
    update();
}

bool TigerButton::MouseDown(int, int)
{
    State = 1;
    update();
    // Paints the pressed look at once, because PopUp returns only when the menu is done.
    repaint();
    if (HasMenu) {
        PDisplayMenu();
        // The menu took the release: the press ends with it.
        if (State == 1 && QGuiApplication::mouseButtons() == Qt::NoButton) {
            State = 0;
            update();
        }
    }
    return true;
}

void TigerButton::MouseUp(int x, int y)
{
    State = 0;
    // Only a release inside the button acts: for a width of 60, x from 0 to 59. State is already
    // 0, so a handler sees the button released.
    if (x >= 0 && x <= width() - 1 && y >= 0 && y <= height() - 1 && !HasMenu)
        Action();
    update();
}

void TigerButton::PDisplayMenu()
{
    // One point inside the top-left corner; mapping to the screen also covers a button in a container.
    const QPoint at = mapToGlobal(QPoint(1, 1));
    LastSelectedIndex = ListIndex();
    MenuItem *chosen = MyMenu->PopUp(at);
    // The menu was closed without a choice: caption and selection stay.
    if (chosen == nullptr)
        return;
    // Set even when the selected row is chosen again, which brings its text back after SetTo or
    // setCaption showed another.
    text = chosen->Text();
    const int index = GetIndexForMenuItem(chosen);
    if (index != PListIndex) {
        CheckRow(PListIndex, false);
        PListIndex = index;
        CheckRow(index, true);
        State = 0;
        update();
        // Raised for choices made in the menu only, and before Change. Selection, check mark and
        // State are already up to date for both handlers.
        UserChange();
        Change();
    }
}

void TigerButton::Paint(platform::Graphics &g)
{
    if (ButtonPictures.empty())
        return;
    PRenderControl(g);
    PRenderText(g);
}

void TigerButton::PRenderControl(platform::Graphics &g)
{
    int index = State == 1 ? 1 : 0;
    // The disabled look wins over the pressed one.
    if (!isEnabled() || (!Active() && AutoDeactivate))
        index = 2;
    const platform::Picture &picture = ButtonPictures[static_cast<size_t>(index)];
    const bool retina = scaleFactor > 1;
    // At scale 2 a button 100 wide has a picture of 200 by 32 pixels, drawn here at 100 by 16
    // points.
    const int w = retina ? picture.Width() / 2 : picture.Width();
    const int h = retina ? picture.Height() / 2 : picture.Height();
    g.DrawPicture(picture, 0, 0, w, h, 0, 0, picture.Width(), picture.Height());
    if (hasDot && !HasMenu) {
        // On the paint's graphics, in points: the stored picture stays as it was made.
        QColor colour = dotColor;
        // Each channel is raised by 60 and stops at 255: 40 becomes 100, 200 becomes 255.
        if (!isEnabled())
            colour = QColor(qMin(255, dotColor.red() + 60), qMin(255, dotColor.green() + 60),
                            qMin(255, dotColor.blue() + 60));
        g.setForeColor(colour);
        g.FillOval(int(6 / double(scaleFactor)), int(4 / double(scaleFactor)), 10, 10);
    }
}

void TigerButton::PRenderText(platform::Graphics &g)
{
    g.setTextFont(QStringLiteral("SmallSystem"));
    g.setTextSize(0);
    g.setBold(false);
    const int w = width();
    // The shortened caption is kept until the width or the text changes, which saves measuring it
    // at every paint. The line break keeps the width's digits apart from a caption that begins
    // with digits.
    const QString key = QString::number(w) + QLatin1Char('\n') + text;
    if (key != m_shownFor) {
        m_shown = text;
        // For a width of 100, a caption 78 or wider is shortened with 78 as the limit.
        if (g.StringWidth(m_shown) >= w - 22)
            m_shown = StringFunctions::TruncString(m_shown, w - 22, true, g.TextFont(), int(g.TextSize()));
        m_shownFor = key;
    }
    const QString &shown = m_shown;
    const int y = (g.Height() - g.TextHeight()) / 2 + g.TextAscent();
    int x;
    bool lightRaised = false;
    if (HasMenu) {
        x = DrawnPictures::Named(QStringLiteral("mask_left.png"))->Width();
        lightRaised = true;
    } else if (AlignCaption == 0 || AlignCaption == 1) {
        // Centred, then moved 3 to the left: a caption 40 wide in a width of 100 starts at 50 - 20
        // - 3 = 27. The last branch gives 30.
        x = hasDot ? DrawnPictures::Named(QStringLiteral("mask_left.png"))->Width() + 8
                   : int(w / 2.0 - g.StringWidth(shown) / 2 - 3);
    } else {
        x = int(w - g.StringWidth(shown)) / 2;
    }
    // A light copy goes under the dark text, one point lower, for a raised edge. With a menu both
    // land at y - 1, so the dark text covers it.
    g.setForeColor(QColor(0xE6, 0xE6, 0xE6));
    g.DrawString(shown, x, lightRaised ? y - 1 : y);
    g.setForeColor(isEnabled() ? QColor(0x32, 0x32, 0x32) : QColor(0x89, 0x89, 0x89));
    g.DrawString(shown, x, y - 1);
}

platform::Picture TigerButton::CreateButton(int kind)
{
    const double s = scaleFactor;
    const int h = int(16 * s);
    // At least one pixel wide, even for a button of width 0.
    platform::Picture picture(qMax(1, int(width() * s)), h);
    {
        auto m = picture.Mask().graphics();
        m->setForeColor(Qt::white);
        m->FillRect(0, 0, picture.Width(), picture.Height());
        m->setForeColor(Qt::black);
        m->FillRoundRect(0, 0, picture.Width(), picture.Height(), h, h);
    }
    struct Look
    {
        QColor top, bottom, outline, arrow;
    };
    // In the order of kind, which is also the picture index in PRenderControl: normal, pressed,
    // disabled.
    static const Look looks[] = {
        {QColor(0xFA, 0xFA, 0xFA), QColor(0xE8, 0xE8, 0xE8), QColor(0xA7, 0xA7, 0xA7), QColor(0x43, 0x43, 0x43)},
        {QColor(0xD0, 0xD0, 0xD0), QColor(0xD9, 0xD9, 0xD9), QColor(0x8D, 0x8D, 0x8D), QColor(0x43, 0x43, 0x43)},
        {QColor(0xF3, 0xF3, 0xF3), QColor(0xE3, 0xE3, 0xE3), QColor(0xBE, 0xBE, 0xBE), QColor(0x89, 0x89, 0x89)},
    };
    const Look &look = looks[kind];
    auto g = picture.graphics();
    mGraphics::gradient(*g, 0, picture.Width(), 0, picture.Height(), look.top, look.bottom, true);
    const int pen = qCeil(s);
    g->setPenWidth(pen);
    g->setPenHeight(pen);
    g->setForeColor(look.outline);
    g->DrawRoundRect(0, 0, picture.Width(), picture.Height(), h, h);
    if (HasMenu) {
        platform::FigureShape arrow;
        arrow.AddLine(10, 0, 16, 10);
        arrow.AddLine(16, 10, 4, 10);
        // The triangle is laid out with its tip at the top, so half a turn makes it point down.
        arrow.Rotation = M_PI;
        // The shape is sized for scale 2, 12 by 10 pixels; at scale 1 it is halved to 6 by 5.
        if (s == 1)
            arrow.Scale = 0.5;
        arrow.Border = 0;
        arrow.FillColor = look.arrow;
        // Scaled offsets keep the arrow at the same point: for a width of 100, pixel (180, 22) at
        // scale 2 and (90, 11) at scale 1.
        platform::DrawObject(*g, arrow, int(picture.Width() - 10 * s), int(picture.Height() - 5 * s));
    }
    return picture;
}
