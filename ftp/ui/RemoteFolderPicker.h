#pragma once

#include <QString>

class MessageReceiver;

// The one way other windows open the remote-folder picker (the publishing window's "Browse..."): the
// picker window logs in with the account's details and, when the user presses Select on a folder, sends
// ReceiveMessage("Directory_Path", <the folder's absolute remote path>) to the receiver and closes. A
// receiver that is also a QObject is forgotten when it is destroyed; nothing else is sent to it.
namespace RemoteFolderPicker {

// folder: where the picker opens (the publishing window's field); empty, or a folder that cannot be listed:
// the login's folder.
void Open(const QString &host, int port, const QString &user, const QString &password, bool secure,
          MessageReceiver *receiver, const QString &folder = {});

} // namespace RemoteFolderPicker
