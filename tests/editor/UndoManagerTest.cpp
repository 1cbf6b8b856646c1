#include <editor/model/GapBuffer.h>
#include <editor/model/UndoManager.h>

#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

namespace {

// An owner over a plain buffer: edits push actions as the control does, with the manager refusing them
// while it undoes.
struct Owner : iUndoOwner
{
    GapBuffer buffer;
    UndoManager *undo = nullptr;
    std::weak_ptr<iUndoOwner> self;
    int caret = 0;
    bool failNext = false;

    void Replace(int offset, int length, const QString &text, int eventID) override
    {
        if (failNext) {
            failNext = false;
            throw platform::OutOfBoundsException(QStringLiteral("refused"));
        }
        const QString old = buffer.getText(offset, length);
        buffer.replace(offset, length, text);
        undo->Push(std::make_shared<UndoableReplace>(self, offset, old, text, caret, eventID));
        caret = offset + int(text.size());
    }
    void Insert(int offset, const QString &text) override { Replace(offset, 0, text, 0); }
    void Remove(int offset, int length, bool) override
    {
        const QString old = buffer.getText(offset, length);
        buffer.remove(offset, length);
        undo->Push(std::make_shared<UndoableDelete>(self, offset, old, caret, 0));
        caret = offset;
    }
    int TextLength() const override { return buffer.Length(); }
    int CaretPos() const override { return caret; }
    void setSelStart(int offset) override { caret = offset; }
};

struct UndoTest : ::testing::Test
{
    UndoManager undo;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    void SetUp() override
    {
        owner->undo = &undo;
        owner->self = owner;
    }
    void type(const QString &text, int eventID)
    {
        for (const QChar c : text)
            owner->Replace(owner->caret, 0, QString(c), eventID);
    }
    QString text() const { return owner->buffer.text(); }
};

} // namespace

TEST_F(UndoTest, GroupsByEventId)
{
    type(QStringLiteral("abc"), 7);
    undo.Undo();
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(owner->caret, 0);
    EXPECT_FALSE(undo.CanUndo());
    undo.Redo();
    EXPECT_EQ(text(), QStringLiteral("abc"));

    type(QStringLiteral("de"), 0); // id 0: one action per step
    undo.Undo();
    EXPECT_EQ(text(), QStringLiteral("abcd"));
    undo.Undo();
    EXPECT_EQ(text(), QStringLiteral("abc"));

    type(QStringLiteral("x"), 5);
    undo.Undo(); // only the id-5 action on top
    EXPECT_EQ(text(), QStringLiteral("abc"));
    EXPECT_TRUE(undo.CanRedo());
    type(QStringLiteral("y"), 0); // a new edit empties the redo stack
    EXPECT_FALSE(undo.CanRedo());
}

TEST_F(UndoTest, EditsMadeWhileUndoingLeaveNoRecordAndCaretIsClamped)
{
    owner->buffer.setText(QStringLiteral("hello"));
    owner->caret = 99; // a stale caret beyond the text
    owner->Remove(0, 5, true);
    undo.Undo();
    EXPECT_EQ(text(), QStringLiteral("hello"));
    EXPECT_EQ(owner->caret, 5); // clamped to the text's end
    EXPECT_FALSE(undo.CanUndo()); // the Insert of the undo pushed nothing
    EXPECT_TRUE(undo.CanRedo());
    undo.Redo();
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(owner->caret, 0);
}

TEST_F(UndoTest, DirtyFollowsTheSavePoint)
{
    type(QStringLiteral("ab"), 0);
    undo.ResetDirtyFlag();
    EXPECT_FALSE(undo.isDirty());
    undo.Undo();
    EXPECT_TRUE(undo.isDirty());
    undo.Redo();
    EXPECT_FALSE(undo.isDirty());
    // Save, undo, a new edit: the text differs from the saved one, so it is dirty (the counter alone reads 0).
    undo.Undo();
    type(QStringLiteral("z"), 0);
    EXPECT_EQ(undo.UndoValue(), 0);
    EXPECT_TRUE(undo.isDirty());
    undo.Undo();
    EXPECT_TRUE(undo.isDirty());
    undo.Reset();
    EXPECT_FALSE(undo.isDirty());
}

TEST_F(UndoTest, AnActionWhoseEditRaisesStaysOnItsStack)
{
    type(QStringLiteral("ab"), 0);
    owner->failNext = true;
    EXPECT_THROW(undo.Undo(), platform::OutOfBoundsException);
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.CanRedo());
    undo.Undo(); // the same action, now succeeding
    EXPECT_EQ(text(), QStringLiteral("a"));
    EXPECT_TRUE(undo.CanRedo());
}

TEST_F(UndoTest, ActionsOfAGoneOwnerDoNothing)
{
    type(QStringLiteral("a"), 0);
    owner.reset();
    undo.Undo();
    EXPECT_TRUE(undo.CanRedo());
    EXPECT_FALSE(undo.CanUndo());
}
