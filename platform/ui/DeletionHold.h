#pragma once

#include <QPointer>

class QObject;
class QWidget;

namespace platform {

// Holds back the deletion of widgets while code that goes on in them waits in a nested event loop (a box,
// a chooser). A box's loop runs every event: a window closed meanwhile with WA_DeleteOnClose, or given to
// deleteLater, would be deleted by that loop, and the code after the box would go on in a deleted window.
// While a hold lives, such a deletion only waits (a closed window stays, hidden); when the last hold that
// covers it goes, the widget is deleted later, once the loop is back. A hold on a widget covers the whole
// window it belongs to and the windows that own that one, with every widget in them; a hold on no widget
// covers every widget (a box modal to the whole application). Holds nest. A plain `delete` is not held.
// The dialog service holds every box and chooser this way; code that waits for a box of another window
// holds its own window with one.
class DeletionHold final
{
public:
    explicit DeletionHold(QWidget *widget);
    ~DeletionHold();
    DeletionHold(const DeletionHold &) = delete;
    DeletionHold &operator=(const DeletionHold &) = delete;

private:
    QPointer<QObject> m_root;
    bool m_everything;
    bool m_held = false; // not without an application
};

} // namespace platform
