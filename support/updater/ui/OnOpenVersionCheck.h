#pragma once

#include <support/updater/MacPADVersionCheckSocket.h>

// A version check that acts on its outcome: a newer version opens the new-version dialog (unless the
// user skipped it and the check is not forced), no newer one or a failure is told unless messages are
// suppressed, and every outcome stores "Last_Update_Check". Deletes itself once it has acted.
class OnOpenVersionCheck final : public MacPADVersionCheckSocket
{
    Q_OBJECT

public:
    // The silent start-up check (messages suppressed) or the forced one of Help > Check For Update.
    static OnOpenVersionCheck *Start(const QString &url, const QString &currentVersion, bool forced);
    // How many checks this process started.
    static int StartedCount();

    bool SurpressMessages = false;
    bool AlwaysCheckForNewVersion = false;
    // Passed to the dialog as its force flag (only Install Update is offered).
    static bool DoForceUpdateOnCheck;

    // The download among the list's: the first whose URL path ends ".zip" (any case), else ".dmg", else "".
    static QString ChooseDownload(const QStringList &urls);

protected:
    void Finished(int code) override;

private:
    explicit OnOpenVersionCheck(QObject *parent);
};
