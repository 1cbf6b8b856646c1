/*
 * Decides what a publishing run sends and under which names, and words what the user is told about
 * it. The functions keep no state between calls: they work on their arguments, on what stat or the
 * folder walk reports, and on the answer to one dialog. The two name tests guard the walk that
 * measures a site, and UploadQueue applies the same two, so the measured total and the uploaded
 * files follow one rule. The temporary names at the end are a pair of builders and a reader, which
 * must agree on the suffix.
 */
#include "PublishRules.h"

#include <ftp/FTPListItem.h>

#include <platform/Dialogs.h>
#include <platform/Localization.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QLocale>

#include <sys/stat.h>

namespace PublishRules {

ServerAddress ParseServer(const QString &text)
{
    ServerAddress address;
    QString rest = text.trimmed();
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://"), QLatin1String("ftp://")}) {
        if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = rest.mid(scheme.size());
            break;
        }
    }
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0)
        rest.truncate(slash);
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon >= 0) {
        bool ok = false;
        const int port = rest.mid(colon + 1).toInt(&ok);
        // "host:" and "host:0" both end here, with the host still empty, the port still 21 and
        // valid false.
        if (!ok || port < 1 || port > 65535)
            return address;
        address.port = port;
        rest.truncate(colon);
    }
    address.host = rest;
    address.valid = !rest.isEmpty();
    return address;
}

bool ShouldSkip(const platform::FolderItem &local, const FTPListItem *remote)
{
    if (!remote || !remote->LastModified().isValid())
        return false;
    // One stat for both values (through a link, as the folder item's date and length are): a listing's
    // every namesake is asked about.
    struct stat info {};
    if (::stat(QFile::encodeName(local.NativePath()).constData(), &info) != 0)
        return false;
    // Whole seconds on both sides, and a tie counts as new enough. A listing that says 12:00:00
    // for a file changed locally at 12:00:30 is 30 seconds too old, so the file is sent.
    const qint64 remoteSeconds = remote->LastModified().toSecsSinceEpoch();
    if (remoteSeconds < static_cast<qint64>(info.st_mtim.tv_sec))
        return false;
    // A folder is compared as size 0, whatever size the local file system gives it.
    return remote->Size() == static_cast<double>(S_ISDIR(info.st_mode) ? 0 : info.st_size);
}

// UploadQueue passes the fstat of the descriptor it uploads from, so the state belongs to the very
// file that is sent, even if its path changes hands meanwhile.
LocalState StateOf(const struct stat &info)
{
    LocalState state;
    state.size = S_ISDIR(info.st_mode) ? 0 : static_cast<qint64>(info.st_size);
    state.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.changedNs = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    state.valid = true;
    return state;
}

LocalState StateOf(const platform::FolderItem &local)
{
    struct stat info {};
    if (::stat(QFile::encodeName(local.NativePath()).constData(), &info) != 0)
        return {};
    return StateOf(info);
}

std::optional<qint64> ParseModifyTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The length is tested first, so at(14) is read only when a 15th character exists.
    if (trimmed.size() < 14 || (trimmed.size() > 14 && trimmed.at(14) != u'.'))
        return std::nullopt;
    for (qsizetype i = 0; i < 14; ++i)
        if (trimmed.at(i) < u'0' || trimmed.at(i) > u'9')
            return std::nullopt;
    // Date and time apart: read as one local time, an hour that a clock change skips would not parse.
    const QDate date = QDate::fromString(trimmed.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(trimmed.mid(8, 6), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Read as UTC, "19700102000001" gives 86401: one day and one second.
    return QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
}

bool IsPublishableName(const QString &name)
{
    if (!name.startsWith(u'.'))
        return true;
    return name.compare(QLatin1String(".htaccess"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String(".htpasswd"), Qt::CaseInsensitive) == 0;
}

bool IsSendableName(const QString &name)
{
    // A line break ends an FTP command, so the rest of the name would be read as the next one.
    return !name.contains(u'\r') && !name.contains(u'\n') && !name.contains(QChar(0));
}

SiteMeasure Measure(const platform::FolderItem &folder)
{
    SiteMeasure total;
    const int count = folder.Count();
    // Items are numbered from 1. A name refused here leaves out a folder with everything below it.
    for (int i = 1; i <= count; ++i) {
        const QString name = folder.ItemName(i);
        if (!IsPublishableName(name) || !IsSendableName(name))
            continue;
        switch (folder.ItemKind(i)) {
        case platform::FolderItem::Kind::Folder: {
            const SiteMeasure inner = Measure(folder.Child(name));
            total.bytes += inner.bytes;
            total.files += inner.files;
            break;
        }
        case platform::FolderItem::Kind::File:
            total.bytes += folder.Child(name).Length();
            ++total.files;
            break;
        // A link adds nothing and is not entered, so one that points back at a parent cannot make
        // the recursion endless.
        default:
            break;
        }
    }
    return total;
}

qint64 LogicalSize(const platform::FolderItem &folder)
{
    return Measure(folder).bytes;
}

QString SentSummary(qint64 sent, qint64 upToDate, qint64 total)
{
    // The texts are English, so are their digit groups.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString text = total == 1 ? QStringLiteral("%1 of %2 file was sent") : QStringLiteral("%1 of %2 files were sent");
    text = text.arg(english.toString(sent), english.toString(total));
    if (upToDate > 0)
        text += QStringLiteral(" (%1 already up to date)").arg(english.toString(upToDate));
    return text + u'.';
}

bool ConfirmPlainLogin(bool secure, const QString &user, const QString &password, QWidget *parent)
{
    if (secure || user.isEmpty() || password.isEmpty())
        return true;
    auto text = [](const char *name, const QString &fallback) {
        return platform::LocalizedText(QStringLiteral("ccFTPDownload.") + QLatin1String(name), fallback);
    };
    return platform::Dialogs::question(text("kPlainLogin", QStringLiteral("Log in without encryption?")),
                                       text("kPlainLoginExplanation",
                                            QStringLiteral("\"Secure FTP\" is off: your password will cross the network "
                                                           "as plain text, where others may read it.")),
                                       parent, text("kLogInAnyway", QStringLiteral("Log In Anyway")), QStringLiteral("Cancel"));
}

QString PartName(const QString &name)
{
    // The leading dot also makes the name one that IsPublishableName refuses.
    return QStringLiteral(".%1.orvanta-part").arg(name);
}

QString AsideName(const QString &name)
{
    return PartName(name + QStringLiteral(".orvanta-live"));
}

QString PageOfAside(const QString &leaf)
{
    const QString suffix = QStringLiteral(".orvanta-live.orvanta-part");
    // The suffix itself starts with a dot, so alone it would pass both text tests; the length test
    // demands at least one character of page name. For "a.htm" the aside name has 32 characters,
    // and 32 - 1 - 26 leaves the 5 of the page.
    if (leaf.size() <= 1 + suffix.size() || !leaf.startsWith(u'.') || !leaf.endsWith(suffix))
        return {};
    return leaf.mid(1, leaf.size() - 1 - suffix.size());
}

} // namespace PublishRules
