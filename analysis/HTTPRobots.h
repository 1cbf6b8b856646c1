#pragma once

#include <foundation/PreferenceKeys.h>
#include <platform/FolderItem.h>

#include <QString>
#include <QStringList>

#include <vector>

// The crawler rules and sitemap addresses of a site folder's "robots.txt", kept as the file's own lines.
// Reads leniently (any line end, a UTF-8 byte order mark, directive words in any letter case) and groups
// the rules as crawlers do: a group is a run of "User-agent:" lines and the lines after it up to the next
// agent line that follows a rule. Edits change only the lines they concern, so a written file keeps the
// user's comments, blank lines, unknown fields and order, and means what it meant apart from the edit.
// Made fresh for each load, save or analysis, on the main thread.
class HTTPRobots final
{
public:
    // One rule: the file holds one per path within a group (a later line for the same path decides its kind).
    struct Rule
    {
        QString path;    // as in the file, trimmed; letter case counts
        QString agent;   // the group's agents in file order, joined by ", "; empty before any agent line
        QString kind;    // "Disallow" or "Allow"
        int group = -1;  // the group's index; -1 for rules before the first agent line
    };

    // A line of the file as read, or as an edit wrote it.
    struct Line
    {
        enum class Kind : unsigned char { Blank, Comment, Agent, Rule, Sitemap, Other };
        Kind kind = Kind::Blank;
        QString text;       // without its line end
        QString value;      // after the colon, trimmed: the agent, the rule's path or the address
        bool allow = false; // a rule: "Allow" rather than "Disallow"
        int group = -1;     // the group the line stands in; -1 before the first agent line
    };

    // Reads "robots.txt" of the folder when it exists, from the site folder with its checks
    // (platform::SiteFolder::read; a link that leads out is read through). A file there that is not read (a
    // named pipe, a device, a file over the limit, a read error) leaves the model as it was, ReadRefusal() says
    // why and SaveRobots then refuses to write over it.
    void ParseFromFile(const platform::FolderItem &folder);
    // "<path> was not read: <why>" when the last ParseFromFile found robots.txt and did not read it; empty otherwise.
    QString ReadRefusal() const { return m_readRefusal; }
    // Replaces the whole model with the lines of text.
    void ParseRobots(const QString &text);
    // At least one rule of either kind (sitemap lines and an empty "Disallow:" do not count).
    bool HasRobots() const;
    // Whether a crawler may not fetch path, whatever its agent: the longest stored path that begins path
    // decides (letter case counts), an "Allow" winning a tie; false when no rule or only "Allow" rules match.
    bool Disallow(const QString &path) const;
    // Whether the crawler whose product token is `agent` may not fetch path (an absolute path, with its
    // query), as RFC 9309 reads the file; this reading is the crawl's own and does not change Lines() or
    // Rules(). Keys are read with white space around the colon and letter case aside, "#" starts a comment
    // anywhere. The groups that name the token (letter case aside) decide, taken together; without one,
    // the "*" groups; without those, or for rules before any agent line, nothing is disallowed. Within them
    // the longest matching pattern (in octets) decides, an "Allow" winning a tie; "*" matches any run of
    // characters and a final "$" the end of the path. Patterns and path are compared in one
    // percent-encoded form (see CanonicalPath). "/robots.txt" is always allowed.
    bool DisallowFor(const QString &agent, const QString &path) const;

    // How a decision read the address: the scan reads it rule by rule; once that has read the address some
    // times over and cost twice what indexing it will (or the rules still to read will, at the mean of
    // those read), the address is indexed (its suffixes sorted) and the rules' later pieces are looked up
    // there, scanning a window first where the piece also occurs early.
    struct DecisionCost
    {
        qsizetype scannedOctets = 0;   // read by the scan, window reads included
        bool indexed = false;
        bool toured = false;           // the index made its table for far places
        bool scansFirst = false;       // most lookups found their piece near: each scanned a little first
        qint64 work = 0;               // the counted work of the scans, the index and its lookups (fixed units)
    };
    // The costs at which a decision changes its way. The defaults keep every decision within about 1.5
    // times the plain scan, and bounded for every address the crawl lets through; tests and benchmarks
    // set them to reach every way on small inputs, or to read by the scan alone.
    struct Tuning
    {
        qsizetype indexAfterReads = 16;   // the address is indexed no sooner than the scan has read it this many times
        // A longer address is only scanned: the longest the crawl lets through (a character of a path
        // becomes at most 9 octets once percent-encoded) is indexed. ~4 bytes an octet, ~90 with far places.
        qsizetype indexedOctets = qsizetype(9) * PreferenceKeys::kCrawlMaxURLLengthMost + 1;
        qsizetype window = 2048;          // octets a lookup scans before it asks the index for a far place
        // Far places are tabled no sooner than lookups have read this many lengths in windows that did not
        // find their piece and past them.
        qsizetype tourAfterReads = 16;
        // What a step of a lookup costs, in octets scanned: while most lookups find their piece within what
        // a lookup costs, each first scans that far (0: never, and windows are never shortened).
        qsizetype stepOctets = 16;
        qsizetype fewPlaces = 1024;       // a piece with no more places finds a far one among them, without a table
        // The index and its far table are taken only once the scan has cost twice what they will cost
        // (or the rules still to read will, at the mean of those read), and lookups scan first as far as
        // the scan reads for the work of one, all weighed in counted work (what the scan did, fixed
        // figures for the index); false: by the counts of octets above alone (tests reach every way with it).
        bool judgedByWork = true;
    };
    void SetTuning(const Tuning &tuning) { m_tuning = tuning; }
    bool DisallowFor(const QString &agent, const QString &path, DecisionCost *cost) const;

    // Writes "robots.txt" into the folder, replacing it whole by way of a temporary file. False, writing
    // nothing, when the folder is missing, when the file (or a link on its path) resolves outside the
    // folder, when the last ParseFromFile could not read the file there, or when it cannot be written; error
    // then says why.
    bool SaveRobots(const platform::FolderItem &folder, QString *error = nullptr) const;
    // The text SaveRobots writes: the lines, each ended by the file's own line end (LF for a new file).
    // Sitemap lines stay where they stood unless XMLFileLocations was changed: then they go, and the list
    // follows the other lines after an empty line.
    QString RobotsText() const;

    // The groups' agents, in file order.
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    QStringList GroupAgents(int group) const;
    const std::vector<Line> &Lines() const { return m_lines; }
    // The rules group by group, in file order.
    std::vector<Rule> Rules() const;
    // Every rule path, in rule order, each once.
    QStringList RulePaths() const;
    // The paths of the "Disallow" rules only, each once: the pages that will not be indexed.
    QStringList BlockedPaths() const;

    // Sets the rule for path ("Disallow" or "Allow") for the crawlers named by agents: in the first group
    // whose agents are the same (letter case aside, in any order), in place of a rule for the same path,
    // or before the first of its rules whose path begins the new one (so the first matching rule and the
    // longest one agree). An agent that stands in a group with others gets a group of its own first, a
    // copy of that group's lines, so the others keep their rules. Agents no group names get a new group
    // at the end. No agents: the lines before the first agent line. False when nothing changed.
    bool SetRule(const QStringList &agents, const QString &path, const QString &kind);
    // Removes the rule for path of that kind from the first group whose agents are the same that holds it.
    // A group left without rules gets an empty "Disallow:" in its place, so its crawlers stay allowed
    // everything rather than joining the next group or falling back to "*". False when nothing changed.
    bool RemoveRule(const QStringList &agents, const QString &path, const QString &kind);
    // Whether an edit, or a changed XMLFileLocations, makes RobotsText differ from the text parsed.
    bool Changed() const;

    // The agents a rule's agent text names: split at commas, trimmed, empty ones dropped.
    static QStringList AgentsOf(const QString &agentText);
    static QString AgentText(const QStringList &agents);

    QStringList XMLFileLocations;   // "Sitemap:" values in file order; an empty value is kept

private:
    struct Group
    {
        QStringList agents;
    };
    void classify();
    int findGroup(const QStringList &agents) const;
    int firstGroupNaming(const QString &agent) const;
    void splitOut(int group, const QString &agent);
    qsizetype insertionPoint(int group, const QString &path) const;
    qsizetype endOfMembers(int group) const;
    void insertLine(qsizetype at, const QString &text);

    // A rule as a decision reads it.
    struct Match
    {
        QString path;
        bool allow = false;
    };
    // A rule as the crawl reads it: its pattern in the canonical form, where a "*" left as such is the
    // wildcard and a final "$" the end (the characters themselves are encoded there).
    class AddressReader;
    struct Pattern
    {
        QByteArray text;
        bool allow = false;
        bool wild = false;   // a "*" in it: the reader of path finds the pieces after the first
        bool matches(QByteArrayView path, AddressReader &reader) const;
    };
    struct CrawlGroup
    {
        QStringList tokens;     // product tokens, lower case ("*" for any crawler)
        std::vector<Pattern> rules;
        qsizetype wildcards = 0;   // of them, those with a "*"
    };
    // Rules for the decisions, made when the lines change (a parse or an edit), not on each question.
    struct Decisions
    {
        std::vector<Match> all;           // every group's rules: Disallow
        std::vector<CrawlGroup> crawl;    // the groups as the crawl reads them, in file order
    };
    void buildDecisions();
    void buildCrawlGroups();
    // The form a path is compared in: UTF-8, "%XX" of an unreserved character decoded, every other "%XX"
    // in upper-case hex, non-ASCII octets, controls, space, a "%" that starts no "%XX", "*" and "$"
    // percent-encoded. Reserved characters stay as written ("/a%2Fb" is not "/a/b").
    // A pattern keeps its "*" and a final "$" as wildcards.
    static QByteArray CanonicalPath(QStringView path, bool pattern = false);
    static bool decide(const std::vector<const std::vector<Match> *> &sets, const QString &path);

    std::vector<Line> m_lines;
    std::vector<Group> m_groups;
    Decisions m_decisions;
    QStringList m_sitemapsAsRead;   // XMLFileLocations as the lines hold them
    QString m_eol = QStringLiteral("\n");
    QString m_readRefusal;
    bool m_unreadable = false; // the last ParseFromFile found a file it could not read
    bool m_changed = false;
    Tuning m_tuning;
};
