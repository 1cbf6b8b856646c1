#pragma once

// python3-pyftpdlib on 127.0.0.1 (the Debian interpreter, which has the package): user "bob" with the
// password "s3cret" and every permission in a temporary root, optionally FTPS with PROT P required.

#include "LocalHttpServer.h"
#include "LoopbackPort.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace testsupport {

class Pyftpd
{
public:
    static bool available()
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib, OpenSSL")});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }

    explicit Pyftpd(const testsupport::TestCertificate *cert = nullptr)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        const QString script = QStringLiteral(
            "import sys\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "a = DummyAuthorizer()\n"
            "a.add_user('bob', 's3cret', sys.argv[1], perm='elradfmwMT')\n"
            "h = TLS_FTPHandler if len(sys.argv) > 3 else FTPHandler\n"
            "if len(sys.argv) > 3:\n"
            "    h.certfile = sys.argv[3]\n    h.keyfile = sys.argv[4]\n    h.tls_control_required = True\n    h.tls_data_required = True\n"
            "h.authorizer = a\n"
            "FTPServer(('127.0.0.1', int(sys.argv[2])), h).serve_forever()\n");
        QStringList args{QStringLiteral("-c"), script, root(), QString::number(m_port)};
        if (cert)
            args << cert->certFile << cert->keyFile;
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        m_started = m_process.waitForStarted(10000) && waitUntilListening();
    }
    ~Pyftpd()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool started() const { return m_started; }
    int port() const { return m_port; }
    QString root() const { return m_dir.path(); }

private:
    bool waitUntilListening() { return testsupport::waitUntilListening(m_process, m_port, 30000); }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_started = false;
};

} // namespace testsupport
