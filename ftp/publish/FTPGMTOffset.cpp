/*
 * Finds the clock difference in a chain of callbacks: the upload's completion asks for a listing,
 * and the listing yields the hours and queues the delete. The flags set on the way decide what
 * MarkerLeft answers.
 */
#include "FTPGMTOffset.h"

#include <ftp/FTPListing.h>
#include <ftp/FTPResponse.h>

#include <foundation/RuntimeExceptionPlus.h>

#include <cmath>

void FTPGMTOffset::GetGMTOffset(const QString &path)
{
    m_currentDate = QDateTime::currentDateTime();
    m_fileName = QStringLiteral(".wd%1").arg(m_currentDate.toSecsSinceEpoch());
    m_path = path;
    m_sent = true;
    m_listed = false;
    m_deleted = false;
    UploadData(QByteArrayLiteral(" "), m_fileName, false, false);
}

void FTPGMTOffset::FileComplete(const QString &, const QString &, const QByteArray &, bool, bool, bool, bool)
{
    m_listed = true;
    // Taken again because the upload itself may be slow, and that delay would count as offset.
    m_currentDate = QDateTime::currentDateTime();
    ListFiles(QString(), true);
}

void FTPGMTOffset::ListReceived(const std::shared_ptr<FTPListing> &listing, bool)
{
    if (!listing)
        return;
    for (int i = 0; i < listing->Count(); ++i) {
        const auto entry = listing->Item(i);
        if (!entry || entry->Name() != m_fileName)
            continue;
        if (!entry->LastModified().isValid()) {
            m_hours = kUnknown;
            RuntimeExceptionPlus::DebugLog(QStringLiteral("Server Time Offset Can't be Determined"));
            return;
        }
        const double difference = static_cast<double>(entry->LastModified().secsTo(m_currentDate));
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Server Time Offset %1").arg(difference, 0, 'f', 0));
        // Rounding absorbs seconds of delay: listed 10:00:00 against 12:00:10 here is 7210
        // seconds, about 2.003, so 2.
        m_hours = std::round(difference / 60.0 / 60.0);
        Delete(entry->Path(), false);
        return;
    }
    // Not in its folder's listing: nothing to delete, nor to remember.
    m_sent = false;
}

void FTPGMTOffset::ProtocolError(const FTPResponse &response)
{
    m_hours = kUnknown;
    // A refused store put nothing there.
    if (response.Code() >= 500 && !m_listed)
        m_sent = false;
}
