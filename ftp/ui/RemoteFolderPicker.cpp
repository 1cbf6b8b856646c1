/*
 * Forwards to the one picker window, which is created when none exists, so callers need not know
 * SessionWin.
 */
#include "RemoteFolderPicker.h"

#include "SessionWin.h"

namespace RemoteFolderPicker {

void Open(const QString &host, int port, const QString &user, const QString &password, bool secure,
          MessageReceiver *receiver, const QString &folder)
{
    SessionWin::instance()->Start(host, port, user, password, secure, receiver, folder);
}

} // namespace RemoteFolderPicker
