#include "TransferSocket.h"

#include "FTPModule.h"
#include "FTPSocket.h"
#include "FTPTransfer.h"

#include <foundation/PreferenceKeys.h>

#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// CR LF, lone CR and lone LF all become CR LF (the wire form of text).
QByteArray toWire(const QByteArray &block)
{
    QByteArray out;
    out.reserve(block.size() + block.size() / 16 + 2);
    for (qsizetype i = 0; i < block.size(); ++i) {
        const char c = block[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < block.size() && block[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

TransferSocket::TransferSocket(FTPSocket *owner, std::shared_ptr<FTPTransfer> transfer, qint64 bufferSize, bool protect,
                               qint64 memoryLimit)
    : m_owner(owner), m_transfer(std::move(transfer)), m_bufferSize(bufferSize > 0 ? bufferSize : 102400),
      m_memoryLimit(memoryLimit), m_protect(protect)
{
    if (!m_transfer->Upload() && !m_transfer->UsingFile())
        m_buffer.reserve(static_cast<qsizetype>(m_bufferSize));
    if (!m_transfer->Upload())
        SetReadBufferSize(kReadChunk);
    // The kernel takes megabytes of a slow link's upload at once: what it has sent is asked now and then
    // (a quarter of a second is finer than the bars can show), not taken from the writes.
    m_sentPoll.setInterval(250);
    QObject::connect(&m_sentPoll, &QTimer::timeout, this, [this] { countSent(); });
}

TransferSocket::~TransferSocket() { closeFile(); }

void TransferSocket::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_source.close();
}

void TransferSocket::Stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_sentPoll.stop();
    if (!m_transfer->Upload() && m_transfer->UsingFile()) {
        // What arrived stays in the file: a resumed download goes on from there.
        if (m_heldCR)
            m_buffer += '\r';
        m_heldCR = false;
        commit();
    }
    closeFile();
    if (m_transfer->Upload()) {
        // Reset, not closed: a close lets the server go on reading what the buffers hold (on a slow link
        // for long after the last block was handed to them) and then take the cut file for a whole one; a
        // reset ends its read at once. An upload that ended well is stopped only after the server's 226.
        Reset();
        return;
    }
    Abort();
}

void TransferSocket::Fail()
{
    m_stopped = true;
    m_sentPoll.stop();
    closeFile();
    Reset();
}

void TransferSocket::Event_Connected()
{
    if (m_stopped)
        return;
    m_connected = true;
    socket()->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_protect) {
        ReuseSessionOf(*m_owner);
        SetVerifyName(m_owner->Address());
        StartTLS();
        return;
    }
    begin();
}

void TransferSocket::Event_Encrypted()
{
    if (!m_stopped)
        begin();
}

void TransferSocket::begin()
{
    m_started = true;
    if (m_transfer->Upload()) {
        if (m_transfer->UsingFile()) {
            bool opened = false;
            if (m_transfer->Descriptor() >= 0) {
                // The file the owner opened: a name swapped since cannot change what is read.
                const int fd = ::fcntl(m_transfer->Descriptor(), F_DUPFD_CLOEXEC, 0);
                opened = fd >= 0 && m_source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
                if (fd >= 0 && !opened)
                    ::close(fd);
            } else {
                m_source.setFileName(m_transfer->File());
                opened = m_source.open(QIODevice::ReadOnly);
            }
            if (!opened || !m_source.seek(m_transfer->Offset())) {
                failed(0, QStringLiteral("could not read ") + m_transfer->File() + QStringLiteral(": ") + m_source.errorString());
                return;
            }
        } else {
            m_memoryPos = m_transfer->Offset();
        }
        if (!m_transfer->IsText())
            m_sentPoll.start();
        sendNext();
        return;
    }
    if (m_transfer->UsingFile()) {
        if (m_transfer->Descriptor() >= 0) {
            m_fd = ::fcntl(m_transfer->Descriptor(), F_DUPFD_CLOEXEC, 0);
        } else {
            // Appends (a resume goes on after the bytes there); a link in its place is not followed.
            const QByteArray path = QFile::encodeName(m_transfer->File());
            m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
        }
        if (m_fd < 0) {
            failed(0, QStringLiteral("could not write ") + m_transfer->File() + QStringLiteral(": ")
                          + QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
    }
    drain();
}

void TransferSocket::sendNext()
{
    while (!m_stopped && !m_done) {
        QByteArray block;
        if (m_transfer->UsingFile()) {
            block.resize(static_cast<qsizetype>(m_bufferSize));
            const qint64 n = m_source.read(block.data(), m_bufferSize);
            if (n < 0) {
                failed(0, QStringLiteral("could not read ") + m_transfer->File() + QStringLiteral(": ") + m_source.errorString());
                return;
            }
            block.resize(static_cast<qsizetype>(n));
        } else {
            const QByteArray &data = m_transfer->Data();
            if (m_memoryPos < data.size())
                block = data.mid(static_cast<qsizetype>(m_memoryPos), static_cast<qsizetype>(m_bufferSize));
            m_memoryPos += block.size();
        }
        if (block.isEmpty()) {
            // The source is exhausted: the orderly close is the end of the upload.
            m_done = true;
            closeFile();
            Close();
            m_owner->transferCompleted(QByteArray());
            return;
        }
        if (m_transfer->IsText()) {
            m_progress += block.size();
            m_owner->updateTransfer(m_progress, block.size());
            if (m_stopped)
                return;
            if (m_trailer && block.startsWith('\n'))
                block.remove(0, 1); // the CR before it was already sent as CR LF
            if (block.isEmpty())
                continue;
            m_trailer = block.endsWith('\r');
            block = toWire(block);
        }
        Write(block);
        return; // the next block follows its SendComplete
    }
}

bool TransferSocket::Event_SendProgress(qint64 bytesSent, qint64)
{
    if (m_stopped || !m_transfer->Upload() || m_transfer->IsText())
        return false;
    m_written += bytesSent;
    countSent();
    return false;
}

void TransferSocket::countSent()
{
    if (m_stopped || !m_transfer->Upload() || m_transfer->IsText())
        return;
    const qint64 sent = std::max<qint64>(0, m_written - BytesUnacknowledged());
    if (sent <= m_progress)
        return;
    const qint64 step = sent - m_progress;
    m_progress = sent;
    m_owner->updateTransfer(m_progress, step);
}

void TransferSocket::Confirmed()
{
    if (m_stopped || !m_transfer->Upload() || m_transfer->IsText())
        return;
    m_sentPoll.stop();
    if (m_written > m_progress) {
        const qint64 step = m_written - m_progress;
        m_progress = m_written;
        m_owner->updateTransfer(m_progress, step);
    }
}

void TransferSocket::Event_SendComplete(bool)
{
    if (!m_stopped && m_started && m_transfer->Upload())
        sendNext();
}

void TransferSocket::Event_DataAvailable()
{
    if (m_stopped)
        return;
    if (m_transfer->Upload()) {
        ReadAll(); // nothing is expected on an upload's connection
        return;
    }
    if (m_started)
        drain(); // else it waits in the socket until the file is open (after TLS, when secure)
}

void TransferSocket::drain()
{
    // Piece by piece into one buffer that stays in the processor's cache, each piece written out before
    // the next is read: the page cache copies from warm memory, and no read allocates here.
    if (m_chunk.isEmpty())
        m_chunk.resize(kReadChunk);
    while (!m_stopped && !m_done) {
        const qint64 n = Read(m_chunk.data(), kReadChunk);
        if (n <= 0)
            return;
        process(QByteArrayView(m_chunk.constData(), static_cast<qsizetype>(n)));
    }
}

void TransferSocket::process(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_progress += bytes.size();
    m_transfer->SetMoved(m_progress);
    if (!m_transfer->UsingFile() && m_memoryLimit > 0 && m_progress > m_memoryLimit) {
        // A server that sends without end must not take all memory: the action fails instead.
        const bool listing = m_transfer->Command().compare(QStringLiteral("LIST"), Qt::CaseInsensitive) == 0;
        refuse((listing ? QStringLiteral("the listing") : FTPModule::Quote(m_transfer->Parameter()))
               + QStringLiteral(" is larger than %1, the most held in memory (setting %2)")
                     .arg(FTPModule::FormatBytes(double(m_memoryLimit)), QString::fromLatin1(PreferenceKeys::kFTPMaxMemoryBytes)));
        return;
    }
    const qint64 announced = m_transfer->RemoteSize();
    if (announced >= 0 && m_progress > announced + kSizeMargin) {
        // A file listed (or sized) far smaller than what comes is refused at once, not after it filled the disk.
        refuse(FTPModule::Quote(m_transfer->Parameter())
               + QStringLiteral(" brings more than the %1 bytes the server announced").arg(announced));
        return;
    }
    m_owner->updateTransfer(m_progress, bytes.size());
    if (m_stopped)
        return;
    if (m_transfer->IsText()) {
        QByteArray piece;
        piece.reserve(bytes.size() + 1);
        if (m_heldCR)
            piece += '\r';
        piece += bytes;
        m_heldCR = piece.endsWith('\r');
        if (m_heldCR)
            piece.chop(1); // LF may follow in the next block
        piece.replace("\r\n", "\n");
        m_buffer += piece;
    } else if (m_transfer->UsingFile()) {
        // Binary data goes to the file as it comes, each read one write; converted text is gathered
        // into blocks.
        if (!writeOut(bytes))
            failed(0, QStringLiteral("could not write ") + m_transfer->File() + QStringLiteral(": ")
                          + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    } else {
        m_buffer += bytes;
    }
    if (m_transfer->UsingFile() && m_buffer.size() >= m_bufferSize && !commit())
        failed(0, QStringLiteral("could not write ") + m_transfer->File() + QStringLiteral(": ")
                      + QString::fromLocal8Bit(std::strerror(errno)));
}

bool TransferSocket::writeOut(QByteArrayView bytes)
{
    if (m_fd < 0 || bytes.isEmpty())
        return true;
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    m_owner->updateFile();
    return true;
}

bool TransferSocket::commit()
{
    if (!writeOut(m_buffer))
        return false;
    m_buffer.clear();
    return true;
}

void TransferSocket::finishDownload()
{
    if (m_heldCR)
        m_buffer += '\r'; // a CR at the very end stands for itself
    m_heldCR = false;
    if (m_transfer->UsingFile()) {
        if (!commit()) {
            failed(0, QStringLiteral("could not write ") + m_transfer->File() + QStringLiteral(": ")
                          + QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        closeFile();
    }
    m_done = true;
    // Our side of the close: a TLS server waits for it before it sends 226.
    Close();
    m_owner->transferCompleted(std::exchange(m_buffer, QByteArray()));
}

void TransferSocket::Event_Error(int code)
{
    if (m_stopped || m_done)
        return;
    if (!m_connected) {
        failed(code, LastErrorText());
        return;
    }
    if (m_transfer->Upload() || code != kLostConnection || PeerReset() || !m_started) {
        // An upload ends by our own close; anything else, and a reset or a TLS failure of a download,
        // breaks the transfer.
        failed(code, LastErrorText());
        return;
    }
    drain();
    if (!m_stopped && !m_done)
        finishDownload();
}

void TransferSocket::refuse(const QString &reason)
{
    Fail();
    m_owner->transferRefused(reason);
}

void TransferSocket::failed(int code, const QString &reason)
{
    const bool neverConnected = !m_connected;
    const int port = Port();
    Fail();
    m_owner->transferFailed(code, reason, neverConnected, port);
}
