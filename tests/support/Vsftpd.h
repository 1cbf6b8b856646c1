#pragma once

// vsftpd on 127.0.0.1 for the FTP client's tests, from a configuration generated under a temporary folder:
// anonymous logins (as the launching user, without a chroot), uploads allowed into the temporary root,
// the protocol logged to a file the test can read, and optionally FTPS with the given certificate
// (explicit TLS forced for logins and data). Tests skip when vsftpd is not installed.

#include "LocalHttpServer.h"
#include "LoopbackPort.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace testsupport {

class Vsftpd
{
public:
    static QString program() { return QStringLiteral("/usr/sbin/vsftpd"); }
    static bool available() { return QFile::exists(program()); }

    // certFile and keyFile (PEM) make it an FTPS server; extraConfig lines are added to the configuration
    // ("utf8_filesystem=YES\n" makes it offer UTF8 in FEAT).
    explicit Vsftpd(const QString &certFile = {}, const QString &keyFile = {}, const QString &extraConfig = {})
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("root"));
        QDir(m_dir.path()).mkpath(QStringLiteral("empty"));
        m_port = freePort();
        QString conf = QStringLiteral(
            "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
            "anonymous_enable=YES\nlocal_enable=NO\nanon_root=%2\nno_anon_password=YES\n"
            "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
            "secure_chroot_dir=%3\nrun_as_launching_user=YES\nseccomp_sandbox=NO\n"
            "xferlog_enable=NO\nlog_ftp_protocol=YES\nvsftpd_log_file=%4\ndual_log_enable=YES\n"
            "pasv_enable=YES\npasv_address=127.0.0.1\nanon_umask=022\nanon_world_readable_only=NO\n")
                           .arg(m_port)
                           .arg(rootPath(), m_dir.filePath(QStringLiteral("empty")), logPath());
        if (!certFile.isEmpty()) {
            conf += QStringLiteral("ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                                   "force_anon_data_ssl=YES\nssl_tlsv1=NO\nssl_sslv2=NO\nssl_sslv3=NO\n"
                                   "rsa_cert_file=%1\nrsa_private_key_file=%2\n")
                        .arg(certFile, keyFile);
        }
        conf += extraConfig;
        QFile file(m_dir.filePath(QStringLiteral("vsftpd.conf")));
        file.open(QIODevice::WriteOnly);
        file.write(conf.toUtf8());
        file.close();
        m_process.start(program(), {file.fileName()});
        m_started = m_process.waitForStarted(10000) && waitUntilListening();
    }
    ~Vsftpd()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool started() const { return m_started; }
    // The listener's process id: each session runs in a child of it.
    qint64 processId() const { return m_process.processId(); }
    // The session processes the listener has forked, for tests that cut a session from the server's side.
    QList<qint64> sessionProcesses() const
    {
        QList<qint64> ids;
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(processId()));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray &id : children.readAll().split(' '))
                if (!id.trimmed().isEmpty())
                    ids << id.trimmed().toLongLong();
        return ids;
    }
    int port() const { return m_port; }
    QString rootPath() const { return m_dir.filePath(QStringLiteral("root")); }
    QString logPath() const { return m_dir.filePath(QStringLiteral("protocol.log")); }
    QByteArray log() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A self-signed RSA certificate for 127.0.0.1 (vsftpd wants RSA).
    static TestCertificate certificate()
    {
        static QTemporaryDir dir;
        TestCertificate cert;
        cert.certFile = dir.filePath(QStringLiteral("vsftpd.crt"));
        cert.keyFile = dir.filePath(QStringLiteral("vsftpd.key"));
        if (QFile::exists(cert.certFile)) {
            cert.valid = true;
            return cert;
        }
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), cert.keyFile, QStringLiteral("-out"), cert.certFile});
        cert.valid = openssl.waitForFinished(60000) && openssl.exitCode() == 0 && QFile::exists(cert.certFile);
        return cert;
    }

private:
    // A port the kernel just handed out; vsftpd binds it a moment later (it takes no open socket).
    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    bool waitUntilListening() { return testsupport::waitUntilListening(m_process, m_port, 20000); }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_started = false;
};

} // namespace testsupport
