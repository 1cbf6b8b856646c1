#include "Dialogs.h"

#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace platform::Dialogs {

namespace {

std::mutex s_responderMutex;
Responder s_responder; // guarded by s_responderMutex
Responder s_presenter; // main thread only: set once when the widget layer starts
std::function<Hold(QWidget *)> s_holder; // the same

Responder currentResponder()
{
    const std::lock_guard<std::mutex> lock(s_responderMutex);
    return s_responder;
}

} // namespace

void setPresenter(Responder presenter)
{
    s_presenter = std::move(presenter);
}

void setHolder(std::function<Hold(QWidget *)> holder)
{
    s_holder = std::move(holder);
}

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
    const Hold hold = s_holder ? s_holder(request.parent) : Hold();
    if (const Responder responder = currentResponder())
        return responder(request);
    // A widget made off the main thread would crash Qt: refuse, and say so, rather than show it.
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qWarning("Dialogs: a dialog was asked for off the main thread and not shown: %s",
                 qUtf8Printable(request.message.isEmpty() ? request.title : request.message));
        return {};
    }
    if (!s_presenter) {
        qWarning("Dialogs: no dialog can be shown without the widget layer: %s",
                 qUtf8Printable(request.message.isEmpty() ? request.title : request.message));
        return {};
    }
    return s_presenter(request);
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
                          QWidget *parent, const QString &prompt)
{
    Request request;
    request.kind = Kind::OpenFile;
    request.prompt = prompt;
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
