#pragma once

#include <tests/support/TempHome.h>

#include <analysis/AnalyzeSite.h>
#include <analysis/cMultiPageAnalysis.h>
#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>
#include <platform/Date.h>
#include <platform/FolderItem.h>
#include <platform/ScriptedDialogs.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a generated page carries into the project database; an unset meta tag has no row.
struct PageFacts
{
    QString title;
    std::optional<QString> keywords;
    std::optional<QString> description;
    std::optional<QString> language = QStringLiteral("en");
    std::optional<QString> robots;
    qint32 pageSize = 1000;
    struct Heading
    {
        QString level;
        QString caption;
        qint32 position;
    };
    std::vector<Heading> headings;
};

// The advisor with the rules that are not judged here switched off, so a test sees only the
// sections it is about.
class PageRulesAdvisor : public AnalyzeSite
{
protected:
    void AnalyzeLinks() override {}
    void AnalyzeImages() override {}
    void AnalyzeBody() override {}
};

// A project database in a temporary folder (HOME and the XDG folders pointed into it), a site folder,
// a small stop-word list in place of the application's, and every dialog recorded.
class AdvisorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());

        m_savedStopwords = StringFunctions::Stopwords;
        auto stopwords = std::make_shared<platform::Dictionary>();
        for (const char *word : {"the", "a", "of", "and", "for", "in", "to", "is", "on", "with"})
            stopwords->Value(QString::fromLatin1(word), QString());
        StringFunctions::Stopwords = stopwords;

        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("site")));
        m_db = std::make_unique<DBAnalyze>();
        m_db->NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        m_db->setInHibitMsgBox(true);
        m_db->SetWebsiteFolder(platform::FolderItem(m_dir.filePath(QStringLiteral("site"))));
    }

    void TearDown() override
    {
        EXPECT_EQ(m_dialogs.count(), 0) << "the advisor showed a dialog";
        m_db.reset();
        StringFunctions::Stopwords = m_savedStopwords;
    }

    // Adds a page file to the site folder and its facts to the database; returns its page id.
    qint64 addPage(const PageFacts &facts)
    {
        const QString path = m_dir.filePath(QStringLiteral("site/page%1.html").arg(++m_pages));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
        file.close();

        const platform::FolderItem item(path);
        platform::Date stored;
        const qint64 id = m_db->ourSiteAddURL(item, item.ModificationDate(), true, stored);
        EXPECT_GT(id, 0);
        platform::Dictionary columns;
        columns.Value(QStringLiteral("title"), facts.title);
        columns.Value(QStringLiteral("pageSize"), facts.pageSize);
        m_db->SetColumnsForURL(QStringLiteral("ourWebsite"), id, columns);
        const std::pair<const char *, const std::optional<QString> &> metas[] = {
            {"keywords", facts.keywords},
            {"description", facts.description},
            {"content-language", facts.language},
            {"robots", facts.robots},
        };
        for (const auto &[name, value] : metas) {
            if (value) {
                EXPECT_GT(m_db->InsertMetaTag(id, QString::fromLatin1(name), *value), 0);
            }
        }
        for (const PageFacts::Heading &heading : facts.headings)
            EXPECT_TRUE(m_db->InsertHeaderTag(id, heading.level, heading.caption, heading.position));
        m_db->CommitDB();
        return id;
    }

    // Statistics that count as made for keyword and urls, with the given figures set afterwards.
    static std::shared_ptr<cMultiPageAnalysis> readyStatistics(const QString &keyword, const QStringList &urls)
    {
        auto statistics = std::make_shared<cMultiPageAnalysis>(
            [](const QString &) { return cCompetitorPageInfo(); }, urls);
        statistics->Keyword = keyword;
        statistics->Analyze();
        return statistics;
    }

    // Runs the page rules on the page and returns the section of that name (fails the test without it).
    cSuggestionHeading section(AnalyzeSite &advisor, qint64 id, const QString &name)
    {
        advisor.Analyze(id, m_db.get());
        for (const cSuggestionHeading &heading : advisor.allSuggestions->Headings) {
            if (heading.Heading == name)
                return heading;
        }
        ADD_FAILURE() << "no section " << name.toStdString();
        return {};
    }

    // A section's suggestions as (type, message) pairs, for whole-list comparisons.
    static std::vector<std::pair<int, QString>> items(const cSuggestionHeading &heading)
    {
        std::vector<std::pair<int, QString>> list;
        for (const cSuggestion &item : heading.Items) {
            EXPECT_FALSE(item.HasChildren());
            list.emplace_back(item.Type, item.Message);
        }
        return list;
    }

    static bool hasMessage(const cSuggestionHeading &heading, const QString &message)
    {
        for (const cSuggestion &item : heading.Items) {
            if (item.Message == message)
                return true;
        }
        return false;
    }

    TempHome m_home; // HOME and the XDG folders, first: the folders below are made under its TMPDIR
    QTemporaryDir m_dir;
    std::unique_ptr<DBAnalyze> m_db;
    platform::ScriptedDialogs m_dialogs;

private:
    std::shared_ptr<platform::Dictionary> m_savedStopwords;
    int m_pages = 0;
};

// gtest prints QStrings as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
