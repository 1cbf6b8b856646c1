/*
 * Follows edits from the call or key press to the text, the notifications, the undo state and the
 * saved file. The dirty flag ties these together: an edit sets it, and undoing back to the start
 * or a successful save clears it. The save test works on real files in a temporary folder,
 * compares their raw bytes, and injects write and sync faults.
 */
#include "EditorFixture.h"

#include <platform/SafeFile.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cerrno>

using EditingTest = EditorFixture;

TEST_F(EditingTest, ReplaceOutsideTheTextThrowsAndRecordsNothing)
{
    show();
    edit->setText(QStringLiteral("abc"));
    // The offset may lie neither beyond the three characters nor below zero, and a refused edit
    // must leave no undo action behind.
    EXPECT_THROW(edit->Replace(10, 1, QStringLiteral("x"), -1), std::exception);
    EXPECT_THROW(edit->Replace(-1, 0, QStringLiteral("x"), -1), std::exception);
    EXPECT_FALSE(edit->CanUndo()) << "no phantom undo action";
    EXPECT_EQ(edit->Text(), QStringLiteral("abc"));
}

TEST_F(EditingTest, ReplaceReportsAnInsertionEvenWhenItDeletes)
{
    show();
    edit->setText(QStringLiteral("0123456789"));
    // Hooked up after setText, so only the edits below are logged.
    edit->onTextChanged = [this] { events << QStringLiteral("changed"); };
    edit->onTextInserted = [this](int at, const QString &t) { events << QStringLiteral("ins %1 '%2'").arg(at).arg(t); };
    edit->onTextRemoved = [this](int at, const QString &t) { events << QStringLiteral("rem %1 '%2'").arg(at).arg(t); };
    // Takes out "567" yet is reported as an empty insertion after the change notice; Backspace
    // instead reports the removed text first.
    edit->Replace(5, 3, QString(), -1);
    EXPECT_EQ(events, QStringList({QStringLiteral("changed"), QStringLiteral("ins 5 ''")}));
    events.clear();
    edit->setCaretPos(3);
    key(Qt::Key_Backspace);
    EXPECT_EQ(events, QStringList({QStringLiteral("rem 2 '2'"), QStringLiteral("changed")}));
    EXPECT_EQ(edit->Text(), QStringLiteral("013489"));
    EXPECT_EQ(edit->CaretPos(), 2);
}

TEST_F(EditingTest, SelTextReplacementUndoesToTheOldTextAndCaret)
{
    show();
    edit->setText(QStringLiteral("hello world"));
    edit->setCaretPos(2);
    edit->changeSelection(6, 5, false);
    edit->setSelText(QStringLiteral("X"));
    EXPECT_EQ(edit->Text(), QStringLiteral("hello X"));
    EXPECT_TRUE(edit->IsDirty());
    edit->Undo();
    EXPECT_EQ(edit->Text(), QStringLiteral("hello world"));
    EXPECT_EQ(edit->SelLength(), 0);
    // Undoing the sole edit returns to the state setText left, which counts as unmodified.
    EXPECT_FALSE(edit->IsDirty());
    edit->Redo();
    EXPECT_EQ(edit->Text(), QStringLiteral("hello X"));
}

TEST_F(EditingTest, ReturnTakesTheTextsLineEnding)
{
    show();
    edit->setText(QStringLiteral("ab\r\ncd"));
    edit->setCaretPos(1);
    key(Qt::Key_Return);
    // The text's ending is \r\n, so Return inserts two characters and the caret goes from 1 to 3.
    EXPECT_EQ(edit->Text(), QStringLiteral("a\r\nb\r\ncd"));
    EXPECT_EQ(edit->CaretPos(), 3);
}

TEST_F(EditingTest, CopyAndPasteGoThroughTheClipboard)
{
    show();
    edit->setText(QStringLiteral("one two"));
    edit->changeSelection(4, 3, false);
    edit->Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
    edit->setCaretPos(0);
    edit->Paste();
    EXPECT_EQ(edit->Text(), QStringLiteral("twoone two"));
    // The clipboard still holds "two", so the beep and the unchanged text come from the read-only
    // state alone.
    edit->setReadOnly(true);
    edit->Paste();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit->Text(), QStringLiteral("twoone two"));
}

TEST_F(EditingTest, SaveWritesWholeFilesAndKeepsTheOldOneOnFailure)
{
    show();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.html"));
    {
        // Scoped so that the file is closed, with its bytes written out, before the editor saves
        // over it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("a much longer old content that must not leave a tail");
    }
    edit->setText(QStringLiteral("<p>caf\u00e9</p>"));
    edit->setDisplayDirtyLines(true);
    edit->Insert(0, QStringLiteral("x"));
    ASSERT_TRUE(edit->IsDirty());
    ASSERT_TRUE(edit->Save(path));
    EXPECT_FALSE(edit->IsDirty());
    // One QFile is reopened for each check: reading then starts at the first byte and sees the
    // file now at that path, even if a save put a new one in place.
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("x<p>caf\xc3\xa9</p>"));
    saved.close();

    // The accented e is two bytes in UTF-8 (C3 A9) and one in ISO-8859-1 (E9), so the bytes show
    // which encoding was used.
    ASSERT_TRUE(edit->Save(path, QStringLiteral("ISO-8859-1")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("x<p>caf\xe9</p>"));
    saved.close();

    // Failures: a folder that is not there, a path that is a folder, an unknown encoding.
    edit->Insert(0, QStringLiteral("y"));
    EXPECT_FALSE(edit->Save(dir.filePath(QStringLiteral("missing/page.html"))));
    EXPECT_FALSE(edit->Save(dir.path()));
    EXPECT_FALSE(edit->Save(path, QStringLiteral("no-such-encoding")));
    EXPECT_FALSE(edit->Save(QString()));
    EXPECT_TRUE(edit->IsDirty()) << "a failed save leaves the text dirty";
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("x<p>caf\xe9</p>")) << "the old file stays whole";
    saved.close();

    // A write or a sync that fails is a failed save: the old bytes stay, the text stays dirty.
    for (const unsigned fault : {unsigned(platform::FaultWrite), unsigned(platform::FaultSync)}) {
        platform::injectFileFaults(fault, fault == platform::FaultWrite ? ENOSPC : EIO, QStringLiteral("page.html"));
        EXPECT_FALSE(edit->Save(path));
        // Cleared before the next round and the later saves, which must not meet this fault.
        platform::clearFileFaults();
        EXPECT_TRUE(edit->IsDirty());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), QByteArray("x<p>caf\xe9</p>"));
        saved.close();
    }

    // A link is saved through, to the file it names.
    const QString link = dir.filePath(QStringLiteral("link.html"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(edit->Save(link));
    // A save that replaced the link with a plain file would fail here; the bytes are then read
    // through the original path. They are UTF-8 again, as the encoding passed to an earlier save
    // does not stick.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("yx<p>caf\xc3\xa9</p>"));
}
