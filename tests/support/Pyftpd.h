#pragma once

// python3-pyftpdlib on 127.0.0.1 (the Debian interpreter, which has the package): user "bob" with the
// password "s3cret" and every permission in a temporary root, optionally FTPS with PROT P required.

#include "LocalHttpServer.h"

#include <QDeadlineTimer>
#include <QProcess>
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
        // The server binds a port of the kernel's choosing and prints it once it listens: no port is probed and let
        // go for another process to take meanwhile, and its start is seen, not guessed.
        const QString script = QStringLiteral(
            "import sys\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "a = DummyAuthorizer()\n"
            "a.add_user('bob', 's3cret', sys.argv[1], perm='elradfmwMT')\n"
            "h = TLS_FTPHandler if len(sys.argv) > 2 else FTPHandler\n"
            "if len(sys.argv) > 2:\n"
            "    h.certfile = sys.argv[2]\n    h.keyfile = sys.argv[3]\n    h.tls_control_required = True\n    h.tls_data_required = True\n"
            "h.authorizer = a\n"
            "s = FTPServer(('127.0.0.1', 0), h)\n"
            "print(s.address[1], flush=True)\n"
            "s.serve_forever()\n");
        QStringList args{QStringLiteral("-c"), script, root()};
        if (cert)
            args << cert->certFile << cert->keyFile;
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        m_started = m_process.waitForStarted(10000) && readPort();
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
    // The port line the server prints once it listens; false when it ends first or stays silent.
    bool readPort()
    {
        const QDeadlineTimer deadline(30000);
        while (!m_process.canReadLine())
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
        bool ok = false;
        m_port = m_process.readLine().trimmed().toInt(&ok);
        return ok && m_port > 0;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_started = false;
};

} // namespace testsupport
