// The site-wide settings of a local-site project, kept in its options, and the one-time change of
// stored page paths from full to relative.
#include "DBAnalyze.h"

#include "SavedReference.h"

#include <foundation/FileCommands.h>
#include <foundation/mURLs.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>
#include <platform/Thread.h>
#include <platform/codec.h>

void DBAnalyze::SetWebsiteFolder(const platform::FolderItem &folder)
{
    if (!FileCommands::FileIsOK(folder))
        return;
    m_pinnedSitePath = folder.NativePath();
    m_sitePin = folder.SitePin();
    // With the path relative to the parent folder as well, so a moved project can still be mended.
    AddOption(QStringLiteral("siteDir"), SavedReference::Encode(folder));
}

void DBAnalyze::SetDomainName(const QString &domainOrURL)
{
    AddOption(QStringLiteral("domain"), mURLs::GetBaseName(domainOrURL));
    WriteOptionsToDB();
}

QString DBAnalyze::GetDomainName() const
{
    return GetOption(QStringLiteral("domain"));
}

void DBAnalyze::SetSiteHeaderContent(const QString &code)
{
    AddOption(QStringLiteral("SiteHeaderContent"), code);
    WriteOptionsToDB();
}

void DBAnalyze::SetSiteFooterContent(const QString &code)
{
    AddOption(QStringLiteral("SiteFooterContent"), code);
    WriteOptionsToDB();
}

QString DBAnalyze::GetSiteHeaderContent() const
{
    return GetOption(QStringLiteral("SiteHeaderContent"));
}

QString DBAnalyze::GetSiteFooterContent() const
{
    return GetOption(QStringLiteral("SiteFooterContent"));
}

void DBAnalyze::SetSiteCodeRunUnfinished(bool unfinished)
{
    AddOption(QStringLiteral("SiteCodeRunUnfinished"), unfinished ? QStringLiteral("TRUE") : QString());
    WriteOptionsToDB();
}

bool DBAnalyze::SiteCodeRunUnfinished() const
{
    return GetOption(QStringLiteral("SiteCodeRunUnfinished")) == QLatin1String("TRUE");
}

QString DBAnalyze::BeginSiteCodeRun(const QString &headerCode, const QString &footerCode)
{
    const QString keys[] = {QStringLiteral("SiteHeaderContent"), QStringLiteral("SiteFooterContent"),
                            QStringLiteral("SiteCodeRunUnfinished")};
    const QString values[] = {headerCode, footerCode, QStringLiteral("TRUE")};
    QString before[3];
    const bool inhibited = inHibitMsgBox();
    setInHibitMsgBox(true); // the caller tells the one failure
    ClearLastFailure();
    for (int i = 0; i < 3; ++i) {
        before[i] = GetOption(keys[i]);
        AddOption(keys[i], values[i]);
    }
    // One write of the options: one commit holds the codes and the mark, or neither.
    WriteOptionsToDB();
    QString why = LastFailureMessage();
    if (why.isEmpty() && (PreventDBWriting() || LinksDb() == nullptr || !LinksDb()->IsConnected()))
        why = QStringLiteral("the project's file cannot be written");
    if (!why.isEmpty()) {
        for (int i = 0; i < 3; ++i) {
            AddOption(keys[i], before[i]);
            // A failed commit keeps its statements pending for the next one: these rows take the values back.
            if (LinksDb() != nullptr && LinksDb()->IsConnected() && !PreventDBWriting()) {
                SQLExecute(QStringLiteral("DELETE FROM options WHERE key=?"), {keys[i]});
                if (!before[i].isEmpty())
                    SQLExecute(QStringLiteral("INSERT INTO options (key, keyvalue) VALUES (?, ?)"), {keys[i], before[i]});
            }
        }
    }
    setInHibitMsgBox(inhibited);
    return why;
}

void DBAnalyze::SaveFaviconData(const QByteArray &pictureBytes)
{
    AddOption(QStringLiteral("favicon"), platform::EncodeBase64(pictureBytes, 76));
    WriteOptionsToDB();
}

QImage DBAnalyze::GetFaviconData() const
{
    const QByteArray bytes = platform::DecodeBase64(GetOption(QStringLiteral("favicon")));
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes);
}

bool DBAnalyze::ConvertToRelativePaths()
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT urlid,url FROM ourWebsite"));
    if (!rs)
        return false;
    const platform::FolderItem folder = GetWebsiteFolder();
    if (!FileCommands::FileIsOK(folder))
        return false;
    const QString prefix = folder.URLPath();

    // All or nothing: a half-converted table would make AppendFullURL wrong for good, because the
    // conversion runs once per project. A savepoint nests in a pending transaction as well.
    const QString savepoint = QStringLiteral("relativePaths");
    if (!beginSavepoint(savepoint))
        return false;
    bool ok = true;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString url = rs->IdxField(2).StringValue();
        // A path without the prefix is relative already (or not the site's): left as it is.
        if (url.startsWith(prefix, Qt::CaseInsensitive)
            && !SQLExecute(QStringLiteral("UPDATE ourWebsite SET url=? WHERE urlid=?"),
                           {url.mid(prefix.size()), rs->IdxField(1).Int64Value()})) {
            ok = false;
            break;
        }
        platform::Thread::YieldToNext();
    }
    endSavepoint(savepoint, ok);
    if (!ok)
        return false;
    CommitDB();
    return true;
}
