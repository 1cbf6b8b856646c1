// The widget half of the dialog service: real Qt message boxes and file choosers.
#include "WidgetServices.h"

#include <platform/Dialogs.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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

} // namespace

Response showReal(const Request &request)
{
    Response response;
    switch (request.kind) {
    case Kind::Message:
        response.button = showMessageBox(request);
        break;
    case Kind::OpenFile:
        response.item = itemFor(QFileDialog::getOpenFileName(request.parent, request.title, startPath(request),
                                                             request.filters));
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
