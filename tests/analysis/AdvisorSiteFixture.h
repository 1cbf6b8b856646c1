#pragma once

#include <tests/support/TempHome.h>

#include <analysis/AnalyzeSite.h>
#include <analysis/cMultiPageAnalysis.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>
#include <platform/Date.h>
#include <platform/FolderItem.h>
#include <platform/ScriptedDialogs.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An advisor that runs one page rule only, so that a test sees that rule's section alone.
class OneRuleAdvisor : public AnalyzeSite
{
public:
    enum class Rule { Links, Images, Body };
    explicit OneRuleAdvisor(Rule rule) : m_rule(rule) {}

protected:
    void AnalyzeTitle() override {}
    void AnalyzeMeta() override {}
    void AnalyzeHeaders() override {}
    void AnalyzeLinks() override
    {
        if (m_rule == Rule::Links)
            AnalyzeSite::AnalyzeLinks();
    }
    void AnalyzeImages() override
    {
        if (m_rule == Rule::Images)
            AnalyzeSite::AnalyzeImages();
    }
    void AnalyzeBody() override
    {
        if (m_rule == Rule::Body)
            AnalyzeSite::AnalyzeBody();
    }

private:
    Rule m_rule;
};

// A project database and its site folder "site" in a temporary folder (HOME and the XDG folders
// pointed into it), small stop-word and bad-word lists in place of the application's, and every
// dialog recorded. Pages are files of the site folder with their facts written straight into the
// database, as the indexer would store them.
class AdvisorSiteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());

        m_savedStopwords = StringFunctions::Stopwords;
        m_savedSwearWords = mAnalyze::swearWords;
        auto stopwords = std::make_shared<platform::Dictionary>();
        for (const char *word : {"the", "a", "of", "and", "to", "in", "on"})
            stopwords->Value(QString::fromLatin1(word), QString());
        StringFunctions::Stopwords = stopwords;
        auto swearWords = std::make_shared<platform::Dictionary>();
        swearWords->Value(QStringLiteral("darn"), QString());
        mAnalyze::swearWords = swearWords;

        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("site")));
        m_db = std::make_unique<DBAnalyze>();
        m_db->NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        m_db->setInHibitMsgBox(true);
        m_db->SetWebsiteFolder(siteFolder());
    }

    void TearDown() override
    {
        EXPECT_EQ(m_dialogs.count(), 0) << "the advisor showed a dialog";
        m_db.reset();
        StringFunctions::Stopwords = m_savedStopwords;
        mAnalyze::swearWords = m_savedSwearWords;
    }

    QString sitePath(const QString &relative = {}) const
    {
        return m_dir.filePath(QStringLiteral("site")) + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    platform::FolderItem siteFolder() const { return platform::FolderItem(sitePath()); }

    void writeFile(const QString &path, const QByteArray &bytes = "<html></html>")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }

    // Writes the page file (relative to the site folder) and adds its row; returns its page id.
    qint64 addPage(const QString &relative, const QString &title = QStringLiteral("A page"))
    {
        writeFile(sitePath(relative));
        const platform::FolderItem item(sitePath(relative));
        platform::Date stored;
        const qint64 id = m_db->ourSiteAddURL(item, item.ModificationDate(), true, stored);
        EXPECT_GT(id, 0);
        setColumn(id, QStringLiteral("title"), title);
        return id;
    }

    void setColumn(qint64 id, const QString &column, const QVariant &value)
    {
        platform::Dictionary columns;
        columns.Value(column, value);
        m_db->SetColumnsForURL(QStringLiteral("ourWebsite"), id, columns);
    }
    void setLinkTotal(qint64 id, int total)
    {
        setColumn(id, QStringLiteral("outboundLinks"), total);
        setColumn(id, QStringLiteral("internalLinks"), 0);
    }
    void setMeta(qint64 id, const QString &name, const QString &caption)
    {
        EXPECT_GT(m_db->InsertMetaTag(id, name, caption), 0);
    }
    // Adds the link and keeps the page's link total in step with the links stored.
    void addLink(qint64 id, const QString &link, const QString &anchor)
    {
        EXPECT_TRUE(m_db->InsertAnchorForURL(id, link, anchor, QString(), false, ++m_position));
        setLinkTotal(id, ++m_linkTotals[id]);
    }
    void addImage(qint64 id, const QString &name, const QString &alt)
    {
        EXPECT_TRUE(m_db->InsertImageTag(id, name, alt, ++m_position));
    }
    void setBody(qint64 id, const QString &source) { EXPECT_TRUE(m_db->InsertBodyContent(id, source)); }

    // Runs the page run with only the rule given and returns its section.
    cSuggestionHeading runRule(OneRuleAdvisor::Rule rule, qint64 id, const QString &keywords = {})
    {
        OneRuleAdvisor advisor(rule);
        return runRule(advisor, id, keywords);
    }
    cSuggestionHeading runRule(OneRuleAdvisor &advisor, qint64 id, const QString &keywords = {})
    {
        if (!keywords.isEmpty())
            setMeta(id, QStringLiteral("keywords"), keywords);
        m_db->CommitDB();
        advisor.Analyze(id, m_db.get());
        EXPECT_EQ(advisor.allSuggestions->Headings.size(), 1u);
        return advisor.allSuggestions->Headings.empty() ? cSuggestionHeading() : advisor.allSuggestions->Headings.front();
    }

    // Statistics that count as made for keyword and urls; the test sets the figures afterwards.
    static std::shared_ptr<cMultiPageAnalysis> readyStatistics(const QString &keyword, const QStringList &urls)
    {
        auto statistics
            = std::make_shared<cMultiPageAnalysis>([](const QString &) { return cCompetitorPageInfo(); }, urls);
        statistics->Keyword = keyword;
        statistics->Analyze();
        return statistics;
    }

    // (type, message); messages as std::string so that a failing comparison prints them.
    using Item = std::pair<int, std::string>;
    static Item item(int type, const QString &message) { return {type, message.toStdString()}; }
    static std::vector<Item> items(const cSuggestionHeading &heading)
    {
        std::vector<Item> list;
        for (const cSuggestion &entry : heading.Items)
            list.emplace_back(entry.Type, entry.Message.toStdString());
        return list;
    }
    static std::vector<Item> children(const cSuggestion &suggestion)
    {
        std::vector<Item> list;
        for (const cSuggestion &child : suggestion.Items) {
            EXPECT_FALSE(child.HasChildren());
            list.emplace_back(child.Type, child.Message.toStdString());
        }
        return list;
    }
    // The suggestion whose message starts with start; null when there is none.
    static const cSuggestion *find(const cSuggestionHeading &heading, const QString &start)
    {
        for (const cSuggestion &entry : heading.Items) {
            if (entry.Message.startsWith(start))
                return &entry;
        }
        return nullptr;
    }
    static bool has(const cSuggestionHeading &heading, const QString &start) { return find(heading, start) != nullptr; }

    TempHome m_home; // HOME and the XDG folders, first: the folders below are made under its TMPDIR
    QTemporaryDir m_dir;
    std::unique_ptr<DBAnalyze> m_db;
    platform::ScriptedDialogs m_dialogs;

private:
    std::shared_ptr<platform::Dictionary> m_savedStopwords;
    std::shared_ptr<platform::Dictionary> m_savedSwearWords;
    std::map<qint64, int> m_linkTotals;
    qint32 m_position = 0;
};
