#pragma once

#include <platform/Timer.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The one-message interface through which the grouping timer asks its control to record a step.
class undoMessenger
{
public:
    virtual ~undoMessenger() = default;
    // "undoAction" records a step; any other name does nothing. The answer is always false.
    virtual bool sendMessage(const QString &name, const QVariant &value) = 0;
};

// The grouping timer of an undo control: each tick sends "undoAction" once; without a messenger it
// switches itself off. Owned by its control, which clears the messenger before the timer goes.
class TMRUndoTimer final : public platform::Timer
{
public:
    explicit TMRUndoTimer(undoMessenger *messenger);
    ~TMRUndoTimer() override;
    undoMessenger *myMessenger = nullptr;

protected:
    void Action() override;
};

// The history of whole-text snapshots that the undo controls keep (the redo half only in the field).
// A step is recorded when the control's text differs, letter case ignored, from the text seen at the last
// message; undo and redo replace the text with `Undoing` set and never touch `sLastText`.
class UndoHistory
{
public:
    // What the history needs of its control.
    struct Host {
        std::function<QString()> text;
        std::function<void(const QString &)> setText;
        std::function<bool()> readOnly;
        std::function<void(int)> setSelStart;
    };
    UndoHistory(Host host, bool withRedo);

    // The "undoAction" message: records a step when the text changed.
    void record();
    // The field's AddUndoAction: empties the redo history, then appends the current text.
    void addUndoAction();
    void undo();
    void redo();

    bool Undoing() const { return m_undoing; }
    const QStringList &undoString() const { return m_undoString; }
    const QStringList &redoString() const { return m_redoString; }
    QString sLastText() const { return m_lastText; }

private:
    Host m_host;
    bool m_withRedo;
    QStringList m_undoString;
    QStringList m_redoString;
    QString m_lastText;
    bool m_undoing = false;
};

// The undo controls' line-end rule: removes one trailing line end, trying CR LF, then CR, then LF; true
// when one was removed.
bool removeTrailingLineEnd(QString &text);
