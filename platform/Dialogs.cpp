/*
 * Carries every dialog request along one path: the helpers fill a Request, ask() moves it to the
 * main thread, gives a chooser its start folder and lets the paint guard defer it, and answer()
 * passes it to the test responder or else to the presenter. The handlers are shared state set from
 * outside; only the test responder has a lock, the others rely on being used on the main thread. A
 * request that cannot be shown now comes back as an empty Response, which callers read like a
 * cancelled dialog.
 */
#include "Dialogs.h"

#include "MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <mutex>
#include <utility>

namespace platform::Dialogs {

namespace {

std::mutex s_responderMutex;
Responder s_responder; // guarded by s_responderMutex
Responder s_presenter; // main thread only: set once when the widget layer starts
std::function<Hold(QWidget *)> s_holder; // the same
std::function<bool(const Request &)> s_paintGuard; // the same
PaintHandler s_askedInPaint; // main thread only
FolderItem s_lastFolder; // the folder the last chooser ended in; main thread only

// Returns a copy, so the responder runs without the lock. It can then open another dialog or
// replace itself; calling it under the non-recursive mutex would deadlock there.
Responder currentResponder()
{
    const std::lock_guard<std::mutex> lock(s_responderMutex);
    return s_responder;
}

QString describe(const Request &request)
{
    return request.message.isEmpty() ? request.title : request.message;
}

Response answer(const Request &request)
{
    // Taken before either route and kept in a local, so it lasts until the responder or presenter
    // has returned. Without a holder it is empty.
    const Hold hold = s_holder ? s_holder(request.parent) : Hold();
    if (const Responder responder = currentResponder())
        return responder(request);
    // A widget made off the main thread would crash Qt: refuse, and say so, rather than show it.
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qWarning("Dialogs: a dialog was asked for off the main thread and not shown: %s", qUtf8Printable(describe(request)));
        return {};
    }
    if (!s_presenter) {
        qWarning("Dialogs: no dialog can be shown without the widget layer: %s", qUtf8Printable(describe(request)));
        return {};
    }
    return s_presenter(request);
}

// A chooser the caller starts nowhere in particular starts where the user last was, else at home: Qt's own
// fallback is the process's working folder, which means nothing to the user.
FolderItem defaultStartFolder()
{
    // The remembered folder is tested at each use, as it may have gone since the last chooser.
    if (!s_lastFolder.isNull() && s_lastFolder.IsFolder())
        return s_lastFolder;
    return FolderItem(QDir::homePath());
}

void rememberFolder(Kind kind, const FolderItem &chosen)
{
    // A cancelled chooser has a nil item and leaves the remembered folder alone.
    if (kind == Kind::Message || chosen.isNull())
        return;
    // A chosen folder is remembered itself; for a file to open or save it is the folder holding
    // it.
    const FolderItem folder = kind == Kind::ChooseFolder ? chosen : chosen.Parent();
    if (!folder.isNull())
        s_lastFolder = folder;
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

void setPaintGuard(std::function<bool(const Request &)> deferredFromPaint)
{
    s_paintGuard = std::move(deferredFromPaint);
}

PaintHandler setAskedInPaintHandler(PaintHandler handler)
{
    // Hands back the previous handler so that a caller can restore it afterwards.
    return std::exchange(s_askedInPaint, std::move(handler));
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

Response ask(const Request &asked)
{
    // A worker's dialog is carried to the main thread; the worker waits for the answer without the lock.
    if (!isMainThread()) {
        Response response;
        // Capturing by reference relies on the call not returning before the lambda has run. On
        // the main thread the nested ask() skips this branch and takes the normal path.
        callOnMainThread([&] { response = ask(asked); });
        return response;
    }
    Request request = asked;
    // Filled in before the paint guard sees the request, so a deferred chooser already carries its
    // folder. A folder given by the caller is kept.
    if (request.kind != Kind::Message && request.startFolder.isNull())
        request.startFolder = defaultStartFolder();
    // Once the guard answers true, the request must not also go to answer(), or it would be asked
    // twice. The installed paint handler comes first; the fatal stop applies only with a test
    // responder and no such handler.
    if (s_paintGuard && s_paintGuard(request)) {
        if (s_askedInPaint)
            s_askedInPaint(request);
        else if (hasTestResponder())
            qFatal("Dialogs: a dialog was asked for during a paint: %s", qUtf8Printable(describe(request)));
        else
            qWarning("Dialogs: a dialog asked for during a paint is shown after it: %s", qUtf8Printable(describe(request)));
        return {};
    }
    const Response response = answer(request);
    // Answers from a test responder are remembered too, so they affect where later choosers start.
    rememberFolder(request.kind, response.item);
    return response;
}

Button messageBox(const QString &message, const QString &explanation, Icon icon, const QString &actionCaption,
                  const QString &cancelCaption, QWidget *parent)
{
    // alternateCaption and escapeIsAction keep their defaults here; a box that needs them has to
    // fill its own Request and call ask().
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
    // Cancel and None both give false, so a question closed another way, or deferred from a paint,
    // counts as No.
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
