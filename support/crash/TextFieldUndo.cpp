/*
 * Every text change restarts a single-shot timer, and its tick comes back through sendMessage and
 * makes the history record one snapshot of the whole text. Undo and redo, from keys, menu commands
 * or the popup, write the text back through the callbacks given to the history, with Undoing set
 * so that TextChange leaves the timer alone. Popup edits and find-and-replace go through
 * FieldEdits, so they change the text as typing does and are recorded in the same way. Close drops
 * the timer, so changes after that are still reported but no longer recorded.
 */
#include "TextFieldUndo.h"

#include <platform/ui/Speech.h>

#include <platform/Desktop.h>
#include <platform/ui/Events.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

// The field as the shared edit commands see it.
struct FieldEdits
{
    // Borrowed, not owned: the adapter is built as a temporary for one command and must not
    // outlive the field.
    TextFieldUndo &field;
    bool readOnly() const { return field.ReadOnly(); }
    bool masked() const { return field.Password(); }
    QString text() const { return field.Text(); }
    QString selection() const { return field.selectedText(); }
    void select(int at, int length) { field.setSelection(at, length); }
    void replaceSelection(const QString &text) { field.insert(text); } // replaces the selection, as typing would
    void selectAll() { field.selectAll(); }
};

// Changes at 0 ms and 300 ms become one step, recorded at about 800 ms, because the second change
// restarts the wait.
constexpr int kGroupingMs = 500;
}

TextFieldUndo::TextFieldUndo(QWidget *parent)
    : platform::TextField(parent),
      m_history({[this] { return Text(); }, [this](const QString &t) { setText(t); }, [this] { return ReadOnly(); },
                 [this](int p) { setSelStart(p); }},
                true),
      myUndoTimer(std::make_unique<TMRUndoTimer>(this))
{
    myUndoTimer->setMode(platform::Timer::ModeOff);
    myUndoTimer->setPeriod(kGroupingMs);
    // textChanged, unlike textEdited, also comes for setText, so texts set by the program are
    // recorded and checked for a line end too.
    connect(this, &QLineEdit::textChanged, this, [this] { TextChange(); });
    AddMenuHandler(QStringLiteral("EditSelectAll"), [this] {
        selectAll();
        return true;
    });
    AddMenuHandler(QStringLiteral("EditUndo"), [this] {
        UndoAction();
        return true;
    });
    AddMenuHandler(QStringLiteral("EditRedo"), [this] {
        RedoAction();
        return true;
    });
    AddMenuHandler(QStringLiteral("SpeechStartSpeaking"), [this] {
        platform::Speech::Speak(SelLength() > 0 ? selectedText() : Text());
        return true;
    });
    AddMenuHandler(QStringLiteral("SpeechStopSpeaking"), [] {
        platform::Speech::Stop();
        return true;
    });
}

TextFieldUndo::~TextFieldUndo()
{
    dropTimer();
}

// The messenger is cleared before the timer is destroyed, so a tick in between would find nobody
// to call. A second call does nothing, which matters because both Close and the destructor come
// here.
void TextFieldUndo::dropTimer()
{
    if (myUndoTimer)
        myUndoTimer->myMessenger = nullptr;
    myUndoTimer.reset();
}

bool TextFieldUndo::sendMessage(const QString &name, const QVariant &)
{
    if (name.compare(QLatin1String("undoAction"), Qt::CaseInsensitive) == 0)
        m_history.record();
    return false;
}

void TextFieldUndo::Open()
{
    ResetHistory();
    platform::TextField::Open();
}

void TextFieldUndo::Close()
{
    dropTimer();
}

void TextFieldUndo::EnableMenuItems()
{
    platform::fire(onEnableMenuItems);
}

void TextFieldUndo::TextChange()
{
    // Starting the timer for an undo would record the restored text as a new step, and recording a
    // step empties the redo history. The pointer is null once Close has run.
    if (!m_history.Undoing() && myUndoTimer)
        myUndoTimer->setMode(platform::Timer::ModeSingle);
    QString text = Text();
    // A text "abc" with a line end is set again as "abc", which re-enters this method with the
    // flag set. The owner therefore gets onTextChange for the inner change, then onAction, then
    // onTextChange once more.
    if (!m_removingLineEnd && removeTrailingLineEnd(text)) {
        m_removingLineEnd = true; // one line end only: the change below is not looked at again
        setText(text);
        setSelStart(int(text.size()));
        m_removingLineEnd = false;
        Action();
    }
    platform::fire(onTextChange);
}

bool TextFieldUndo::KeyDown(const QString &key)
{
    // An empty key counts as code 0 and so goes on to the base class.
    const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (code == 3 || code == 13) {
        Action();
        return false;
    }
    return platform::TextField::KeyDown(key);
}

void TextFieldUndo::Action()
{
    platform::fire(onAction);
}

void TextFieldUndo::keyPressEvent(QKeyEvent *event)
{
    // Undo and Redo are caught before the base class sees them, since QLineEdit would otherwise
    // run its own history on the same keys.
    if (event->matches(QKeySequence::Undo)) {
        UndoAction();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        RedoAction();
        return;
    }
    platform::TextField::keyPressEvent(event);
}

bool TextFieldUndo::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Ctrl+Z belongs to this history, not to QLineEdit's and not to the menu bar's.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Accepting the override makes Qt deliver the keys as an ordinary key press, which
            // then reaches keyPressEvent, instead of triggering a shortcut.
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab moves the focus unless the owner's KeyDown takes it.
        auto *key = static_cast<QKeyEvent *>(event);
        // Tab has to be caught here, because QWidget::event uses it to move the focus before
        // keyPressEvent is called.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab and Backtab both reach KeyDown as character 9, so only the key code tells the
            // direction of the move.
            if (!KeyDown(QString(QChar(9))))
                focusNextPrevChild(key->key() == Qt::Key_Tab);
            return true;
        }
    }
    return platform::TextField::event(event);
}

void TextFieldUndo::focusInEvent(QFocusEvent *event)
{
    // The flag is set before the base class and the callback run, so code called from onGotFocus
    // already sees it true.
    HasFocus = true;
    platform::TextField::focusInEvent(event);
    platform::fire(onGotFocus);
}

void TextFieldUndo::focusOutEvent(QFocusEvent *event)
{
    HasFocus = false;
    if (SelLength() > 0)
        setSelLength(0);
    platform::TextField::focusOutEvent(event);
    platform::fire(onLostFocus);
}

void TextFieldUndo::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    ShowPopup();
}

std::unique_ptr<platform::MenuItem> TextFieldUndo::PopupMenu() const
{
    // withUndo stays false here, so the menu has no Undo item and canUndo need not be filled in.
    UndoPopup::State state;
    state.readOnly = ReadOnly();
    state.password = Password();
    state.selectionLength = SelLength();
    state.textLength = int(Text().size());
    state.clipboardHasText = !platform::Desktop::ClipboardText().isEmpty();
    return UndoPopup::build(state);
}

void TextFieldUndo::ShowPopup()
{
    // The menu is held until the command has run, so the chosen item's text can still be read.
    const std::unique_ptr<platform::MenuItem> menu = PopupMenu();
    if (platform::MenuItem *chosen = menu->PopUp())
        RunPopupCommand(UndoPopup::commandOf(chosen->Text()));
}

void TextFieldUndo::RunPopupCommand(UndoPopup::Command command)
{
    if (command == UndoPopup::Command::Undo)
        UndoAction();
    else
        UndoPopup::runEdit(command, FieldEdits{*this});
}

void TextFieldUndo::StyleReplace(const QString &find, const QString &replacement)
{
    UndoPopup::replaceText(FieldEdits{*this}, find, replacement, false);
}

// Replacing "cat" by "cats" in "Cat cat" finds position 0, goes on from 4, finds position 5, goes
// on from 9 and ends with "cats cats".
void TextFieldUndo::StyleReplaceAll(const QString &find, const QString &replacement)
{
    UndoPopup::replaceText(FieldEdits{*this}, find, replacement, true);
}
