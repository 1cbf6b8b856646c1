#include "LoginAction.h"

#include "FTPStatus.h"

LoginAction::LoginAction(const QString &user, const QString &password, bool secure)
{
    InitializeOnce();
    m_user = user;
    m_pass = password;
    m_secure = secure;
}

void LoginAction::Initialize()
{
    SetName(QStringLiteral("LOGIN"));
    SetTask(QStringLiteral("Logging In..."));
}

FTPCommandPtr LoginAction::SendCommand(FTPStatus &status, QString &message)
{
    if (!status.LoggedIn())
        return nullptr; // the greeting comes first
    status.SetLoggedIn(false);
    message = QStringLiteral("Initializing session");
    return std::make_shared<FTPCommand>(QStringLiteral("REIN"), false);
}

bool LoginAction::fail()
{
    SetFailed(true);
    return false;
}

bool LoginAction::GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response,
                              FTPCommandPtr &next, QString &message)
{
    const int code = response.Code();
    const QString state = State();
    auto user = [&] {
        SetState(QStringLiteral("USER"));
        next = std::make_shared<FTPCommand>(QStringLiteral("USER"), m_user);
        message = QStringLiteral("Sending Username");
        return true;
    };
    if (state.isEmpty()) {
        // A refusing greeting (421 "too many users", 5xx) ends the login; nothing is sent.
        if (code >= 400)
            return fail();
        if (!m_secure)
            return user();
        SetState(QStringLiteral("AUTH"));
        next = std::make_shared<FTPCommand>(QStringLiteral("AUTH"), QStringLiteral("TLS"));
        message = QStringLiteral("Securing Connection");
        return true;
    }
    if (state == QStringLiteral("AUTH")) {
        if (code != 234)
            return fail();
        SetState(QStringLiteral("PBSZ"));
        next = std::make_shared<FTPCommand>(QStringLiteral("PBSZ"), 0);
        message = QStringLiteral("Securing Connection");
        return true;
    }
    if (state == QStringLiteral("PBSZ")) {
        if (code != 200)
            return fail();
        // Data connections are protected too; a server that refuses that fails the login.
        SetState(QStringLiteral("PROT"));
        next = std::make_shared<FTPCommand>(QStringLiteral("PROT"), QStringLiteral("P"));
        message = QStringLiteral("Securing Connection");
        return true;
    }
    if (state == QStringLiteral("PROT"))
        return code == 200 ? user() : fail();
    if (state == QStringLiteral("USER")) {
        if (code == 230) {
            // Logged in without a password: the directory is asked all the same, so that changes of
            // directory (and the way back) start from a known place.
            SetState(QStringLiteral("PWD"));
            next = std::make_shared<FTPCommand>(QStringLiteral("PWD"), false);
            message = QStringLiteral("Getting Directory");
            return true;
        }
        if (code != 331)
            return fail();
        SetState(QStringLiteral("PASS"));
        next = std::make_shared<FTPCommand>(QStringLiteral("PASS"), m_pass);
        message = QStringLiteral("Sending Password");
        return true;
    }
    if (state == QStringLiteral("PASS")) {
        if (code != 230)
            return fail();
        SetState(QStringLiteral("PWD"));
        next = std::make_shared<FTPCommand>(QStringLiteral("PWD"), false);
        message = QStringLiteral("Getting Directory");
        return true;
    }
    if (state == QStringLiteral("PWD")) {
        if (code == 421)
            return fail();
        status.SetLoggedIn(true);
        return false;
    }
    return false;
}
