#pragma once

#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <acquire/CrawlView.h>
#include <acquire/SiteCrawl.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <functional>
#include <map>

// What a pane would show: every row change and the one completion.
struct RecordingCrawlView final : CrawlView
{
    void rowAdded(int row) override
    {
        ++added;
        if (onRowAdded)
            onRowAdded(row);
    }
    void rowChanged(int row) override
    {
        ++changed;
        if (onRowChanged)
            onRowChanged(row);
    }
    void countersChanged(int d, int k) override
    {
        done = d;
        known = k;
        if (onCounters)
            onCounters();
    }
    void crawlFinished(const QString &d, const platform::FolderItem &folder) override
    {
        ++finished;
        domain = d;
        site = folder;
    }
    int added = 0, changed = 0, done = 0, known = 0, finished = 0;
    std::function<void()> onCounters;
    std::function<void(int)> onRowAdded, onRowChanged;
    QString domain;
    platform::FolderItem site;
};

// A temporary home whose download folder is set, and a crawl at full pace (no dispatch interval).
class CrawlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        QDir().mkpath(downloads());
        Preferences::setFolderItemValue(QString::fromLatin1(PreferenceKeys::kWebsiteDirLocation),
                                        platform::FolderItem(downloads()));
        CrawlSettings s;
        s.dispatchIntervalMs = 0;
        crawl.setSettings(s);
    }
    void TearDown() override
    {
        crawl.close();
        Preferences::Reset();
    }

    QString downloads() const { return home.path() + QStringLiteral("/downloads"); }

    // Lists the start page and runs the crawl to its end.
    bool run(const QString &start, int boundMs = 30000)
    {
        crawl.setStartAddress(start);
        if (!crawl.listStartPage(start))
            return false;
        crawl.StartDownloadingListedWebsites();
        return testsupport::waitUntil([this] { return view.finished > 0; }, boundMs) && testsupport::deliverQueued();
    }

    QString sitePath() const { return crawl.siteFolder().NativePath(); }
    QByteArray read(const QString &relative) const
    {
        QFile f(sitePath() + u'/' + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const QString &relative) const { return QFile::exists(sitePath() + u'/' + relative); }
    // Every file below the site folder, relative, hidden ones included; the download's mark at its top aside.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(sitePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(sitePath()).relativeFilePath(it.next());
        out.removeOne(QLatin1String(DownloadFolder::kMarkName));
        out.sort();
        return out;
    }
    // The row of an address; -1 when not listed.
    int rowOf(const QString &url) const
    {
        for (int i = 0; i < crawl.rowCount(); ++i) {
            if (crawl.row(i).url == url)
                return i;
        }
        return -1;
    }
    // Requests the server saw for a path.
    static int hits(const testsupport::LocalHttpServer &server, const QByteArray &target)
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.target == target ? 1 : 0;
        return n;
    }

    TempHome home;
    RecordingCrawlView view;
    SiteCrawl crawl{view};
};
