#include "TransferSocket.h"

#include "FTPSocket.h"

void TransferSocket::Event_Error(int code)
{
    m_data += ReadAll();
    // The server ends a download by closing the connection; anything else breaks the transfer.
    if (code == kLostConnection && LastErrorText().contains(QStringLiteral("closed"), Qt::CaseInsensitive))
        m_owner->transferCompleted(m_data);
    else
        m_owner->transferFailed(code);
}
