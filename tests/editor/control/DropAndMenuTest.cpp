/*
 * Exercises text moved by drag and drop, and edit commands reached by name or from the contextual
 * menu. No real drag loop or menu runs: dragRunner and dropAt deliver the drop directly, and
 * ScriptedMenus has its choice set in advance. Results are read back from the text, the selection
 * and the clipboard.
 */
#include "EditorFixture.h"

#include <platform/ui/MenuItem.h>

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>

using DropAndMenuTest = EditorFixture;

namespace {
// Drops the drag's data on the target at a point, as the platform's drag loop would at a release (the
// events go straight to the widget: without a drag manager the application would not route them).
void dropAt(QWidget *target, QMimeData *data, QPoint at)
{
    // QWidget::event is protected but QObject::event is public, so the call goes through the base
    // pointer.
    QObject *receiver = target;
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    receiver->event(&move);
    QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    receiver->event(&drop);
}
} // namespace

TEST_F(DropAndMenuTest, DraggingTheSelectionMovesItAndUndoesInOneStep)
{
    show();
    // The target is an offset in the text before the move. Taking "abc " (0, 4) to 13 lands it at
    // 13 - 4 = 9 once the four characters are gone, while a backward move needs no such
    // correction.
    struct Case
    {
        int from, length, to;
        const char *after;
    };
    // Forward, backward, and back onto its own range (no change).
    const Case cases[] = {{0, 4, 13, "def ghij abc kl"}, {8, 5, 4, "abc ghij def kl"}, {4, 3, 5, "abc def ghij kl"}};
    for (const Case &c : cases) {
        edit->setText(QStringLiteral("abc def ghij kl"));
        edit->changeSelection(c.from, c.length, false);
        edit->repaint();
        const QPoint press = pointAt(c.from + 1);
        // Taken before the drag, while the offsets still refer to the original layout.
        const QPoint target = pointAt(c.to);
        // Drops at once in place of the drag loop, with the data the editor itself put in the
        // drag.
        edit->dragRunner = [&](QDrag &drag) { dropAt(edit, drag.mimeData(), target); };
        QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(edit, press + QPoint(8, 0));
        QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, press + QPoint(8, 0));
        EXPECT_EQ(edit->Text(), QString::fromLatin1(c.after)) << c.from << "->" << c.to;
        EXPECT_EQ(CustomEditField::DragSource(), nullptr) << "the drag source is cleared wherever it ended";
        edit->Undo();
        EXPECT_EQ(edit->Text(), QStringLiteral("abc def ghij kl")) << "one undo step";
        // Moves the driven clock on, so the next round's press does not fall on the same tick as
        // this one's.
        ticks.advance(100);
    }
}

TEST_F(DropAndMenuTest, ADropFromOutsideCopiesAndIsSelected)
{
    show();
    edit->setText(QStringLiteral("one three"));
    QMimeData data;
    data.setText(QStringLiteral("two "));
    dropAt(edit, &data, pointAt(4));
    EXPECT_EQ(edit->Text(), QStringLiteral("one two three"));
    EXPECT_EQ(edit->SelText(), QStringLiteral("two "));
    edit->Undo();
    EXPECT_EQ(edit->Text(), QStringLiteral("one three"));
    QMimeData other;
    // This data has an object id and no text, so the drop must change nothing.
    other.setData(CustomEditField::ObjectIdMimeType, "7");
    dropAt(edit, &other, pointAt(0));
    EXPECT_EQ(edit->Text(), QStringLiteral("one three")) << "only text is acted on";
}

TEST_F(DropAndMenuTest, EditCommandsByNameAndTheirEnabling)
{
    show();
    edit->setText(QStringLiteral("cut me"));
    edit->changeSelection(0, 4, false);
    EXPECT_TRUE(edit->MenuAction(QStringLiteral("EditCut")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("cut "));
    EXPECT_EQ(edit->Text(), QStringLiteral("me"));
    // The cut leaves the caret at 0, so pasting puts "cut " back in front of "me"; the commands
    // below likewise work on what the one before left.
    EXPECT_TRUE(edit->MenuAction(QStringLiteral("EditPaste")));
    EXPECT_EQ(edit->Text(), QStringLiteral("cut me"));
    EXPECT_TRUE(edit->MenuAction(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(edit->SelLength(), 6);
    EXPECT_TRUE(edit->MenuAction(QStringLiteral("EditClear")));
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_TRUE(edit->MenuAction(QStringLiteral("EditUndo")));
    EXPECT_EQ(edit->Text(), QStringLiteral("cut me"));
    EXPECT_FALSE(edit->MenuAction(QStringLiteral("FileSave")));
    int hostLast = 0;
    edit->onEnableMenuItems = [&] { ++hostLast; };
    edit->EnableMenuItems();
    EXPECT_EQ(hostLast, 1);
}

TEST_F(DropAndMenuTest, TheContextualMenuOffersTheEditCommands)
{
    show();
    edit->setText(QStringLiteral("word"));
    edit->changeSelection(0, 4, false);
    platform::ScriptedMenus menus;
    menus.choose(1); // Copy
    // Emptied so that "word" can only have come from the menu's Copy.
    QGuiApplication::clipboard()->clear();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(edit, &event);
    EXPECT_EQ(menus.shown(), 1);
    EXPECT_EQ(menus.lastTexts().size(), 6);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("word"));
}
