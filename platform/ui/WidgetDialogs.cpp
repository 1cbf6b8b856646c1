// The widget half of the dialog service: real Qt message boxes and file choosers.
#include "WidgetServices.h"

#include <platform/Dialogs.h>

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace platform::Dialogs {

namespace {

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
    QMessageBox box(request.parent);
    box.setIcon(qtIcon(request.icon));
    box.setText(request.message);
    box.setInformativeText(request.explanation);
    if (!request.title.isEmpty())
        box.setWindowTitle(request.title);
    // With a parent the box belongs to that window only (a sheet on macOS); without, to the application.
    box.setWindowModality(request.parent ? Qt::WindowModal : Qt::ApplicationModal);

    QPushButton *action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
    QPushButton *cancel = nullptr;
    QPushButton *alternate = nullptr;
    if (!request.alternateCaption.isEmpty())
        alternate = box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
    if (!request.cancelCaption.isEmpty()) {
        cancel = box.addButton(request.cancelCaption, QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
    } else if (request.escapeIsAction) {
        box.setEscapeButton(action);
    }
    box.setDefaultButton(action);
    box.exec();

    const QAbstractButton *clicked = box.clickedButton();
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

// An open-file chooser as a dialog of its own: window-modal to its parent (a sheet), and with the prompt
// as a line above the files (Qt's own dialog: the desktop's native one has no place for it).
FolderItem chooseOpenFile(const Request &request)
{
    QFileDialog dialog(request.parent, request.title, startPath(request), request.filters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(request.parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (!request.prompt.isEmpty()) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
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
            auto *prompt = new QLabel(request.prompt, &dialog);
            prompt->setObjectName(QStringLiteral("prompt"));
            grid->addWidget(prompt, 0, 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return itemFor(dialog.selectedFiles().constFirst());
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
        response.item = itemFor(QFileDialog::getSaveFileName(request.parent, request.title, startPath(request),
                                                             request.filters));
        break;
    case Kind::ChooseFolder:
        response.item = itemFor(QFileDialog::getExistingDirectory(request.parent, request.title, startPath(request)));
        break;
    }
    return response;
}

} // namespace platform::Dialogs
