#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Holds back a window's deletion while a box (or any nested event loop) runs in its code. A window
// that closes meanwhile with WA_DeleteOnClose (its run ended, its opener closed it) would be deleted by
// the box's own loop, and the code after the box would go on in a deleted window. While the hold lives
// a close only hides the window; when the hold goes, a window closed meanwhile is deleted later, once the
// loop is back. Holds nest: the outermost one decides.
class DeletionHold final : public QObject
{
public:
    explicit DeletionHold(QWidget &window);
    ~DeletionHold() override;
    DeletionHold(const DeletionHold &) = delete;
    DeletionHold &operator=(const DeletionHold &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_deletesOnClose = false;
    bool m_closed = false;
};
