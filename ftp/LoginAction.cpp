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

bool LoginAction::OffersUTF8(const QString &features)
{
    // One feature per line between the first and the last line of the 211 reply (their own texts,
    // "Features:" and "End"): "UTF8" (RFC 2640).
    const QList<QStringView> lines = QStringView(features).split(u'\r');
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QStringView feature = lines[i].trimmed();
        if (feature.compare(u"UTF8", Qt::CaseInsensitive) == 0
            || feature.startsWith(u"UTF8 ", Qt::CaseInsensitive))
            return true;
    }
    return false;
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
    auto features = [&] {
        SetState(QStringLiteral("FEAT"));
        next = std::make_shared<FTPCommand>(QStringLiteral("FEAT"), false);
        message = QStringLiteral("Getting Features");
        return true;
    };
    auto directory = [&] {
        SetState(QStringLiteral("PWD"));
        next = std::make_shared<FTPCommand>(QStringLiteral("PWD"), false);
        message = QStringLiteral("Getting Directory");
        return true;
    };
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
        // Logged in without a password: the features and the directory are asked all the same, so
        // that changes of directory (and the way back) start from a known place.
        if (code == 230)
            return features();
        if (code != 331)
            return fail();
        SetState(QStringLiteral("PASS"));
        next = std::make_shared<FTPCommand>(QStringLiteral("PASS"), m_pass);
        message = QStringLiteral("Sending Password");
        return true;
    }
    if (state == QStringLiteral("PASS"))
        return code == 230 ? features() : fail();
    if (state == QStringLiteral("FEAT")) {
        // A server that offers UTF-8 is asked for it, so names beyond Latin-1 can be sent as they are.
        if (code == 211 && OffersUTF8(response.Message())) {
            SetState(QStringLiteral("OPTS"));
            next = std::make_shared<FTPCommand>(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"));
            message = QStringLiteral("Getting Features");
            return true;
        }
        return directory();
    }
    if (state == QStringLiteral("OPTS"))
        return directory(); // refused: the session stays in Latin-1
    if (state == QStringLiteral("PWD")) {
        if (code == 421)
            return fail();
        status.SetLoggedIn(true);
        return false;
    }
    return false;
}
