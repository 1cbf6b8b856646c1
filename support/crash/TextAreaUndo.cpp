/*
 * Gives a text area its own undo history, a context menu and single-line behaviour. A text change
 * starts a one-shot timer, and the "undoAction" message records a step in the history, so quick
 * typing is grouped into one step. Undo from the keyboard or the popup goes through UndoAction,
 * while the other popup commands and the style replacements reach the area through AreaEdits.
 * Closing or destroying the area drops the timer, after which changes start no new count.
 */
#include "TextAreaUndo.h"

#include <platform/ui/Speech.h>

#include <platform/Desktop.h>
#include <platform/ui/Events.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

// The area as the shared edit commands see it.
struct AreaEdits
{
    TextAreaUndo &area;
    bool readOnly() const { return area.ReadOnly(); }
    // A text area shows its characters plainly, so the shared commands get a constant answer here.
    static bool masked() { return false; }
    QString text() const { return area.Text(); }
    QString selection() const { return area.SelText(); }
    void select(int at, int length)
    {
        area.setSelStart(at);
        area.setSelLength(length);
    }
    void replaceSelection(const QString &text) { area.setSelText(text); }
    void selectAll() { area.selectAll(); }
};

// The pause in milliseconds that ends a step: changes at 0, 300 and 700 ms leave gaps of 300 and
// 400, so they form one step, due at 1200 ms.
constexpr int kGroupingMs = 500;
}

// The history works on the area through these four functions: read the text, write it, ask whether
// it is read-only, place the insertion point. They capture this, which holds because the history
// is a member and dies with the area.
TextAreaUndo::TextAreaUndo(QWidget *parent)
    : platform::TextArea(parent),
      m_history({[this] { return Text(); }, [this](const QString &t) { setText(t); }, [this] { return ReadOnly(); },
                 [this](int p) { setSelStart(p); }},
                false),
      myUndoTimer(std::make_unique<TMRUndoTimer>(this))
{
    setUndoRedoEnabled(false); // the history below is the only one
    myUndoTimer->setMode(platform::Timer::ModeOff);
    myUndoTimer->setPeriod(kGroupingMs);
    AddMenuHandler(QStringLiteral("EditSelectAll"), [this] {
        selectAll();
        return true;
    });
    AddMenuHandler(QStringLiteral("EditUndo"), [this] {
        UndoAction();
        return true;
    });
    AddMenuHandler(QStringLiteral("SpeechStartSpeaking"), [this] {
        platform::Speech::Speak(SelLength() > 0 ? SelText() : Text());
        return true;
    });
    AddMenuHandler(QStringLiteral("SpeechStopSpeaking"), [] {
        platform::Speech::Stop();
        return true;
    });
}

TextAreaUndo::~TextAreaUndo()
{
    dropTimer();
}

// The back pointer is cleared before the timer goes, so the timer cannot message the area while it
// is being destroyed. A second call, as when the destructor follows Close, finds null and does
// nothing.
void TextAreaUndo::dropTimer()
{
    if (myUndoTimer)
        myUndoTimer->myMessenger = nullptr;
    myUndoTimer.reset();
}

bool TextAreaUndo::sendMessage(const QString &name, const QVariant &)
{
    if (name.compare(QLatin1String("undoAction"), Qt::CaseInsensitive) == 0)
        m_history.record();
    return false;
}

void TextAreaUndo::Open()
{
    ResetHistory();
    platform::TextArea::Open();
}

void TextAreaUndo::Close()
{
    dropTimer();
}

void TextAreaUndo::EnableMenuItems()
{
    platform::fire(onEnableMenuItems);
}

void TextAreaUndo::TextChange()
{
    // A change made by the undo itself must not start the timer, or going back would be recorded
    // as a new step.
    if (!m_history.Undoing() && myUndoTimer) {
        myUndoTimer->setMode(platform::Timer::ModeSingle); // restarts the count: one step per pause
    }
    if (!MultiLine) {
        QString text = Text();
        if (!m_removingLineEnd && removeTrailingLineEnd(text)) {
            m_removingLineEnd = true; // one line end only: the change below is not looked at again
            setText(text);
            setSelStart(int(text.size()));
            setScrollPosition(0);
            m_removingLineEnd = false;
            // A line end that arrives with the text, by pasting for example, triggers the action
            // just as the Return key does in KeyDown.
            Action();
        }
    }
    platform::TextArea::TextChange();
}

bool TextAreaUndo::KeyDown(const QString &key)
{
    // An empty key gives 0, which matches neither code; 13 is the carriage return.
    const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (!MultiLine && (code == 3 || code == 13))
        Action();
    return platform::TextArea::KeyDown(key);
}

void TextAreaUndo::GotFocus()
{
    HasFocus = true;
    platform::TextArea::GotFocus();
}

void TextAreaUndo::LostFocus()
{
    HasFocus = false;
    if (SelLength() > 0)
        setSelLength(0);
    platform::TextArea::LostFocus();
}

void TextAreaUndo::Action()
{
    platform::fire(onAction);
}

void TextAreaUndo::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo)) {
        UndoAction();
        return;
    }
    if (event->matches(QKeySequence::Redo))
        return; // the area keeps no redo history
    platform::TextArea::keyPressEvent(event);
}

void TextAreaUndo::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    ShowPopup();
}

std::unique_ptr<platform::MenuItem> TextAreaUndo::PopupMenu() const
{
    UndoPopup::State state;
    state.withUndo = true;
    // One entry alone leaves nothing to go back to, so Undo is offered from two entries on.
    state.canUndo = m_history.undoString().size() >= 2;
    state.readOnly = ReadOnly();
    state.selectionLength = SelLength();
    state.textLength = int(Text().size());
    state.clipboardHasText = !platform::Desktop::ClipboardText().isEmpty();
    return UndoPopup::build(state);
}

void TextAreaUndo::ShowPopup()
{
    const std::unique_ptr<platform::MenuItem> menu = PopupMenu();
    // No choice gives null and runs nothing. The command is found from the item's text, so the
    // texts UndoPopup::build sets must be ones commandOf knows.
    if (platform::MenuItem *chosen = menu->PopUp())
        RunPopupCommand(UndoPopup::commandOf(chosen->Text()));
}

void TextAreaUndo::RunPopupCommand(UndoPopup::Command command)
{
    if (command == UndoPopup::Command::Undo)
        UndoAction();
    else
        UndoPopup::runEdit(command, AreaEdits{*this});
}

// Differs from StyleReplaceAll only in the last argument, false here and true there.
void TextAreaUndo::StyleReplace(const QString &find, const QString &replacement)
{
    UndoPopup::replaceText(AreaEdits{*this}, find, replacement, false);
}

void TextAreaUndo::StyleReplaceAll(const QString &find, const QString &replacement)
{
    UndoPopup::replaceText(AreaEdits{*this}, find, replacement, true);
}
