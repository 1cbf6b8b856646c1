#pragma once

// The site the publishing tests upload, made in a temporary folder (git keeps neither an empty folder nor
// a link that points outside the tree): hidden files, a name with a leading space, an empty folder, a
// 0-byte file, non-ASCII names and a link to a folder outside the site. Files are dated a day back so
// that the server's upload times (listed to the minute) are newer.

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <utime.h>

struct PublishSite {
    QTemporaryDir dir;
    QString site() const { return dir.filePath(QStringLiteral("site")); }
    QString outside() const { return dir.filePath(QStringLiteral("outside")); }

    PublishSite()
    {
        QDir(dir.path()).mkpath(QStringLiteral("site/empty"));
        QDir(dir.path()).mkpath(QStringLiteral("site/sub/deeper"));
        QDir(dir.path()).mkpath(QStringLiteral("outside"));
        write(QStringLiteral("index.html"), "<html><title>Home</title></html>\n");
        write(QStringLiteral(".DS_Store"), "junk");
        write(QStringLiteral(".htaccess"), "RewriteEngine On\n");
        write(QStringLiteral(".htpasswd"), "user:hash\n");
        write(QStringLiteral(" notes.html"), "<p>notes</p>\n");
        write(QStringLiteral("_notes.html"), "<p>the real underscore page</p>\n");
        write(QStringLiteral("zero.txt"), "");
        write(QStringLiteral("über straße.html"), "<p>ü</p>\n");
        write(QStringLiteral("sub/page.html"), "<p>page</p>\n");
        write(QStringLiteral("sub/deeper/style.css"), "body{}\n");
        write(QStringLiteral("sub/deeper/日本.html"), "<p>日本</p>\n");
        QFile(dir.filePath(QStringLiteral("outside/secret.txt"))).open(QIODevice::WriteOnly);
        QFile::link(outside(), dir.filePath(QStringLiteral("site/link")));
        ageAll();
    }

    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile file(site() + u'/' + relative);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
    }

    // Every file a day back.
    void ageAll()
    {
        QProcess::execute(QStringLiteral("find"), {site(), QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-exec"),
                                                   QStringLiteral("touch"), QStringLiteral("-d"), QStringLiteral("1 day ago"),
                                                   QStringLiteral("{}"), QStringLiteral("+")});
    }
};

// `diff -r` of the site against the uploaded tree, leaving out what is never published; empty: equal.
inline QByteArray treeDifference(const QString &site, const QString &remote)
{
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-x"), QStringLiteral(".DS_Store"), QStringLiteral("-x"),
                                        QStringLiteral("link"), site, remote});
    diff.waitForFinished(30000);
    return diff.readAllStandardOutput() + diff.readAllStandardError() + (diff.exitCode() == 0 ? QByteArray() : QByteArray("(differ)"));
}

// The commands vsftpd logged since `from` bytes of its protocol log, as "VERB argument".
inline QStringList loggedFtpCommands(const QByteArray &log, qsizetype from = 0)
{
    QStringList out;
    static const QRegularExpression line(QStringLiteral("FTP command: Client \"[^\"]*\", \"([^\"]*)\""));
    auto it = line.globalMatch(QString::fromUtf8(log.mid(from)));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// The temporary upload names left anywhere under a server folder.
inline QStringList leftoverParts(const QString &root)
{
    QStringList parts;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (it.next().endsWith(QLatin1String(".orvanta-part")))
            parts << it.filePath();
    return parts;
}
