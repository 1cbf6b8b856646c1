/*
 * Lists a remote directory with one or two commands, using the state string to tell which command
 * a reply belongs to. SendCommand goes straight to LIST when the path is empty or already current;
 * otherwise it sends CWD, and GotResponse chains the LIST after a 250. GotResponse returns true
 * together with a command in `next`, and false when there is nothing more to send, with either the
 * result or the failure set by then.
 */
#include "ListAction.h"

#include "FTPListing.h"
#include "FTPModule.h"
#include "FTPStatus.h"
#include "FTPTransfer.h"

#include <foundation/PreferenceKeys.h>

ListAction::ListAction(const QString &path, bool allFiles)
{
    // Can run before the members are stored, because Initialize reads none of them.
    InitializeOnce();
    m_path = path;
    m_all = allFiles;
    m_name = FTPModule::NameFromPath(path);
}

void ListAction::Initialize()
{
    SetTask(QStringLiteral("Listing..."));
    SetName(QStringLiteral("LIST"));
}

QString ListAction::progress() const
{
    return m_name.isEmpty() ? QStringLiteral("Transferring List") : QStringLiteral("Transferring ") + FTPModule::Quote(m_name);
}

FTPCommandPtr ListAction::list()
{
    SetState(QStringLiteral("LIST"));
    return std::make_shared<FTPTransfer>(QStringLiteral("LIST"), m_all ? QStringLiteral("-a") : QString(), true, false);
}

FTPCommandPtr ListAction::SendCommand(FTPStatus &status, QString &message)
{
    message = progress();
    if (m_path.isEmpty() || m_path.compare(status.CurrentDirectory(), Qt::CaseInsensitive) == 0)
        return list();
    SetState(QStringLiteral("CWD"));
    message = QStringLiteral("Changing Directories");
    return std::make_shared<FTPCommand>(QStringLiteral("CWD"), m_path);
}

bool ListAction::GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &next,
                             QString &message)
{
    FTPModule::Log(QStringLiteral("ListAction.GotResponse: State: ") + State()
                   + QStringLiteral(" commandResponse.Code: ") + QString::number(response.Code()));
    if (State() == QStringLiteral("CWD")) {
        if (response.Code() != 250) {
            FTPModule::Log(QStringLiteral("Failed to CWD in ListAction.GotResponse. NewProgress: ") + message);
            // No LIST follows a refused CWD: it would show the directory the session is still in,
            // not the one asked for.
            SetFailed(true);
            return false;
        }
        message = progress();
        next = list();
        return true;
    }
    if (State() == QStringLiteral("LIST")) {
        if (response.Code() != 226) {
            FTPModule::Log(QStringLiteral("Failed to LIST in ListAction.GotResponse"));
            SetFailed(true);
            return false;
        }
        const qsizetype cap = FTPModule::MaxListingEntries();
        // Tied to the directory the session reports rather than to m_path, which may be empty.
        auto listing = std::make_shared<FTPListing>(status.CurrentDirectory(), response.Data(), cap);
        if (listing->Overflow()) {
            // The server's 226 was a success, so the refusal is a reply made here, with code 0 and
            // a text that names the limit and its setting.
            Fail(FTPResponse(0, QStringLiteral("the listing of %1 holds more than %2 entries, the most taken (setting %3)")
                                    .arg(FTPModule::Quote(status.CurrentDirectory()))
                                    .arg(cap)
                                    .arg(QString::fromLatin1(PreferenceKeys::kFTPMaxListingEntries)),
                             false));
            return false;
        }
        SetResult(QVariant::fromValue(std::move(listing)));
        return false;
    }
    return false;
}
