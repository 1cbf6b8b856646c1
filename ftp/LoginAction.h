#pragma once

#include "FTPAction.h"

// Takes a freshly opened control connection to the logged-in state: greeting, then (explicit TLS)
// AUTH TLS, PBSZ 0 and PROT P, then USER, PASS, FEAT, OPTS UTF8 ON when the features list UTF8, and
// PWD. The control connection switches to UTF-8 when the server accepts OPTS UTF8 ON; a refused FEAT
// or OPTS leaves the session in Latin-1 and the login goes on. On a connection already logged in it
// first sends REIN. The password is only ever on the wire: LastCommand's LogText masks it.
class LoginAction : public FTPAction
{
public:
    LoginAction(const QString &user, const QString &password, bool secure);

    // The message of a 211 reply to FEAT (its lines joined by CR) names the UTF8 feature.
    static bool OffersUTF8(const QString &features);

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &status, const FTPCommandPtr &lastCommand, const FTPResponse &response,
                     FTPCommandPtr &next, QString &message) override;

private:
    bool fail();

    QString m_user;
    QString m_pass;
    bool m_secure = false;
};
