#pragma once

// The windows the publishing window opens that live elsewhere in the application. The application fills
// the entries it has; an empty entry leaves its button disabled. Tests fill them with fakes.

#include <foundation/MessageReceiver.h>

#include <QString>

#include <functional>
#include <memory>

struct PublishOpeners
{
    // What "Browse..." hands the remote-folder picker: the server as Upload dials it (prefix and path
    // dropped, "host:port" split, see PublishRules::ParseServer), and the login as typed.
    struct RemoteFolderRequest
    {
        QString host;
        int port = 21;
        QString user;
        QString password;
        bool secure = false;
        // The folder in the publishing window's field: the picker opens there (empty: the login's folder).
        QString folder;
    };

    // Opens the remote-folder picker (SessionWin::Start in ftp/ui/) with the request. The picker answers
    // the receiver once, with ReceiveMessage("Directory_Path", the chosen folder's full remote path as a
    // text), and nothing else. The receiver may be kept for as long as the picker likes: it outlives the
    // publishing window and drops an answer that comes after the window closed. The application fills this
    // where it fills the other openers (app/App.cpp); until then "Browse..." is disabled.
    std::function<void(const RemoteFolderRequest &request, std::shared_ptr<MessageReceiver> receiver)> browseRemoteFolder;

    // The application's one registry.
    static PublishOpeners &instance();
};
