#pragma once

#include <tests/support/TempHome.h>

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <foundation/Preferences.h>
#include <platform/Dialogs.h>
#include <platform/FolderItem.h>
#include <platform/RecordSet.h>

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <vector>

// A spy project made through DBAnalyze in a temporary folder, with the column catalogue built as
// the application builds it at start. Every dialog is answered with its action button (or the
// queued answers) and remembered.
class SpyProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Preferences::Reset();
        mSPY::CreateHeadingMaps();
        mSPY::CreateListBoxChangeArrows();
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &request) {
            m_asked.push_back(request);
            platform::Dialogs::Button button = platform::Dialogs::Button::Action;
            if (!m_answers.empty()) {
                button = m_answers.front();
                m_answers.erase(m_answers.begin());
            }
            return platform::Dialogs::Response{button, {}};
        });
        m_db = std::make_unique<DBAnalyze>();
        m_db->NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(m_db->LastErrorCode(), 0);
    }

    void TearDown() override
    {
        m_db.reset();
        platform::Dialogs::setTestResponder({});
        Preferences::Reset();
    }

    // A urls row with the given columns (database names); its urlid.
    qint64 addUrl(const QVariantMap &columns)
    {
        QStringList names;
        QStringList marks;
        QVariantList binds;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            binds << it.value();
        }
        EXPECT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO urls (") + names.join(QLatin1Char(','))
                                         + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                     binds));
        return m_db->LastRowID();
    }

    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(sql, binds);
        if (!rs || rs->Eof())
            return {};
        return rs->IdxField(1).Value();
    }

    // The urlids a record set lists in its first field, sorted.
    static QList<qint64> ids(std::unique_ptr<platform::RecordSet> rs)
    {
        QList<qint64> out;
        for (; rs && !rs->Eof(); rs->MoveNext())
            out << rs->IdxField(1).Int64Value();
        std::sort(out.begin(), out.end());
        return out;
    }

    TempHome m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<DBAnalyze> m_db;
    std::vector<platform::Dialogs::Request> m_asked;
    std::vector<platform::Dialogs::Button> m_answers;
};
