#pragma once

#include <QHash>
#include <QSize>

class QWidget;

// The edges of its container that a control keeps its distance to, as the designed windows place their
// controls: locked left and right it stretches with the container's width, right only it moves with the
// right edge; the same for top and bottom. The window calls apply whenever its content area changes size.
class EdgeLocks
{
public:
    enum Lock : unsigned { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8 };

    unsigned locks(const QWidget *control) const { return m_locks.value(control, None); }
    void setLocks(const QWidget *control, unsigned locks) { m_locks.insert(control, locks); }
    // Moves or stretches the locked children of container by its change from oldSize to newSize.
    void apply(const QWidget *container, QSize oldSize, QSize newSize) const;

private:
    QHash<const QWidget *, unsigned> m_locks;
};
