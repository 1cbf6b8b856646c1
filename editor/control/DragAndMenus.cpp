/*
 * Handles text dragged out of and into the editor, and the Edit commands reached from the menus. A
 * drag that starts here records its source editor and selected range before the drag loop runs; a
 * drop on the same editor arrives inside that loop, which lets DropText tell a move from text that
 * comes from elsewhere. Menu items are tied to commands by name, and EnableMenuItems,
 * contextMenuEvent and MenuAction must agree on those names.
 */
#include "CustomEditField.h"

#include <editor/model/TextLine.h>

#include <platform/Ticks.h>
#include <platform/ui/Events.h>
#include <platform/ui/MenuItem.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

using platform::fire;

// Shared by all editors. While it is set, DrawContents paints the caret at the drop position
// instead of the normal one.
CustomEditField *CustomEditField::s_dragSource = nullptr;

const QString CustomEditField::ObjectIdMimeType = QStringLiteral("application/x-orvanta-objectid");

void CustomEditField::HandleTextDrag()
{
    // Kept before the drag runs, since a drop back into this editor needs the range to remove.
    m_dragTextSelection = DataRange(m_selStart, m_selLength);
    auto mime = std::make_unique<QMimeData>();
    mime->setText(SelText());
    QDrag drag(this);
    drag.setMimeData(mime.release()); // the drag owns its data
    s_dragSource = this;
    if (dragRunner)
        dragRunner(drag);
    else
        drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Wherever the drag ended, no editor goes on drawing a drop caret.
    if (s_dragSource == this)
        s_dragSource = nullptr;
    m_dragTextSelection.reset();
    m_dragTextOnDrag = false;
    m_dragging = false;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText() || event->mimeData()->hasFormat(ObjectIdMimeType))
        event->acceptProposedAction();
}

void CustomEditField::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint at = event->position().toPoint();
    m_dragging = true;
    // Event positions are in points and hit testing takes backing pixels: at scale 2, x 100
    // becomes 200.
    const int offset = CharPosAtXY(int(at.x() * m_scale), int(at.y() * m_scale));
    m_dragging = false;
    // A negative offset keeps the last drop position, and moves within one character cause no
    // repaint.
    if (offset >= 0 && offset != m_dragTextPos) {
        m_dragTextPos = offset;
        m_caretState = true;
        Redraw();
    }
    event->acceptProposedAction();
}

void CustomEditField::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasText())
        return;
    const QPoint at = event->position().toPoint();
    m_dragging = true;
    const int offset = CharPosAtXY(int(at.x() * m_scale), int(at.y() * m_scale));
    m_dragging = false;
    if (offset >= 0)
        m_dragTextPos = offset;
    DropText(event->mimeData()->text());
    event->acceptProposedAction();
}

void CustomEditField::DropText(const QString &text)
{
    // Remove stamps its undo record with this ID, as Replace does when it is passed a negative
    // one. It goes back to 0 after the drop.
    CurrentEventID = platform::Ticks();
    m_ignoreRepaint = true;
    const bool selfDrop = s_dragSource == this;
    const std::optional<DataRange> dragged = selfDrop ? m_dragTextSelection : std::nullopt;
    // Dropping the selection onto itself changes nothing, both ends included: a range at 5 with
    // length 3 ignores positions 5 to 8.
    if (dragged && dragged->offset() <= m_dragTextPos && m_dragTextPos <= dragged->offset() + dragged->length()) {
        m_ignoreRepaint = false;
        return;
    }
    if (m_readOnly) {
        beep();
        m_ignoreRepaint = false;
        return;
    }
    if (dragged)
        Remove(dragged->offset(), dragged->length(), false);
    // The removal has shifted what follows it. With 3 characters taken from 5, a drop at 12 goes
    // in at 9, while a drop at 2 stays at 2.
    if (!dragged || m_dragTextPos < dragged->offset())
        Insert(m_dragTextPos, text);
    else
        Insert(m_dragTextPos - dragged->length(), text);
    changeSelection(m_selStart, -int(text.size()), false);
    CurrentEventID = 0;
    m_ignoreRepaint = false;
    // After a drop within one editor, HandleTextDrag clears this state when its loop returns. For
    // other drops it is cleared here, so the repaint below shows the normal caret.
    if (!selfDrop) {
        m_dragTextOnDrag = false;
        s_dragSource = nullptr;
        m_dragTextSelection.reset();
    }
    InvalidateAllLines();
    setFocus(Qt::OtherFocusReason);
    Redraw();
}

void CustomEditField::EnableMenuItems()
{
    auto enable = [](const char *name, bool on) {
        if (platform::MenuItem *item = platform::MenuBar::instance().item(QString::fromLatin1(name)))
            item->setEnabled(on);
    };
    const bool selected = m_selLength > 0;
    enable("EditCopy", selected);
    enable("EditClear", selected);
    enable("EditCut", selected);
    enable("EditUndo", CanUndo());
    enable("EditPaste", !QGuiApplication::clipboard()->text().isEmpty());
    fire(onEnableMenuItems);
}

bool CustomEditField::MenuAction(const QString &name)
{
    if (name == QLatin1String("EditSelectAll")) {
        SelectAll();
    } else if (name == QLatin1String("EditCopy")) {
        Copy();
    } else if (name == QLatin1String("EditClear")) {
        setSelText(QString());
    } else if (name == QLatin1String("EditCut")) {
        // Tested before the clipboard is written, so a refused cut leaves the clipboard as it was.
        if (m_readOnly) {
            beep();
            return true;
        }
        QGuiApplication::clipboard()->setText(SelText());
        setSelText(QString());
    } else if (name == QLatin1String("EditPaste")) {
        Paste();
    } else if (name == QLatin1String("EditUndo")) {
        Undo();
    } else {
        return false;
    }
    Redraw();
    return true;
}

void CustomEditField::contextMenuEvent(QContextMenuEvent *event)
{
    platform::MenuItem menu;
    const int x = int(event->pos().x() * m_scale), y = int(event->pos().y() * m_scale);
    // When the handler returns true its menu is used as it stands; otherwise the standard items
    // follow whatever it added.
    if (!fire(onConstructContextualMenu, menu, x, y)) {
        if (menu.Count() > 0)
            menu.Append(QStringLiteral("-"));
        const std::pair<const char *, const char *> items[] = {{"EditCut", "Cut"},     {"EditCopy", "Copy"},
                                                               {"EditPaste", "Paste"}, {"EditClear", "Delete"},
                                                               {"-", "-"},             {"EditSelectAll", "Select All"}};
        // Must run first, because the loop copies the enabled states from the menu bar.
        EnableMenuItems();
        for (const auto &[name, text] : items) {
            platform::MenuItem &item = menu.Append(QString::fromLatin1(text));
            item.setName(QString::fromLatin1(name));
            if (platform::MenuItem *bar = platform::MenuBar::instance().item(item.Name())) {
                item.setText(bar->Text());
                item.setEnabled(bar->Enabled());
            }
        }
    }
    // The item's own handler comes first; the command is looked up by name if there is none or it
    // returns false.
    if (platform::MenuItem *chosen = menu.PopUp(event->globalPos()))
        if (!chosen->onAction || !chosen->onAction())
            MenuAction(chosen->Name());
    event->accept();
}
