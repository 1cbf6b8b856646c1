#pragma once

#include "FolderItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The one dialog service: every message box, question and file or folder chooser of the application
// goes through these functions. The application shows real Qt dialogs; a test installs a responder
// that answers in advance and sees what was asked. Plain functions of the main thread, so that a
// wrapper can carry a worker's call over to it.
namespace platform::Dialogs {

// The framework's message-dialog icon values.
enum class Icon : int { None = -1, Note = 0, Caution = 1, Stop = 2, Question = 3 };

// The button that closed a message box. None: the box was closed another way (Escape with no
// cancel button, the window closed).
enum class Button { None, Action, Cancel, Alternate };

enum class Kind { Message, OpenFile, SaveFile, ChooseFolder };

// What is asked. A message box shows message (the headline) and explanation, and its buttons: the
// action button always, the cancel and alternate buttons when their caption is not empty.
// A chooser uses title, filters (Qt's form: "Text files (*.txt);;CSV files (*.csv)"), startFolder and,
// for saving, suggestedName. A chooser without a startFolder starts in the folder the last chooser of the run
// ended in, else in the home folder (never the process's working folder).
struct Request
{
    Kind kind = Kind::Message;
    QString message;
    QString explanation;
    Icon icon = Icon::Note;
    QString actionCaption = QStringLiteral("OK");
    QString cancelCaption;     // empty: no cancel button
    QString alternateCaption;  // empty: no alternate button
    bool escapeIsAction = false; // without a cancel button, Escape answers the action button
    QString title;
    QString filters;
    FolderItem startFolder;    // may be nil
    QString suggestedName;
    QString prompt;            // a chooser's line above its files ("Select an image for ...")
    QWidget *parent = nullptr; // window to be modal in; nil: modal to the application
};

// A chooser's answer is item (nil: cancelled); a message box's is button.
struct Response
{
    Button button = Button::None;
    FolderItem item;
};

using Responder = std::function<Response(const Request &)>;

// The seam to the widget layer: the function that shows a real dialog. The widget layer installs it
// when the application object is made; without it a dialog nobody answers is not shown.
void setPresenter(Responder presenter);

// The seam to the widget layer's hold on the windows a dialog's code goes on in: made for each dialog
// before it is shown or answered (by the user or a test's responder) and let go when it returns, so that a
// window closed meanwhile is not deleted under the dialog and the code after it. Installed with the presenter.
using Hold = std::shared_ptr<void>;
void setHolder(std::function<Hold(QWidget *parent)> holder);

// The seam to the widget layer's guard against a box asked for while a paint is being handled: a box's loop
// would run other events under the painter. The guard answers true for such a request, which it has queued
// to be asked again once the loop is back; the caller gets no answer (Button::None, a nil item), as for a
// box closed another way. Installed with the presenter.
void setPaintGuard(std::function<bool(const Request &request)> deferredFromPaint);
// Told of every box asked for during a paint; the test main installs one that fails the running test. Without
// one, such a box under a test's responder stops the program. Answers the handler it replaces.
using PaintHandler = std::function<void(const Request &request)>;
PaintHandler setAskedInPaintHandler(PaintHandler handler);

// Installs a responder that answers every dialog in place of the user; an empty function restores
// the real dialogs. For tests.
void setTestResponder(Responder responder);
bool hasTestResponder();

// The general entry point; the helpers below fill a Request and call it.
Response ask(const Request &request);

// A message box; with cancelCaption empty it has the action button only.
Button messageBox(const QString &message, const QString &explanation = {}, Icon icon = Icon::Note,
                  const QString &actionCaption = QStringLiteral("OK"), const QString &cancelCaption = {},
                  QWidget *parent = nullptr);
// A yes/no question: true for Yes.
bool question(const QString &message, const QString &explanation = {}, QWidget *parent = nullptr,
              const QString &yesCaption = QStringLiteral("Yes"), const QString &noCaption = QStringLiteral("No"));
// File and folder choosers; a nil result means the user cancelled.
// With a parent a chooser is a sheet of that window: modal to it alone.
FolderItem chooseOpenFile(const QString &filters = {}, const QString &title = {},
                          const FolderItem &startFolder = {}, QWidget *parent = nullptr, const QString &prompt = {});
FolderItem chooseSaveFile(const QString &suggestedName, const QString &filters = {}, const QString &title = {},
                          const FolderItem &startFolder = {}, QWidget *parent = nullptr);
FolderItem chooseFolder(const QString &title = {}, const FolderItem &startFolder = {}, QWidget *parent = nullptr);

} // namespace platform::Dialogs
