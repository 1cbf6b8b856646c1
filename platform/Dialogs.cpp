#include "Dialogs.h"

#include "MainThread.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <mutex>

namespace platform::Dialogs {

namespace {

std::mutex s_responderMutex;
Responder s_responder; // guarded by s_responderMutex

Responder currentResponder()
{
    const std::lock_guard<std::mutex> lock(s_responderMutex);
    return s_responder;
}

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

} // namespace

void setTestResponder(Responder responder)
{
    const std::lock_guard<std::mutex> lock(s_responderMutex);
    s_responder = std::move(responder);
}

bool hasTestResponder()
{
    const std::lock_guard<std::mutex> lock(s_responderMutex);
    return static_cast<bool>(s_responder);
}

Response ask(const Request &request)
{
    // A worker's dialog is carried to the main thread; the worker waits for the answer without the lock.
    if (!isMainThread()) {
        Response response;
        callOnMainThread([&] { response = ask(request); });
        return response;
    }
    if (const Responder responder = currentResponder())
        return responder(request);
    // A widget made off the main thread would crash Qt: refuse, and say so, rather than show it.
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qWarning("Dialogs: a dialog was asked for off the main thread and not shown: %s",
                 qUtf8Printable(request.message.isEmpty() ? request.title : request.message));
        return {};
    }
    return showReal(request);
}

Button messageBox(const QString &message, const QString &explanation, Icon icon, const QString &actionCaption,
                  const QString &cancelCaption, QWidget *parent)
{
    Request request;
    request.kind = Kind::Message;
    request.message = message;
    request.explanation = explanation;
    request.icon = icon;
    request.actionCaption = actionCaption;
    request.cancelCaption = cancelCaption;
    request.parent = parent;
    return ask(request).button;
}

bool question(const QString &message, const QString &explanation, QWidget *parent, const QString &yesCaption,
              const QString &noCaption)
{
    return messageBox(message, explanation, Icon::Question, yesCaption, noCaption, parent) == Button::Action;
}

FolderItem chooseOpenFile(const QString &filters, const QString &title, const FolderItem &startFolder,
                          QWidget *parent)
{
    Request request;
    request.kind = Kind::OpenFile;
    request.filters = filters;
    request.title = title;
    request.startFolder = startFolder;
    request.parent = parent;
    return ask(request).item;
}

FolderItem chooseSaveFile(const QString &suggestedName, const QString &filters, const QString &title,
                          const FolderItem &startFolder, QWidget *parent)
{
    Request request;
    request.kind = Kind::SaveFile;
    request.suggestedName = suggestedName;
    request.filters = filters;
    request.title = title;
    request.startFolder = startFolder;
    request.parent = parent;
    return ask(request).item;
}

FolderItem chooseFolder(const QString &title, const FolderItem &startFolder, QWidget *parent)
{
    Request request;
    request.kind = Kind::ChooseFolder;
    request.title = title;
    request.startFolder = startFolder;
    request.parent = parent;
    return ask(request).item;
}

} // namespace platform::Dialogs
