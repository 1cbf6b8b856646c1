#pragma once

// Measures how many whole hours the local clock is ahead of the times the server lists: a one-byte marker
// ".wd<seconds>" goes into the current folder, the folder is listed (hidden entries too), the marker's listed
// time is held against the moment the upload completed, and the marker is deleted. -5000: unknown.

#include <ftp/FTPQueue.h>

#include <QDateTime>

class FTPGMTOffset : public FTPQueue
{
public:
    static constexpr double kUnknown = -5000;

    FTPGMTOffset() { InitializeOnce(); }

    // Queues the marker upload; the caller performs the queue on its connection.
    void GetGMTOffset(const QString &path);
    double TimeOffsetInHours() const { return m_hours; }
    QString FileName() const { return m_fileName; }
    // The marker may still be on the server: its store was sent and no DELE of it succeeded.
    bool MarkerLeft() const { return m_sent && !m_deleted; }

protected:
    void FileComplete(const QString &, const QString &, const QByteArray &, bool, bool, bool, bool) override;
    void ListReceived(const std::shared_ptr<FTPListing> &listing, bool) override;
    void ProtocolError(const FTPResponse &) override;
    void DeleteSuccess(const QString &, bool) override { m_deleted = true; }

private:
    QString m_fileName;
    QString m_path;
    QDateTime m_currentDate;
    double m_hours = kUnknown;
    bool m_sent = false;
    bool m_listed = false; // the store completed; a failure from here on leaves the marker there
    bool m_deleted = false;
};
