#pragma once

#include <support/crash/GlobalMethods.h>
#include <support/crash/wndCrashReporter.h>

#include <foundation/Preferences.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

// A crash server on 127.0.0.1 whose answer a test sets, the settings pointing at it, a dialog responder
// that answers No (or what `answer` says) and records each dialog, and the mail links that were opened.
class CrashFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        Preferences::TestSetup();
        // The reply is read at each request, so a test can change it at any time before it
        // submits.
        server = std::make_unique<testsupport::LocalHttpServer>([this](const testsupport::HttpRequest &) { return reply; });
        Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kServerKey),
                                    QStringLiteral("http://127.0.0.1:") + QString::number(server->port()));
        Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kSupportEmailKey),
                                    QStringLiteral("support@example.com"));
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &r) {
            asked.append(r);
            platform::Dialogs::Response response;
            response.button = answerYes ? platform::Dialogs::Button::Action : platform::Dialogs::Button::Cancel;
            // A dialog without a cancel caption can only be confirmed, so answerYes has no say
            // there.
            if (r.cancelCaption.isEmpty())
                response.button = platform::Dialogs::Button::Action;
            return response;
        });
        platform::Desktop::setOpenURLHandler([this](const QString &url) {
            opened.append(url);
            return true;
        });
        reply = testsupport::HttpResponse::ok("success");
    }
    void TearDown() override
    {
        GlobalMethods::setShownHook({});
        platform::Dialogs::setTestResponder({});
        platform::Desktop::setOpenURLHandler({});
        Preferences::Reset();
    }

    // The form in the body of the n-th request.
    QUrlQuery query(int n) const
    {
        return QUrlQuery(QString::fromLatin1(server->requests().at(n).body));
    }
    // A missing key and an empty value both give an empty string here; use hasQueryItem to tell
    // them apart.
    QString decoded(int n, const char *key) const { return query(n).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); }

    // Declared first, so it is constructed before the server and destroyed after it.
    TempHome home;
    std::unique_ptr<testsupport::LocalHttpServer> server;
    testsupport::HttpResponse reply;
    QList<platform::Dialogs::Request> asked;
    QStringList opened;
    bool answerYes = false;
};
