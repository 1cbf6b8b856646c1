#pragma once

// A scripted FTP server on 127.0.0.1 that serves a made-up tree: folders are listing lines written by
// the test (so a listing may hold any name a hostile server sends), files are bytes. CWD, PWD, LIST, RETR
// and SIZE work on it with a working directory; `refuse` answers any command first (a 550 root, a 451
// file), and `alias` makes a CWD land in another folder (a server that lists a link as a folder).

#include "ScriptedFtpServer.h"

#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>

namespace testsupport {

class FakeFtpTree
{
public:
    QMap<QByteArray, QList<QByteArray>> folders; // absolute path, no trailing "/" ("" is the root "/")
    QMap<QByteArray, QByteArray> files;          // absolute path
    QMap<QByteArray, QByteArray> alias;          // CWD to the key lands in the value
    std::function<std::optional<QByteArray>(const QByteArray &line)> refuse;

    FakeFtpTree()
        : m_control({"220 Ready\r\n"}, [this](const QByteArray &line) { return answer(line); })
    {
        m_data.listen(QHostAddress::LocalHost);
        QObject::connect(&m_data, &QTcpServer::newConnection, [this] {
            m_accepted = m_data.nextPendingConnection();
            if (!m_pending.isEmpty())
                m_control.send(serve(std::exchange(m_pending, QByteArray())));
        });
    }

    quint16 port() const { return m_control.port(); }
    const QList<QByteArray> &commands() const { return m_control.commands(); }

    // A Unix listing line for a file, folder or link.
    static QByteArray file(const QByteArray &name, qint64 size)
    {
        return "-rw-r--r--    1 1000     1000     " + QByteArray::number(size) + " Jan 01  2024 " + name;
    }
    static QByteArray folder(const QByteArray &name) { return "drwxr-xr-x    2 1000     1000         4096 Jan 01  2024 " + name; }
    static QByteArray link(const QByteArray &name, const QByteArray &target)
    {
        return "lrwxrwxrwx    1 1000     1000            1 Jan 01  2024 " + name + " -> " + target;
    }

private:
    QByteArray resolve(const QByteArray &argument) const
    {
        QByteArray path = argument.startsWith('/') ? argument : (m_cwd == "/" ? "/" : m_cwd + "/") + argument;
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        return path;
    }
    static QByteArray key(const QByteArray &path) { return path == "/" ? QByteArray() : path; }

    FtpAnswer answer(const QByteArray &line)
    {
        if (refuse) {
            if (const auto reply = refuse(line))
                return FtpAnswer::lines(*reply);
        }
        const qsizetype blank = line.indexOf(' ');
        const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
        const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (verb == "USER")
            return FtpAnswer::lines("331 Password\r\n");
        if (verb == "PASS")
            return FtpAnswer::lines("230 OK\r\n");
        if (verb == "PWD")
            return FtpAnswer::lines("257 \"" + m_cwd + "\"\r\n");
        if (verb == "CWD") {
            QByteArray target = resolve(argument);
            target = alias.value(target, target);
            if (!folders.contains(key(target)))
                return FtpAnswer::lines("550 Failed to change directory.\r\n");
            m_cwd = target;
            return FtpAnswer::lines("250 OK\r\n");
        }
        if (verb == "TYPE")
            return FtpAnswer::lines("200 OK\r\n");
        if (verb == "SIZE") {
            const QByteArray path = resolve(argument);
            return FtpAnswer::lines(files.contains(path) ? "213 " + QByteArray::number(files[path].size()) + "\r\n"
                                                        : QByteArray("550 Could not get file size.\r\n"));
        }
        if (verb == "PASV") {
            m_accepted = nullptr;
            const quint16 p = m_data.serverPort();
            return FtpAnswer::lines("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(p / 256) + ","
                                    + QByteArray::number(p % 256) + ")\r\n");
        }
        if (verb == "LIST" || verb == "RETR") {
            if (verb == "RETR" && !files.contains(resolve(argument)))
                return FtpAnswer::lines("550 Failed to open file.\r\n");
            if (m_accepted)
                return FtpAnswer::lines(serve(line));
            m_pending = line;
            return FtpAnswer();
        }
        if (verb == "QUIT")
            return FtpAnswer{{"221 Bye\r\n"}, false, true};
        if (verb == "FEAT")
            return FtpAnswer::lines("211 End\r\n");
        return FtpAnswer::lines("502 No\r\n");
    }

    QByteArray serve(const QByteArray &line)
    {
        QTcpSocket *d = m_accepted;
        m_accepted = nullptr;
        QByteArray bytes;
        if (line.toUpper().startsWith("LIST")) {
            for (const QByteArray &entry : folders.value(key(m_cwd)))
                bytes += entry + "\r\n";
        } else {
            bytes = files.value(resolve(line.mid(5)));
        }
        d->write(bytes);
        ScriptedFtpServer *control = &m_control;
        QObject::connect(d, &QTcpSocket::disconnected, d, [control, d] {
            control->send("226 Done\r\n");
            d->deleteLater();
        });
        d->disconnectFromHost();
        return "150 Here\r\n";
    }

    ScriptedFtpServer m_control;
    QTcpServer m_data;
    QTcpSocket *m_accepted = nullptr;
    QByteArray m_pending;
    QByteArray m_cwd = "/";
};

} // namespace testsupport
