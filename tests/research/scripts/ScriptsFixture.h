#pragma once

#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/Preferences.h>
#include <platform/RecordSet.h>
#include <tests/support/TempHome.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

// An application database in a temporary home, set as the run's database, with fresh settings.
class ScriptsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        m_db = std::make_unique<DBInternal>();
        m_db->CreateSupportDB(QStringLiteral("Orvanta"));
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        DBGlobals::SetMyDB(m_db.get());
    }
    void TearDown() override
    {
        DBGlobals::SetMyDB(nullptr);
        m_db.reset();
        Preferences::Reset();
    }

    DBInternal &db() { return *m_db; }

    // Every row of "searchengines", one line each.
    QStringList engines()
    {
        QStringList rows;
        std::unique_ptr<platform::RecordSet> rs
            = m_db->SQLSelect(QStringLiteral("SELECT id,name,url,country,parsecode,type FROM searchengines ORDER BY id"));
        for (; rs && !rs->Eof(); rs->MoveNext()) {
            QStringList fields;
            for (int i = 1; i <= 6; ++i)
                fields << rs->IdxField(i).StringValue();
            rows << fields.join(u'|');
        }
        return rows;
    }

    qint64 addEngine(const QString &name, const QString &url, const QString &type = QStringLiteral("keyword"),
                     const QString &country = QStringLiteral("United States"))
    {
        m_db->SQLExecute(QStringLiteral("INSERT INTO searchengines (name,url,country,parsecode,type) VALUES (?,?,?,?,?)"),
                         {name, url, country, QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"), type});
        m_db->CommitDB();
        return m_db->LastRowID();
    }

private:
    TempHome m_home;
    std::unique_ptr<DBInternal> m_db;
};
