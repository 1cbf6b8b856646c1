#pragma once

#include <platform/SSLSocket.h>

#include <QByteArray>
#include <QFile>
#include <QTimer>

#include <memory>

class FTPSocket;
class FTPTransfer;

// The data connection of one transfer. An upload sends its source (a file or bytes) in blocks, one in
// flight at a time; a download reads what arrives in pieces of at most kReadChunk and writes each to its
// file (or keeps it, for a download into memory; converted text is gathered into blocks first). Text mode
// converts line ends: CR LF on the wire, LF on disk,
// a CR at the end of a block held back until the next one shows whether LF follows. In a secure session
// the connection is TLS, resuming the control connection's session. It tells its control connection of
// progress, of the end of the data, and of a failure: a reset, a failed write (full disk), an unreadable
// source, a connection that never came, a download into memory that outgrows its limit. An orderly
// close by the server is the end of a download.
class TransferSocket : public platform::SSLSocket
{
public:
    // memoryLimit: the most bytes a download into memory (a listing too) may bring; more ends it.
    TransferSocket(FTPSocket *owner, std::shared_ptr<FTPTransfer> transfer, qint64 bufferSize, bool protect,
                   qint64 memoryLimit);
    ~TransferSocket() override;

    // Ends the connection at once; received data still buffered is written to the file first. An upload is
    // reset, so a server still reading it stops at once and never takes the cut file for a whole one.
    void Stop();
    // Ends the connection with a reset, so the server cannot take a short upload for a whole one.
    void Fail();
    qint64 Received() const { return m_progress; }
    // The server's 226 to an upload: every byte written is its own now, and is counted.
    void Confirmed();

protected:
    void Event_Connected() override;
    void Event_Encrypted() override;
    void Event_DataAvailable() override;
    void Event_Error(int code) override;
    bool Event_SendProgress(qint64 bytesSent, qint64 bytesLeft) override;
    void Event_SendComplete(bool userAborted) override;

private:
    // A download's reads: at most this much is held in the socket, and taken in one piece.
    static constexpr qint64 kReadChunk = 256 * 1024;
    // How far a download may run past the size announced for it (SIZE or the listing) before it is cut:
    // the file may have grown since it was listed, and the check after the transfer names the difference.
    static constexpr qint64 kSizeMargin = 64 * 1024;

    void begin();
    void sendNext();
    void drain();
    void process(QByteArrayView bytes);
    bool writeOut(QByteArrayView bytes);
    bool commit();
    void finishDownload();
    void failed(int code, const QString &reason);
    void refuse(const QString &reason);
    void closeFile();
    // An upload's progress: the bytes that left the machine (written, less those the peer has not yet
    // acknowledged), never those merely queued in the kernel.
    void countSent();

    FTPSocket *m_owner;
    std::shared_ptr<FTPTransfer> m_transfer;
    qint64 m_bufferSize;
    qint64 m_memoryLimit;
    bool m_protect;
    qint64 m_progress = 0;
    qint64 m_written = 0;      // an upload's bytes handed to the kernel
    QTimer m_sentPoll;         // an upload's progress while the kernel drains its queue
    QByteArray m_buffer;       // converted text not yet written; a download into memory
    QByteArray m_chunk;        // a download's read buffer, kReadChunk bytes
    int m_fd = -1;             // the download's file, opened without following a link
    QFile m_source;            // the upload's file
    qint64 m_memoryPos = 0;    // next byte of an upload from memory
    bool m_heldCR = false;     // text download: the last block ended with CR, not yet written
    bool m_trailer = false;    // text upload: the last block sent ended with CR
    bool m_connected = false;
    bool m_started = false;
    bool m_done = false;
    bool m_stopped = false;
};
