#pragma once

#include "Dialogs.h"

#include <QList>

#include <deque>
#include <mutex>

namespace platform {

// A test's stand-in for the user: while it lives, every dialog is answered from its queue of
// responses and recorded. With the queue empty a message box answers its action button and a
// chooser is cancelled. One at a time: the real dialogs come back when it goes.
class ScriptedDialogs final
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void answer(Dialogs::Button button);
    void answer(const FolderItem &item);
    void answer(const Dialogs::Response &response);

    QList<Dialogs::Request> requests() const;
    int count() const;
    Dialogs::Request last() const; // the latest request; a default Request when none came

private:
    Dialogs::Response respond(const Dialogs::Request &request);

    mutable std::mutex m_mutex; // a worker's dialog may be answered here
    std::deque<Dialogs::Response> m_answers;
    QList<Dialogs::Request> m_requests;
};

} // namespace platform
