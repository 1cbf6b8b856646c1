/*
 * Passes blocks on to onWrite and totals the accepted bytes; a refusal or closing is final, and
 * onClose runs just once.
 */
#include "ZipSeqOutputStream.h"

bool ZipSeqOutputStream::Write(const QByteArray &bytes)
{
    if (m_error || m_closed)
        return false;
    if (bytes.isEmpty())
        return true;
    if (!onWrite || !onWrite(bytes)) {
        m_error = true;
        return false;
    }
    m_length += bytes.size();
    return true;
}

void ZipSeqOutputStream::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (onClose)
        onClose();
}
