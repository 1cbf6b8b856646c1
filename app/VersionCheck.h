#pragma once

#include <QObject>
#include <QString>

#include <memory>

class TimeOutSocket;

// The start-up version check until the updater exists: a GET of the version property list with a
// 3,000 ms time-out whose answer is only logged (a newer version) while its messages are suppressed;
// afterwards the time of the check is stored in "Last_Update_Check". The object keeps itself alive
// until its answer has been handled, then goes.
class VersionCheck final : public QObject
{
    Q_OBJECT

public:
    // Starts a check of url against currentVersion; the caller keeps no reference.
    static VersionCheck *Start(const QString &url, const QString &currentVersion);
    ~VersionCheck() override;

    bool SurpressMessages = true;
    // How many checks this process started.
    static int StartedCount();

    // The text of the first <string> after <key>productVersion</key> in a property list; "" when none.
    static QString OfferedVersion(const QByteArray &plist);

signals:
    void finished(int code);

private:
    VersionCheck(const QString &currentVersion);
    void finish(int code, const QByteArray &content);

    QString m_currentVersion;
    std::unique_ptr<TimeOutSocket> m_socket;
    bool m_done = false;
};
