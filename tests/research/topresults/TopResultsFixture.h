/*
 * Gives the top results tests a temporary home holding an application database and a project
 * database, plus a messenger that records what it is sent. SetUp publishes the application
 * database through DBGlobals, and a test then fills its searchengines table with addEngine.
 * resultPage and linkPattern belong together: one writes the links that the other captures. After
 * a check, storedResults turns the project's rows into strings that are easy to compare.
 */
#pragma once

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/Preferences.h>
#include <foundation/messenger.h>
#include <platform/FolderItem.h>
#include <platform/RecordSet.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// Receives the top results check's messages.
class RecordingMessenger : public messenger
{
public:
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        // Both lists grow together, so names[i] belongs to values[i], and the callback already
        // finds its own message recorded.
        names << name;
        values << value;
        // Calling an empty std::function throws, so the callback stays optional only through this
        // test.
        if (onMessage)
            onMessage(name, value);
        return true;
    }
    QStringList names;
    QVariantList values;
    std::function<void(const QString &, const QVariant &)> onMessage;
};

// An application database with no engines but the test's own, and a project database, both in a
// temporary home.
class TopResultsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        m_app = std::make_unique<DBInternal>();
        m_app->CreateSupportDB(QStringLiteral("Orvanta"));
        ASSERT_EQ(m_app->LastErrorCode(), 0);
        // Clears the engines present after creation, so that only those a test adds can be listed
        // or queried.
        ASSERT_TRUE(m_app->SQLExecute(QStringLiteral("DELETE FROM searchengines")));
        m_app->CommitDB();
        DBGlobals::SetMyDB(m_app.get());
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<DBAnalyze>();
        m_db->NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(m_db->LastErrorCode(), 0);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion stopped SetUp, so either pointer may
        // still be null here, which reset accepts. The global pointer is cleared before the
        // database it refers to is destroyed.
        m_db.reset();
        DBGlobals::SetMyDB(nullptr);
        m_app.reset();
        Preferences::Reset();
    }

    qint64 addEngine(const QString &name, const QString &url, const QString &parseCode,
                     const QString &country = QStringLiteral("United States"))
    {
        m_app->SQLExecute(QStringLiteral("INSERT INTO searchengines (name,url,country,parsecode,type) VALUES (?,?,?,?,?)"),
                          {name, url, country, parseCode, QStringLiteral("keyword")});
        m_app->CommitDB();
        return m_app->LastRowID();
    }

    // "keyword|seId|rank|url|title" per stored result, by keyword, engine and rank.
    QStringList storedResults()
    {
        QStringList rows;
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(
            QStringLiteral("SELECT keyword,seId,rank,url,title FROM seResults ORDER BY keyword,seId,rank"));
        // A null record set yields an empty list here, just as a table without rows does.
        for (; rs && !rs->Eof(); rs->MoveNext()) {
            QStringList fields;
            // IdxField counts from 1, so 1 to 5 are the five selected columns.
            for (int i = 1; i <= 5; ++i)
                fields << rs->IdxField(i).StringValue();
            rows << fields.join(u'|');
        }
        return rows;
    }

    // Gives an empty array when the file cannot be opened. ORVANTA_FIXTURES must be a string
    // literal, because it is joined to the path at compile time.
    static QByteArray fixture(const char *name)
    {
        QFile file(QStringLiteral(ORVANTA_FIXTURES "/research/") + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A result page of n links "<a href="http://site<i>.example/page">Result <i></a>".
    static QByteArray resultPage(int n)
    {
        QByteArray page = "<html><body>";
        for (int i = 1; i <= n; ++i)
            page += "<a class=\"r\" href=\"http://site" + QByteArray::number(i) + ".example/page\">Result " + QByteArray::number(i)
                + "</a>\n";
        return page + "</body></html>";
    }
    // Group 1 is the address and group 2 the title. The lazy (.*?) stops at the nearest closing
    // tag, and the fixed part must stay identical to the markup in resultPage.
    static QString linkPattern() { return QStringLiteral("<a class=\"r\" href=\"([^\"]*)\">(.*?)</a>"); }

    // Members are destroyed in reverse order, so the databases go before the folders they live in.
    TempHome m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<DBInternal> m_app;
    std::unique_ptr<DBAnalyze> m_db;
};
