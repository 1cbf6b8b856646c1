#pragma once

#include "FTPCommand.h"

#include <QByteArray>
#include <QString>

// A command that moves data over a data connection (RETR, STOR, APPE, LIST): the control connection
// recognises it by this class and arranges the data connection before it writes it. Either a local file
// (read by an upload, written by a download) or bytes in memory (the source of an upload; a download
// without a file keeps what arrives).
class FTPTransfer : public FTPCommand
{
public:
    FTPTransfer(const QString &verb, const QString &parameter, bool isText, bool upload)
        : FTPCommand(verb, parameter), m_text(isText), m_upload(upload)
    {
    }

    bool IsText() const { return m_text; }
    void SetIsText(bool text) { m_text = text; }
    bool Upload() const { return m_upload; }
    // Binary (TYPE I) on the wire even for text, whose line ends are then converted here: a download
    // moves the file's own bytes, so the size the server announced can be checked exactly.
    bool BinaryOnWire() const { return m_binaryOnWire; }
    void SetBinaryOnWire(bool binary) { m_binaryOnWire = binary; }
    // The representation type the transfer needs: "A" or "I".
    QString WireType() const { return m_text && !m_binaryOnWire ? QStringLiteral("A") : QStringLiteral("I"); }
    // The bytes that crossed the data connection so far (before any conversion of line ends).
    qint64 Moved() const { return m_moved; }
    void SetMoved(qint64 bytes) { m_moved = bytes; }
    // The byte position to start from (REST or APPE); 64-bit, so resumes past 4 GiB work.
    qint64 Offset() const { return m_offset; }
    void SetOffset(qint64 offset) { m_offset = offset; }
    // The local file of the transfer; empty when the data is held in memory.
    QString File() const { return m_file; }
    void SetFile(const QString &path) { m_file = path; }
    bool UsingFile() const { return !m_file.isEmpty(); }
    // The transfer's open file (kept open by the action, not owned here): a download writes and an upload
    // reads through a copy of the descriptor instead of opening File() by its path. -1: none.
    int Descriptor() const { return m_descriptor; }
    void SetDescriptor(int fd) { m_descriptor = fd; }
    // The source of an upload from memory.
    QByteArray Data() const { return m_data; }
    void SetData(const QByteArray &data) { m_data = data; }
    // The size the server reported (SIZE) for the remote file; -1 when it gave none.
    qint64 RemoteSize() const { return m_remoteSize; }
    void SetRemoteSize(qint64 size) { m_remoteSize = size; }

private:
    bool m_text = false;
    bool m_upload = false;
    bool m_binaryOnWire = false;
    qint64 m_moved = 0;
    qint64 m_offset = 0;
    QString m_file;
    int m_descriptor = -1;
    QByteArray m_data;
    qint64 m_remoteSize = -1;
};
