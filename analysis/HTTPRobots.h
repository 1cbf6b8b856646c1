#pragma once

#include <platform/FolderItem.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The crawler rules and sitemap addresses of a site folder's "robots.txt". Reads leniently (any line
// end, directive words in any letter case) and writes the whole file anew from what it holds: the
// lines it does not model (comments, other directives) under the agent they stood under, one
// "User-Agent:" line per rule, an empty line, then the sitemaps. Made fresh for each load, save or
// analysis, on the main thread.
class HTTPRobots final
{
public:
    struct Rule
    {
        QString path;    // as in the file, trimmed; letter case counts
        QString agent;   // of the latest "User-agent:" line before the rule; may be empty
        QString kind;    // "Disallow" or "Allow"
    };

    // The rules by path: one entry per path (letter case counts), in the order first seen; setting
    // a path again replaces its agent and kind in place. Look-ups are hashed, so a file of many
    // rules reads in linear time.
    class RuleMap
    {
    public:
        void Set(const QString &path, const QString &agent, const QString &kind);
        bool HasKey(const QString &path) const { return m_index.contains(path); }
        // The rule for path, or null.
        const Rule *Lookup(const QString &path) const;
        // Linear: the order of the others is kept.
        void Remove(const QString &path);
        void Clear();
        // Room for about n rules, so that a long file fills the map without growing it step by step.
        void Reserve(qsizetype n);
        int Count() const { return static_cast<int>(m_rules.size()); }
        bool isEmpty() const { return m_rules.empty(); }
        const std::vector<Rule> &Entries() const { return m_rules; }
        std::vector<Rule>::const_iterator begin() const { return m_rules.begin(); }
        std::vector<Rule>::const_iterator end() const { return m_rules.end(); }

    private:
        std::vector<Rule> m_rules;
        QHash<QString, std::size_t> m_index;   // path -> index into m_rules
    };

    // Reads "robots.txt" of the folder when it exists; a read failure leaves the model as it was.
    void ParseFromFile(const platform::FolderItem &folder);
    // Replaces the whole model with the rules and sitemaps of text.
    void ParseRobots(const QString &text);
    // At least one rule of either kind (sitemap lines alone do not count).
    bool HasRobots() const { return !dRobots.isEmpty(); }
    // Whether a crawler may not fetch path: the longest stored path that begins path decides (letter
    // case counts), an "Allow" winning a tie; false when no rule or only "Allow" rules match.
    bool Disallow(const QString &path) const;
    // Writes "robots.txt" into the folder, replacing it whole by way of a temporary file; false,
    // writing nothing, when the folder is missing or the file cannot be written.
    bool SaveRobots(const platform::FolderItem &folder) const;
    // The text SaveRobots writes: per rule a "User-Agent:" line and its rule line, an empty line,
    // then one "Sitemap: " line per address ended by the platform line end.
    QString RobotsText() const;

    const std::vector<Rule> &Rules() const { return dRobots.Entries(); }
    // Adds the rule, or replaces the rule for the same path (agent and kind together), keeping its place.
    void SetRule(const QString &path, const QString &agent, const QString &kind) { dRobots.Set(path, agent, kind); }
    void ClearRules() { dRobots.Clear(); }
    // Every rule path, in rule order.
    QStringList RulePaths() const;
    // The paths of the "Disallow" rules only: the pages that will not be indexed.
    QStringList BlockedPaths() const;

    // A line of the file that is neither a rule, an agent line nor a sitemap (a comment, "Crawl-delay:",
    // an empty "Disallow:"), trimmed, with the agent of the latest "User-agent:" line before it.
    struct OtherLine
    {
        QString agent;
        QString text;
    };

    RuleMap dRobots;                // the rules, one per path
    // The other lines as read, in file order; written back so that a save keeps what the lists cannot show.
    std::vector<OtherLine> OtherLines;
    QStringList XMLFileLocations;   // "Sitemap:" values in file order; an empty value is kept

protected:
    QString Content;                // the text last parsed, line ends made LF
};
