/*
 * Fetches a version property list over HTTP, compares the version offered there with the running
 * one and reports the outcome as a code. Start creates the object and wires the page, error and
 * time-out signals of its socket to finish, which is the single exit. There the answer is parsed
 * by OfferedVersion, the time of the check is stored, finished is emitted and the object deletes
 * itself. A caller that wants the code must connect to finished before returning to the event
 * loop.
 */
#include "VersionCheck.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/TimeOutSocket.h>
#include <platform/Date.h>

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace {
constexpr int kTimeOutMs = 3000;
constexpr int kCodeNoAnswer = 2;  // network error, time-out or an answer without a version
constexpr int kCodeUpToDate = 4;
constexpr int kCodeNewer = 5;
int s_started = 0;
} // namespace

int VersionCheck::StartedCount()
{
    return s_started;
}

VersionCheck *VersionCheck::Start(const QString &url, const QString &currentVersion)
{
    ++s_started;
    auto *check = new VersionCheck(currentVersion); // deletes itself once the answer is handled
    if (url.isEmpty() || currentVersion.isEmpty()) {
        // Queued, so that finished comes after Start has returned and the caller can still connect
        // to it. Code 1 skips the parsing in finish, but the time of the check is stored all the
        // same.
        QMetaObject::invokeMethod(check, [check] { check->finish(1, {}); }, Qt::QueuedConnection);
        return check;
    }
    connect(check->m_socket.get(), &HTTPSocketZorp::pageReceived, check,
            [check](const QString &, int status, const platform::InternetHeaders &, const QByteArray &content) {
                // Code 0 is only a request to finish to read the content; it is replaced there and
                // never reaches finished.
                check->finish(status == 200 ? 0 : kCodeNoAnswer, content);
            });
    connect(check->m_socket.get(), &HTTPSocketZorp::errorOccurred, check, [check](int) { check->finish(kCodeNoAnswer, {}); });
    connect(check->m_socket.get(), &TimeOutSocket::timedOut, check, [check] { check->finish(kCodeNoAnswer, {}); });
    check->m_socket->Get(url, kTimeOutMs);
    return check;
}

// Owned by the application object as well, so a check still waiting at quit goes with it.
VersionCheck::VersionCheck(const QString &currentVersion)
    : QObject(QCoreApplication::instance()), m_currentVersion(currentVersion.toLower()), m_socket(std::make_unique<TimeOutSocket>())
{
}

// Defined here because the header only forward-declares TimeOutSocket, and the unique_ptr needs
// the complete type to delete it.
VersionCheck::~VersionCheck() = default;

QString VersionCheck::OfferedVersion(const QByteArray &plist)
{
    QXmlStreamReader reader(plist);
    bool next = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const bool key = reader.name() == QLatin1String("key");
        const bool string = reader.name() == QLatin1String("string");
        if (!key && !string) {
            next = false;
            // Another element between the key and its string breaks the pair.
            continue;
        }
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        if (next && string)
            return text.trimmed();
        next = key && text == QLatin1String("productVersion");
    }
    return {};
}

void VersionCheck::finish(int code, const QByteArray &content)
{
    // deleteLater leaves the object alive until the event loop runs again, so a second socket
    // signal could still arrive; only the first outcome counts.
    if (m_done)
        return;
    m_done = true;
    if (code == 0) {
        const QString offered = VersionCheck::OfferedVersion(content);
        if (offered.isEmpty())
            code = kCodeNoAnswer;
        else if (offered.toLower() == m_currentVersion || m_currentVersion.endsWith(QLatin1Char(' ') + offered.toLower()))
            code = kCodeUpToDate;
        else {
            code = kCodeNewer;
            RuntimeExceptionPlus::DebugLog(QStringLiteral("Version check: the update server offers %1 (this is %2)")
                                               .arg(offered, m_currentVersion));
        }
    }
    Preferences::setDoubleValue(QString::fromLatin1(PreferenceKeys::kLastUpdateCheck), platform::Date::now().TotalSeconds());
    emit finished(code);
    // Not a plain delete: this may run inside a signal of the socket that the object owns.
    deleteLater();
}
