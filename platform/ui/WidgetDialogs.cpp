// The widget half of the dialog service: real Qt message boxes and file choosers.
#include "WidgetServices.h"

#include <platform/Dialogs.h>

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <utility>
#include <vector>

namespace platform::Dialogs {

namespace {

// What a waiting dialog owes the window it belongs to. A click on that window makes the desktop activate it,
// which the dialog blocks: keys (Return, Escape) would go nowhere, so the dialog takes the activation back. A
// window not yet placed by the desktop when the dialog was asked for (a box asked as its window opens) stands
// elsewhere once placed: the dialog is centred over it again then.
class OwnerWatch final : public QObject
{
public:
    OwnerWatch(QWidget *window, QWidget *dialog) : m_window(window), m_dialog(dialog)
    {
        if (!m_window)
            return;
        m_unplaced = !m_window->windowHandle() || !m_window->windowHandle()->isExposed();
        m_window->installEventFilter(this);
    }
    ~OwnerWatch() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    Q_DISABLE_COPY_MOVE(OwnerWatch)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || !m_dialog || !m_dialog->isVisible())
            return false;
        if (event->type() == QEvent::WindowActivate) {
            // After the activation is done: the desktop's own handling of the click comes first.
            QMetaObject::invokeMethod(m_dialog, [dialog = m_dialog] {
                if (dialog && dialog->isVisible()) {
                    dialog->raise();
                    dialog->activateWindow();
                }
            }, Qt::QueuedConnection);
        } else if (m_unplaced && (event->type() == QEvent::Move || event->type() == QEvent::Expose)) {
            m_unplaced = !m_window->windowHandle() || !m_window->windowHandle()->isExposed();
            const QRect owner = m_window->frameGeometry();
            const QRect frame = m_dialog->frameGeometry();
            m_dialog->move(m_dialog->pos() + owner.center() - frame.center());
        }
        return false;
    }

private:
    const QPointer<QWidget> m_window;
    const QPointer<QWidget> m_dialog;
    bool m_unplaced = false; // the window had not been shown by the desktop when the dialog was asked for
};

// A dialog that its parent window may take with it while it waits (a window deleted outright): not a stack
// object, which the parent would free, but one watched by a guarded pointer and deleted at the end if it
// still stands. Every box and chooser shows through one; the service's hold keeps the parent meanwhile.
template <class Dialog>
class Guarded
{
public:
    template <class... Arguments>
    explicit Guarded(Arguments &&...arguments) : m_dialog(new Dialog(std::forward<Arguments>(arguments)...))
    {
    }
    ~Guarded() { delete m_dialog.data(); }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    Dialog *operator->() const { return m_dialog.data(); }
    Dialog *get() const { return m_dialog.data(); }
    // Shows the dialog window-modal to its parent (a sheet), else modal to the application; true when it was
    // accepted and still stands.
    bool exec(QWidget *parent)
    {
        m_dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        if (!parent)
            standOverActiveWindow();
        const OwnerWatch owner(parent ? parent->window() : nullptr, m_dialog.data());
        const int result = m_dialog->exec();
        return m_dialog && result == QDialog::Accepted;
    }
    bool stands() const { return !m_dialog.isNull(); }

private:
    // A dialog asked for without a window still belongs to the one the user is in: it opens centred over
    // that window (its transient parent), not at the screen's middle or where the window manager puts it.
    void standOverActiveWindow()
    {
        QWidget *active = QApplication::activeWindow();
        if (!active || active == m_dialog.data())
            return;
        m_dialog->winId(); // the native window, so that it can be told whose it is
        if (QWindow *own = m_dialog->windowHandle(); own && active->windowHandle())
            own->setTransientParent(active->windowHandle());
    }

    QPointer<Dialog> m_dialog;
};

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Note:
        return QMessageBox::Information;
    case Icon::Caution:
        return QMessageBox::Warning;
    case Icon::Stop:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

Button showMessageBox(const Request &request)
{
    Guarded<QMessageBox> box(request.parent);
    box->setIcon(qtIcon(request.icon));
    box->setText(request.message);
    box->setInformativeText(request.explanation);
    if (!request.title.isEmpty())
        box->setWindowTitle(request.title);

    QPushButton *action = box->addButton(request.actionCaption, QMessageBox::AcceptRole);
    QPushButton *cancel = nullptr;
    QPushButton *alternate = nullptr;
    if (!request.alternateCaption.isEmpty())
        alternate = box->addButton(request.alternateCaption, QMessageBox::DestructiveRole);
    if (!request.cancelCaption.isEmpty()) {
        cancel = box->addButton(request.cancelCaption, QMessageBox::RejectRole);
        box->setEscapeButton(cancel);
    } else if (request.escapeIsAction) {
        box->setEscapeButton(action);
    }
    box->setDefaultButton(action);
    // With a parent the box belongs to that window only (a sheet on macOS); without, to the application.
    box.exec(request.parent);
    if (!box.stands())
        return Button::None; // went with its window

    const QAbstractButton *clicked = box->clickedButton();
    if (clicked == nullptr)
        return Button::None;
    if (clicked == action)
        return Button::Action;
    if (cancel != nullptr && clicked == cancel)
        return Button::Cancel;
    if (alternate != nullptr && clicked == alternate)
        return Button::Alternate;
    return Button::None;
}

QString startPath(const Request &request)
{
    const QString folder = request.startFolder.isNull() ? QString() : request.startFolder.NativePath();
    if (request.kind != Kind::SaveFile || request.suggestedName.isEmpty())
        return folder;
    return folder.isEmpty() ? request.suggestedName : folder + QLatin1Char('/') + request.suggestedName;
}

FolderItem itemFor(const QString &path)
{
    return path.isEmpty() ? FolderItem() : FolderItem(path);
}

// The first file the user chose; nothing when cancelled (or the chooser went with its window).
FolderItem chosen(Guarded<QFileDialog> &dialog, QWidget *parent)
{
    if (!dialog.exec(parent) || dialog->selectedFiles().isEmpty())
        return {};
    return itemFor(dialog->selectedFiles().constFirst());
}

// An open-file chooser as a dialog of its own: window-modal to its parent (a sheet), and with the prompt
// as a line above the files (Qt's own dialog: the desktop's native one has no place for it).
FolderItem chooseOpenFile(const Request &request)
{
    Guarded<QFileDialog> dialog(request.parent, request.title, startPath(request), request.filters);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.prompt.isEmpty()) {
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
            // Every item one row down, the prompt in the first row across the whole width.
            struct Placed
            {
                QLayoutItem *item;
                int row, column, rows, columns;
            };
            std::vector<Placed> placed;
            while (grid->count() > 0) {
                Placed p{nullptr, 0, 0, 0, 0};
                grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
                p.item = grid->takeAt(0);
                placed.push_back(p);
            }
            for (const Placed &p : placed)
                grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
            auto *prompt = new QLabel(request.prompt, dialog.get());
            prompt->setObjectName(QStringLiteral("prompt"));
            grid->addWidget(prompt, 0, 0, 1, grid->columnCount());
        }
    }
    return chosen(dialog, request.parent);
}

// As Qt's getSaveFileName: any name, the start path split into folder and suggested name.
FolderItem chooseSaveFile(const Request &request)
{
    Guarded<QFileDialog> dialog(request.parent, request.title, startPath(request), request.filters);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    return chosen(dialog, request.parent);
}

// As Qt's getExistingDirectory: folders only.
FolderItem chooseFolder(const Request &request)
{
    Guarded<QFileDialog> dialog(request.parent, request.title, startPath(request));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return chosen(dialog, request.parent);
}

} // namespace

Response showReal(const Request &request)
{
    Response response;
    switch (request.kind) {
    case Kind::Message:
        response.button = showMessageBox(request);
        break;
    case Kind::OpenFile:
        response.item = chooseOpenFile(request);
        break;
    case Kind::SaveFile:
        response.item = chooseSaveFile(request);
        break;
    case Kind::ChooseFolder:
        response.item = chooseFolder(request);
        break;
    }
    return response;
}

} // namespace platform::Dialogs
