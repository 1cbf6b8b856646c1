#pragma once

#include "DbTestFixture.h"

#include <db/DBAnalyze.h>
#include <foundation/Preferences.h>
#include <platform/Date.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

// A project database in a temporary folder with a site folder "site" beside it; pages are real
// files, added and indexed through the database's own writers.
class ProjectFixture : public DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        Preferences::Reset();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("site")));
        m_db = std::make_unique<DBAnalyze>();
        m_db->NewDB(QStringLiteral("project.orvp"), folder());
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        m_db->SetWebsiteFolder(siteFolder());
    }

    void TearDown() override
    {
        m_db.reset();
        Preferences::Reset();
        DbTestFixture::TearDown();
    }

    platform::FolderItem siteFolder() const { return platform::FolderItem(path(QStringLiteral("site"))); }
    // The full URL of a page of the site folder.
    QString full(const QString &relative) const { return siteFolder().URLPath() + relative; }

    // Writes the page file (folders made as needed) and adds its row.
    qint64 addPage(const QString &relative, const QString &title = {})
    {
        const QString file = path(QStringLiteral("site/") + relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return -1;
        out.write("<html></html>");
        out.close();
        platform::Date stored(2000, 1, 1);
        const qint64 id = m_db->ourSiteAddURL(platform::FolderItem(file), platform::Date(2024, 1, 2, 3, 4, 5), true, stored);
        if (!title.isNull())
            m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET title=? WHERE urlid=?"), {title, id});
        return id;
    }

    // The first field of the first row, or an invalid variant.
    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(sql, binds);
        if (!rs || rs->Eof())
            return {};
        return rs->IdxField(1).Value();
    }

    // Every row of a one-column query, as text.
    QStringList column(const QString &sql, const QVariantList &binds = {})
    {
        QStringList values;
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(sql, binds);
        for (; rs && !rs->Eof(); rs->MoveNext())
            values << rs->IdxField(1).StringValue();
        return values;
    }

    std::unique_ptr<DBAnalyze> m_db;
};
