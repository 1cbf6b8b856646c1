#include "OnOpenVersionCheck.h"

#include "WNDCheckNew.h"

#include <foundation/AppIdentity.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/Date.h>
#include <platform/Dialogs.h>
#include <support/updater/UpdateInstaller.h>
#include <support/updater/UpdaterTexts.h>

#include <QCoreApplication>

bool OnOpenVersionCheck::DoForceUpdateOnCheck = false;

namespace {
int s_started = 0;
}

int OnOpenVersionCheck::StartedCount()
{
    return s_started;
}

OnOpenVersionCheck::OnOpenVersionCheck(QObject *parent) : MacPADVersionCheckSocket(parent) {}

OnOpenVersionCheck *OnOpenVersionCheck::Start(const QString &url, const QString &currentVersion, bool forced)
{
    // Owned by the application object too, so a check still waiting at quit goes with it.
    ++s_started;
    auto *check = new OnOpenVersionCheck(QCoreApplication::instance());
    check->SurpressMessages = !forced;
    check->AlwaysCheckForNewVersion = forced;
    check->CheckVersion(url, currentVersion);
    return check;
}

QString OnOpenVersionCheck::ChooseDownload(const QStringList &urls)
{
    for (const char *suffix : {"zip", "dmg"})
        for (const QString &url : urls)
            if (UpdateInstaller::DownloadSuffix(url).compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0)
                return url;
    return {};
}

void OnOpenVersionCheck::Finished(int code)
{
    MacPADVersionCheckSocket::Finished(code);
    const QString le = QStringLiteral("\n\n");
    if (code == 5) {
        const bool skipped = Preferences::BooleanValue(QString::fromLatin1(PreferenceKeys::kSkipVersionPrefix) + NewVersion(), false);
        if (!skipped || AlwaysCheckForNewVersion) {
            UpdateOffer offer;
            offer.version = NewVersion();
            offer.releaseNotes = ReleaseNotes();
            offer.productPage = ProductPageURL();
            offer.downloadURL = ChooseDownload(pDownloadURLs);
            offer.sha256 = DownloadSHA256();
            offer.signature = DownloadSignature();
            offer.size = DownloadSize();
            WNDCheckNew::instance()->NewVersion(offer, DoForceUpdateOnCheck);
        }
    } else if (code == 0 && !SurpressMessages) {
        QString text = CheckVersionStrings::kUsingLatestVersion();
        const qsizetype at = text.indexOf(QLatin1String("^0"));
        if (at >= 0)
            text.replace(at, 2, QString::fromLatin1(AppIdentity::kProductName) + QLatin1Char(' ') + AppIdentity::LongVersion());
        platform::Dialogs::messageBox(CheckVersionStrings::kYourUpTodate(), text);
    } else if (code != 0 && !SurpressMessages) {
        platform::Dialogs::messageBox(CheckVersionStrings::kErrorCheckingForUpdate(),
                                      CheckVersionStrings::kErrorCheckingForUpdateMsg(), platform::Dialogs::Icon::Caution);
    }
    Preferences::setDoubleValue(QString::fromLatin1(PreferenceKeys::kLastUpdateCheck), platform::Date::now().TotalSeconds());
    deleteLater();
}
