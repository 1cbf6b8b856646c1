#pragma once

#include <tests/support/TempHome.h>

#include <analysis/fileParser.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/Preferences.h>
#include <platform/Date.h>
#include <platform/Dialogs.h>
#include <platform/RecordSet.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <vector>

// A project database in a temporary folder, HOME and the XDG folders pointed into it, and a site
// folder "site" filled from a fixture site whose files get one fixed modification date. Every
// dialog is answered with OK and remembered.
class SiteProjectFixture : public ::testing::Test
{
protected:
    static inline const QDateTime kFileDate{QDate(2024, 1, 2), QTime(3, 4, 5)};

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &request) {
            m_asked.push_back(request);
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        Preferences::Reset();
        static std::once_flag extensions;
        std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });

        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("site")));
        m_db = std::make_unique<DBAnalyze>();
        m_db->NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        m_db->SetWebsiteFolder(siteFolder());
        m_db->setInHibitMsgBox(true);
    }

    void TearDown() override
    {
        m_db.reset();
        Preferences::Reset();
        platform::Dialogs::setTestResponder({});
    }

    QString sitePath(const QString &relative = {}) const
    {
        return m_dir.filePath(QStringLiteral("site")) + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    platform::FolderItem siteFolder() const { return platform::FolderItem(sitePath()); }

    // Copies tests/fixtures/sites/<name> into the site folder.
    void copyFixtureSite(const QString &name)
    {
        const QString source = QStringLiteral(ORVANTA_FIXTURES "/sites/") + name;
        QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            writePage(QDir(source).relativeFilePath(from), readFile(from));
        }
    }

    void writePage(const QString &relative, const QByteArray &bytes)
    {
        const QString file = sitePath(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        out.write(bytes);
        out.close();
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        out.setFileTime(kFileDate, QFileDevice::FileModificationTime);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // The site folder's files in path order, relative to it.
    QStringList siteFiles() const
    {
        QStringList files;
        QDirIterator it(sitePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(sitePath()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // Adds (or finds) the page's row and indexes it as the site loader does.
    bool indexPage(const QString &relative, qint64 *idOut = nullptr)
    {
        const platform::FolderItem file(sitePath(relative));
        platform::Date stored;
        const qint64 id = m_db->ourSiteAddURL(file, file.ModificationDate(), true, stored);
        if (idOut)
            *idOut = id;
        fileParser page;
        if (id < 0 || !page.LoadFile(file))
            return false;
        return mAnalyze::AddPageToDB(page, *m_db, id, file, m_db->GetDomainName());
    }

    // Indexes every web page of the site folder after clearing the tags' keep marks.
    void indexSite()
    {
        ASSERT_TRUE(m_db->MarkAllTagsToDelete());
        for (const QString &relative : siteFiles()) {
            if (mAnalyze::IsHTMLFile(platform::FolderItem(sitePath(relative)))) {
                EXPECT_TRUE(indexPage(relative)) << relative.toStdString();
            }
        }
        m_db->CommitDB();
    }

    QStringList rows(const QString &sql, const QVariantList &binds = {})
    {
        QStringList lines;
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(sql, binds);
        for (; rs && !rs->Eof(); rs->MoveNext()) {
            QStringList fields;
            for (int i = 1; i <= rs->FieldCount(); ++i)
                fields << rs->IdxField(i).StringValue();
            lines << fields.join(QLatin1Char('|'));
        }
        return lines;
    }

    TempHome m_home; // HOME and the XDG folders, first: the folders below are made under its TMPDIR
    QTemporaryDir m_dir;
    std::unique_ptr<DBAnalyze> m_db;
    std::vector<platform::Dialogs::Request> m_asked;

private:
};
