#pragma once

#include <QObject>
#include <QPointer>

// Holds back a window's deletion while a box (or any nested event loop) runs in its code. A window
// that closes meanwhile with WA_DeleteOnClose (its run ended, its opener closed it) would be deleted by
// the box's own loop, and the code after the box would go on in a deleted window. While the hold lives
// the deletion waits; it is asked for again when the hold goes, so it happens once the loop is back.
// Holds nest.
class DeletionHold final : public QObject
{
public:
    explicit DeletionHold(QObject &window);
    ~DeletionHold() override;
    DeletionHold(const DeletionHold &) = delete;
    DeletionHold &operator=(const DeletionHold &) = delete;

    // Whether the window's deletion was asked for while held: it is closed, and goes after the hold.
    bool deletionHeld() const { return m_held; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> m_window;
    bool m_held = false;
};
