#pragma once

#include <QApplication>

#include <signal.h>

class QSessionManager;

namespace platform {

// The application object. It keeps the cooperative lock for the main thread: held while the main thread
// runs the system's code (from construction, and while any event is dispatched, at any nesting depth),
// given up while the event loop waits for something to happen and for the whole of exec() between events.
// It also keeps exceptions from crossing the event loop: notify() catches whatever an event handler throws
// and hands it to the crash-report seam (reportUnhandledException).
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs the event loop with the lock given up between events, so that workers run while the main
    // thread has nothing to do. Use this in place of QApplication::exec().
    static int exec();

    // True while a paint event is being handled on the main thread (at any depth), where no box may open.
    static bool isPainting();

protected:
    // A quit that no File > Quit agreed to (the session manager's end, the one Qt sends once the last
    // window closed, a step that must end the application) goes through Window::quitApplication: every
    // window is asked first, as for File > Quit. After the session manager's end was agreed to, or once
    // a SIGTERM came, it asks nobody (Window::quitWithoutAsking).
    bool event(QEvent *event) override;

private:
    void releaseWhileBlocked();
    void retakeAfterBlocked();
    // SIGTERM (a logout, a shutdown) quits without asking: its handler only writes a byte to a socket
    // pair, which the event loop reads.
    void catchTermination();
    void terminationArrived();
    // The session manager asks before it ends the session: the windows' quit questions, when it lets
    // the application ask; a refusal cancels the session's end.
    void commitSession(QSessionManager &manager);

    int m_depthWhileBlocked = 0; // levels given up at aboutToBlock, taken back at the next wake-up
    int m_terminationFds[2] = {-1, -1}; // the signal handler writes to [0], the loop reads [1]
    struct sigaction m_formerTermination {}; // restored at destruction
};

} // namespace platform
