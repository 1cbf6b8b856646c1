#include "DeletionHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QThread>
#include <QWidget>

#include <memory>

namespace platform {

namespace {

// Deletes a widget whose deferred deletion was held back, when it is itself deleted later. The widget
// cannot ask again: Qt drops a second deleteLater of an object that had one (its flag stays set though the
// event was kept back), so this stand-in asks in its place, from the same loop level.
class LateDeletion final : public QObject
{
public:
    static void ask(QObject &target)
    {
        // Owned by its own deferred deletion, as a closed window with WA_DeleteOnClose is.
        (new LateDeletion(target))->deleteLater();
    }
    ~LateDeletion() override;
    LateDeletion(const LateDeletion &) = delete;
    LateDeletion &operator=(const LateDeletion &) = delete;

private:
    explicit LateDeletion(QObject &target) : m_target(&target) {}
    QPointer<QObject> m_target;
};

// While any hold lives: an application event filter that keeps the deferred deletions of held widgets back,
// and asks for them again once no hold covers them. Main thread only, as widgets are.
class Deferrals final : public QObject
{
public:
    Deferrals() { QCoreApplication::instance()->installEventFilter(this); }
    ~Deferrals() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
    Deferrals(const Deferrals &) = delete;
    Deferrals &operator=(const Deferrals &) = delete;

    void holdEverything() { ++m_everything; }
    void letEverythingGo() { --m_everything; }

    void hold(QObject *root)
    {
        Root &held = m_roots[root];
        if (held.count++ == 0) // a root deleted outright is held no more; its address may come again
            held.gone = connect(root, &QObject::destroyed, this, [this, root] { m_roots.remove(root); });
    }
    void letGo(QObject *root)
    {
        const auto found = m_roots.find(root);
        if (found == m_roots.end() || --found->count > 0)
            return;
        disconnect(found->gone);
        m_roots.erase(found);
    }

    // The deletions that no hold covers any more are asked for again: they happen once the loop is back.
    void release()
    {
        for (qsizetype i = 0; i < m_waiting.size();) {
            QObject *waiting = m_waiting.at(i);
            if (waiting != nullptr && covers(waiting)) {
                ++i;
                continue;
            }
            m_waiting.removeAt(i);
            if (waiting != nullptr)
                LateDeletion::ask(*waiting);
        }
    }

    // A deletion that a hold now covers again waits once more.
    bool keep(QObject &object)
    {
        if (!covers(&object))
            return false;
        if (!m_waiting.contains(&object))
            m_waiting.append(&object);
        return true;
    }

    bool idle() const { return m_everything == 0 && m_roots.isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::DeferredDelete || !covers(watched))
            return false;
        if (!m_waiting.contains(watched))
            m_waiting.append(watched);
        return true; // not deleted now
    }

private:
    struct Root
    {
        int count = 0;
        QMetaObject::Connection gone;
    };

    bool covers(QObject *object) const
    {
        if (!object->isWidgetType())
            return false;
        if (m_everything > 0)
            return true;
        for (QObject *inside = object; inside != nullptr; inside = inside->parent())
            if (m_roots.contains(inside))
                return true;
        return false;
    }

    int m_everything = 0;
    QHash<QObject *, Root> m_roots;
    QList<QPointer<QObject>> m_waiting;
};

std::unique_ptr<Deferrals> s_deferrals; // while any hold lives

// A window whose held deletion found it shown again is the user's again, but it cannot be deleted as
// before: its own close no longer asks (Qt cleared WA_DeleteOnClose at the first close and drops another
// deleteLater of it). This watcher, a child of the window, asks in its place at the window's next close.
class DeleteOnNextClose final : public QObject
{
public:
    static void watch(QWidget &window)
    {
        // Not findChild: without a meta-object of its own, that would take any child for a watcher.
        for (const QObject *child : window.children())
            if (dynamic_cast<const DeleteOnNextClose *>(child) != nullptr)
                return;
        new DeleteOnNextClose(window); // owned by the window
    }
    DeleteOnNextClose(const DeleteOnNextClose &) = delete;
    DeleteOnNextClose &operator=(const DeleteOnNextClose &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Asked as the close begins: the stand-in's deletion comes once the loop is back and finds the window
        // hidden, or still shown when the close was refused (this watcher stays for the next).
        if (event->type() == QEvent::Close && watched == parent())
            LateDeletion::ask(*watched);
        return false;
    }

private:
    explicit DeleteOnNextClose(QWidget &window) : QObject(&window) { window.installEventFilter(this); }
};

LateDeletion::~LateDeletion()
{
    if (!m_target || (s_deferrals && s_deferrals->keep(*m_target)))
        return;
    // A window shown again meanwhile (its opener brought the one that stood back) is the user's again,
    // until it is closed once more.
    if (m_target->isWidgetType() && static_cast<QWidget *>(m_target.data())->isVisible()) {
        DeleteOnNextClose::watch(*static_cast<QWidget *>(m_target.data()));
        return;
    }
    delete m_target.data(); // as its own deferred deletion would have
}

} // namespace

DeletionHold::DeletionHold(QWidget *widget) : m_everything(widget == nullptr)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread())
        return;
    // The outermost owner: a sheet or dialog is a child of the window it belongs to.
    QObject *root = widget;
    while (root != nullptr && root->parent() != nullptr)
        root = root->parent();
    if (!s_deferrals)
        s_deferrals = std::make_unique<Deferrals>();
    if (m_everything)
        s_deferrals->holdEverything();
    else
        s_deferrals->hold(root);
    m_root = root;
    m_held = true;
}

DeletionHold::~DeletionHold()
{
    if (!m_held || !s_deferrals)
        return;
    if (m_everything)
        s_deferrals->letEverythingGo();
    else if (m_root)
        s_deferrals->letGo(m_root);
    s_deferrals->release();
    if (s_deferrals->idle())
        s_deferrals.reset();
}

} // namespace platform
