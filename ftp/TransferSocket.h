#pragma once

#include <platform/TCPSocket.h>

#include <QByteArray>

class FTPSocket;

// The data connection of one transfer (download direction): collects what arrives and tells its
// control connection when the server has closed it, or that it broke.
class TransferSocket : public platform::TCPSocket
{
public:
    explicit TransferSocket(FTPSocket *owner) : m_owner(owner) {}
    QByteArray Data() const { return m_data; }

protected:
    void Event_DataAvailable() override { m_data += ReadAll(); }
    void Event_Error(int code) override;

private:
    FTPSocket *m_owner;
    QByteArray m_data;
};
