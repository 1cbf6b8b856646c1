#include "HTTPRobots.h"
#include "RobotsAddressIndex.h"
#include "TwoWaySearch.h"

#include <foundation/FileCommands.h>
#include <platform/SafeFile.h>
#include <platform/SiteFolder.h>
#include <platform/TextEncoding.h>
#include <platform/text.h>

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace {

const QString kDisallow = QStringLiteral("Disallow");
const QString kAllow = QStringLiteral("Allow");
constexpr int kNoGroup = -2;   // no group has the agents asked for (-1 is the lines before any agent line)

// A line end inside a value would start a directive of its own in the written file.
QString oneLine(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('\r'));
    result.remove(QLatin1Char('\n'));
    return result.trimmed();
}

// Agents compare as crawlers compare them: letter case aside, as a set; "a, b" on one line names two.
QStringList agentKey(const QStringList &agents)
{
    QStringList key;
    for (const QString &agent : HTTPRobots::AgentsOf(HTTPRobots::AgentText(agents)))
        key << agent.toLower();
    key.sort();
    key.removeDuplicates();
    return key;
}

QString ruleText(const QString &kind, const QString &path)
{
    return path.isEmpty() ? kind + QLatin1Char(':') : kind + QStringLiteral(": ") + path;
}

} // namespace

void HTTPRobots::ParseFromFile(const platform::FolderItem &folder)
{
    if (!FileCommands::FileIsOK(folder))
        return;
    m_readRefusal.clear();
    m_unreadable = false;
    // From the site folder, with its checks: a named pipe, a device or a huge file is named, never read.
    const platform::SiteFileRead read
        = platform::SiteFolder(folder).read(QStringLiteral("robots.txt"), platform::kMaxSiteFileBytes,
                                            platform::SiteFolder::LinksOut::ReadThrough);
    if (read.outcome == platform::SiteFileRead::Outcome::Missing)
        return;
    if (!read.isRead()) {
        m_readRefusal = platform::siteFileNotReadText(folder.Child(QStringLiteral("robots.txt")).NativePath(), read.why);
        // A folder replaced since it was pinned is refused by the write too, with its own words.
        m_unreadable = !read.replaced;
        return;
    }
    const QByteArray &bytes = read.bytes;
    // The writer writes UTF-8; an older file in a single-byte charset still reads character by character.
    ParseRobots(platform::TextEncoding::IsValidUTF8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes));
}

void HTTPRobots::ParseRobots(const QString &text)
{
    QStringView all(text);
    // A byte order mark would hide the first directive; crawlers skip it, and the file is written without.
    if (all.startsWith(QChar(0xFEFF)))
        all = all.mid(1);
    // New lines are written with the file's own line end.
    m_eol = QStringLiteral("\n");
    const auto lineEnd = std::find_if(all.begin(), all.end(), [](QChar c) { return c == u'\n' || c == u'\r'; });
    if (lineEnd != all.end()) {
        const QStringView rest = all.mid(lineEnd - all.begin());
        m_eol = rest.startsWith(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : rest.left(1).toString();
    }

    m_lines.clear();
    qsizetype from = 0;
    while (from < all.size()) {
        qsizetype to = from;
        while (to < all.size() && all[to] != u'\n' && all[to] != u'\r')
            ++to;
        Line line;
        line.text = all.mid(from, to - from).toString();
        m_lines.push_back(std::move(line));
        if (to + 1 < all.size() && all[to] == u'\r' && all[to + 1] == u'\n')
            ++to;
        from = to + 1;
    }
    classify();
    XMLFileLocations.clear();
    for (const Line &line : m_lines)
        if (line.kind == Line::Kind::Sitemap)
            XMLFileLocations.append(line.value);
    m_sitemapsAsRead = XMLFileLocations;
    m_changed = false;
}

void HTTPRobots::classify()
{
    m_groups.clear();
    int group = -1;
    bool sawRule = false;   // an agent line after a rule starts the next group
    for (Line &line : m_lines) {
        line.value.clear();
        line.allow = false;
        const QStringView trimmed = QStringView(line.text).trimmed();
        const qsizetype colon = trimmed.indexOf(u':');
        if (trimmed.isEmpty()) {
            line.kind = Line::Kind::Blank;
        } else if (trimmed.startsWith(u'#')) {
            line.kind = Line::Kind::Comment;
        } else if (colon < 0) {
            line.kind = Line::Kind::Other;
        } else {
            // White space before the colon stays in the key, so "Disallow :" is no directive.
            const QStringView key = trimmed.left(colon + 1);
            const QStringView value = trimmed.mid(colon + 1).trimmed();
            if (key.compare(QLatin1String("Sitemap:"), Qt::CaseInsensitive) == 0) {
                line.kind = Line::Kind::Sitemap;
                line.value = value.toString();
            } else if (key.compare(QLatin1String("User-agent:"), Qt::CaseInsensitive) == 0) {
                if (group < 0 || sawRule) {
                    m_groups.push_back({});
                    group = static_cast<int>(m_groups.size()) - 1;
                    sawRule = false;
                }
                line.kind = Line::Kind::Agent;
                line.value = value.toString();
                m_groups.back().agents << line.value;
            } else if (key.compare(QLatin1String("Disallow:"), Qt::CaseInsensitive) == 0
                       || key.compare(QLatin1String("Allow:"), Qt::CaseInsensitive) == 0) {
                // An empty "Disallow:" blocks nothing, yet it is a rule line: it ends the group's agent lines.
                line.kind = Line::Kind::Rule;
                line.allow = key.size() == 6;
                line.value = value.toString();
                sawRule = true;
            } else {
                line.kind = Line::Kind::Other;
            }
        }
        line.group = group;
    }
    buildDecisions();
}

bool HTTPRobots::HasRobots() const
{
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [](const Line &line) { return line.kind == Line::Kind::Rule && (line.allow || !line.value.isEmpty()); });
}

QStringList HTTPRobots::GroupAgents(int group) const
{
    return group >= 0 && group < GroupCount() ? m_groups[static_cast<std::size_t>(group)].agents : QStringList();
}

std::vector<HTTPRobots::Rule> HTTPRobots::Rules() const
{
    std::vector<Rule> rules;
    QHash<QString, std::size_t> index;   // path -> rule, within the current group
    int group = kNoGroup;
    QString agent;
    for (const Line &line : m_lines) {
        if (line.kind != Line::Kind::Rule || (!line.allow && line.value.isEmpty()))
            continue;
        if (line.group != group) {
            group = line.group;
            agent = AgentText(GroupAgents(group));
            index.clear();
        }
        const QString &kind = line.allow ? kAllow : kDisallow;
        const auto found = index.constFind(line.value);
        if (found != index.constEnd()) {
            rules[*found].kind = kind;
            continue;
        }
        index.insert(line.value, rules.size());
        rules.push_back({line.value, agent, kind, group});
    }
    return rules;
}

void HTTPRobots::buildDecisions()
{
    m_decisions = Decisions();
    for (const Rule &rule : Rules())
        m_decisions.all.push_back({rule.path, rule.kind == kAllow});
    buildCrawlGroups();
}

void HTTPRobots::buildCrawlGroups()
{
    // Read from the lines' text on its own terms, so the editor's reading of the same lines stays as it is.
    bool afterRule = true;   // an agent line after a rule (or first of all) starts a group
    for (const Line &line : m_lines) {
        QStringView text(line.text);
        if (const qsizetype hash = text.indexOf(u'#'); hash >= 0)
            text = text.left(hash);
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = text.left(colon).trimmed();
        const QStringView value = text.mid(colon + 1).trimmed();
        if (key.compare(QLatin1String("user-agent"), Qt::CaseInsensitive) == 0) {
            if (afterRule)
                m_decisions.crawl.emplace_back();
            afterRule = false;
            // The product token: "*", or the leading letters, "-" and "_" ("Googlebot/2.1" names "googlebot").
            qsizetype n = 0;
            const auto tokenChar = [](char16_t c) {
                return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_';
            };
            while (n < value.size() && tokenChar(value[n].unicode()))
                ++n;
            const QString token = value.startsWith(u'*') ? QStringLiteral("*") : value.left(n).toString().toLower();
            if (!token.isEmpty())
                m_decisions.crawl.back().tokens << token;
            continue;
        }
        const bool allow = key.compare(QLatin1String("allow"), Qt::CaseInsensitive) == 0;
        if (!allow && key.compare(QLatin1String("disallow"), Qt::CaseInsensitive) != 0)
            continue;   // sitemaps and unknown records leave the group as it is
        afterRule = true;
        if (m_decisions.crawl.empty() || value.isEmpty())
            continue;   // no group yet; an empty pattern matches nothing
        CrawlGroup &group = m_decisions.crawl.back();
        Pattern pattern{CanonicalPath(value, true), allow};
        pattern.wild = pattern.text.contains('*');
        group.wildcards += pattern.wild ? 1 : 0;
        group.rules.push_back(std::move(pattern));
    }
}

QByteArray HTTPRobots::CanonicalPath(QStringView path, bool pattern)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    const auto unreserved = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
               || c == '~';
    };
    QByteArray bytes = path.toUtf8();
    const qsizetype size = bytes.size();
    // Whether the octet at i stays as it is; most paths are made of such octets only.
    const auto kept = [&bytes, size, pattern](qsizetype i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '*' || c == '$')
            return pattern && (c == '*' || i + 1 == size);
        return c > 0x20 && c < 0x7F && c != '%';
    };
    qsizetype first = 0;
    while (first < size && kept(first))
        ++first;
    if (first == size)
        return bytes;
    QByteArray out(first + (size - first) * 3, Qt::Uninitialized);
    char *to = out.data() + first;
    std::copy(bytes.cbegin(), bytes.cbegin() + first, out.data());
    const auto encode = [&to](unsigned char c) {
        *to++ = '%';
        *to++ = kHex[c >> 4];
        *to++ = kHex[c & 15];
    };
    for (qsizetype i = first; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (kept(i)) {
            *to++ = char(c);
        } else if (c == '%' && i + 2 < size && hexValue(bytes[i + 1]) >= 0 && hexValue(bytes[i + 2]) >= 0) {
            const auto decoded = static_cast<unsigned char>(hexValue(bytes[i + 1]) * 16 + hexValue(bytes[i + 2]));
            if (unreserved(decoded))
                *to++ = char(decoded);
            else
                encode(decoded);
            i += 2;
        } else {
            encode(c);
        }
    }
    out.truncate(to - out.data());
    return out;
}

namespace {

// What the parts of a decision cost, in units of counted work: a unit is about what memchr spends
// passing one octet, and the figures are a typical machine's, whose ratios are what matters. A decision
// weighs its scan against the index by these counts, so that the way it takes depends on the rules and
// the address alone, never on what else the machine is doing. An octet compared costs some fifty times
// one that memchr passes, so the scan counts the two apart; its search is linear (TwoWaySearch), so what
// it counts is what it costs, whatever the pieces and the address.
namespace work {
constexpr qint64 kSkipped = 1;          // an octet memchr passes over
constexpr qint64 kCompared = 56;        // an octet the search compares with its piece or looks at for it
constexpr qint64 kCall = 200;           // a memchr call of the search, past the octets it passes
constexpr qint64 kStepped = 256;        // a place whose shift the search looks up (each waits for the last)
constexpr qint64 kTable = 4096;         // a shift table made
constexpr qint64 kFactorised = 112;     // an octet of a piece factorised for the two-way search (two comparisons)
constexpr qint64 kScan = 640;           // a scan set up
constexpr qint64 kTried = 256;          // a place of the piece's first octet compared with the piece, past its octets
constexpr qint64 kSearch = 1280;        // a search set up past the places tried
constexpr qint64 kIndexOctet = 5760;    // sorting the suffixes and tabling pairs and blocks, an octet
constexpr qint64 kTableEntry = 768;     // the far table: a merge step per place and level
constexpr qint64 kLookup = 19200;       // a piece's run found and its extremes read
constexpr qint64 kFar = 12800;          // a far place asked of the table
} // namespace work

} // namespace

// Reads one address for the pieces of one decision's rules: by scanning from where the rule stands, as a
// single rule would, until the scanning has read the address some times over and has cost twice what
// indexing it will (its suffixes sorted); then through the index. So the index, where it spares nothing,
// adds at most half of what the scan cost. Where the rules read so far show that those still to read will
// spare twice its cost (at their mean), it is made sooner, once what it would have spared comes to a 32nd
// of its cost: a long file of alike rules does not wait to be half read. The index answers at once where
// a piece is missing or first occurs late; where it also occurs early, a piece of few places takes the
// first after the place among them, and one of many scans a window first, at least as long as a lookup
// costs in scanning, so that a lookup never costs much more than the scan would; it asks the index for a
// far place only once scanning on has cost (or will) twice what tabling the far places will. While most
// lookups find their piece within what a lookup costs, each first scans that far. Costs are counted work
// (see work:: above): what the scan did, and fixed figures for the index's parts; the octets a lookup's
// cost buys are worked out once the index is made, and again after each address's length scanned, not on
// every lookup.
class HTTPRobots::AddressReader
{
public:
    // rules: how many wildcard rules the decision may read (each announced by read()): only they read past
    // their first piece.
    AddressReader(QByteArrayView address, const Tuning &tuning, qsizetype rules)
        : m_address(address)
        , m_tuning(tuning)
        , m_rules(rules)
    {
        const qsizetype size = m_address.size();
        m_indexable = size > 0 && size <= m_tuning.indexedOctets;
        if (m_indexable)
            m_indexAfter = m_tuning.indexAfterReads * size;
    }
    // As address.indexOf(piece, from).
    qsizetype find(QByteArrayView piece, qsizetype from);
    void read() { ++m_rulesRead; }   // a rule is read next
    DecisionCost cost;

private:
    // The first place in [from, to - piece.size()] where piece begins, or -1; counted as read and worked.
    qsizetype scan(QByteArrayView piece, qsizetype from, qsizetype to);
    qsizetype lookUp(QByteArrayView piece, qsizetype from, qsizetype scanFrom);
    // Whether the index is made now: the scan has read enough and, judged by work, cost (or will) twice its making.
    bool indexPays() const;
    // Whether the far places are tabled now: what it would have spared (windows read in vain and the
    // scanning on past them, less the shorter windows and the asking) has come to twice the table.
    bool tablePays() const;
    // Whether what a part of the index spares comes to twice its cost: spared, over the rules read since
    // it could spare; or will, at that mean, over the rules still to read, once it has come to a 32nd of
    // its cost.
    bool pays(qint64 spared, qint64 twiceCost, qsizetype rulesSince) const;
    // Twice what tabling the far places costs: the table holds every place once per level of its merge.
    static qint64 tableWork(qsizetype size)
    {
        return 2 * work::kTableEntry * size * std::max<qint64>(1, std::bit_width(quint64(size)) - 1);
    }
    // What a scanned octet has cost so far, and the octets the scan reads for a lookup and a far place.
    void weigh();
    // What a lookup of the piece costs, in octets scanned: it walks the piece and searches runs of the
    // sorted order, about as many steps as the piece has octets and a few besides; judged by work, at
    // least what the scan reads for the work of a lookup.
    qsizetype lookupOctets(QByteArrayView piece) const;
    // The first scan of a lookup: never less than a few hundred octets, where a short read of many pieces
    // costs more an octet than a long one.
    qsizetype nearOctets(QByteArrayView piece) const { return std::max<qsizetype>(lookupOctets(piece), 512); }
    // The window before a far place is asked of the table, once it is made.
    qsizetype tabledWindow(QByteArrayView piece) const;

    QByteArrayView m_address;
    const Tuning &m_tuning;
    bool m_indexable = false;      // not longer than an index is made for
    qsizetype m_indexAfter = 0;    // octets scanned before the index is weighed
    qint64 m_scanWork = 0;         // the work of every scan so far
    qint64 m_octetsWork = 0;       // of it, what the octets read cost (without setting up and trying places)
    // Of it before the index, what the index would have spared: the scans that found nothing (it answers
    // them at once); and what the index with its far table would have: those and what the scans that found
    // their piece cost past a lookup that asks for a far place.
    qint64 m_vain = 0;
    qint64 m_spared = 0;
    qsizetype m_rules = 0;         // wildcard rules the decision may read
    qsizetype m_rulesRead = 0;     // of them, those read so far
    qsizetype m_rulesIndexed = 0;  // rules read when the index was made
    std::optional<RobotsAddressIndex> m_index;
    qsizetype m_weighAt = 0;       // octets scanned at which what an octet costs is worked out again
    qint64 m_octetWork = 1;        // what a scanned octet has cost, on the mean (its reading alone)
    qsizetype m_lookupScan = 0;    // octets the scan reads for the work of a lookup
    qsizetype m_farScan = 0;       // and for the work of a far place asked
    qint64 m_tableWork = 0;        // twice the work of tabling the far places
    qsizetype m_scannedOn = 0;   // octets of windows read in vain and scanned past them, the far places not tabled
    qsizetype m_lookups = 0;     // pieces looked up since the index was made
    qsizetype m_near = 0;        // of them, found within their first scan's reach
    qint64 m_tableRent = 0;      // what the table would have spared so far
};

qsizetype HTTPRobots::AddressReader::scan(QByteArrayView piece, qsizetype from, qsizetype to)
{
    if (from > to)
        return -1;
    const QByteArrayView range = m_address.sliced(from, to - from);
    qsizetype found = -1;
    qint64 worked = work::kScan;
    qint64 octetsWorked = 0;
    // Most pieces are found soon after their first octet: a few of those are tried at once, which costs
    // less than a search sets up; past them the search goes on.
    if (piece.size() > 1 && range.size() >= piece.size()) {
        const char *begin = range.data();
        const char *last = begin + (range.size() - piece.size());   // the last place the piece may begin
        const char *at = begin;
        for (int tried = 0; tried < 2 && at <= last; ++tried) {
            const char *hit = static_cast<const char *>(std::memchr(at, piece[0], std::size_t(last - at + 1)));
            octetsWorked += ((hit ? hit : last) - at + 1) * work::kSkipped;
            at = hit;
            if (!at)
                break;
            worked += work::kTried + (piece.size() - 1) * work::kSkipped;   // memcmp reads about as fast as memchr
            if (std::memcmp(at + 1, piece.data() + 1, std::size_t(piece.size() - 1)) == 0) {
                found = at - begin;
                break;
            }
            ++at;
        }
        if (found < 0 && at && at <= last) {
            const QByteArrayView rest = range.sliced(at - begin);
            TwoWaySearch::Counts counts;
            const qsizetype later = TwoWaySearch::find(rest, piece, counts);
            if (later >= 0)
                found = at - begin + later;
            worked += work::kSearch;
            octetsWorked += counts.skipped * work::kSkipped + counts.calls * work::kCall + counts.compared * work::kCompared
                            + counts.stepped * work::kStepped + counts.tables * work::kTable
                            + counts.factorised * work::kFactorised;
        }
    } else {
        found = range.indexOf(piece);   // memchr for a piece of one octet
        octetsWorked += (found < 0 ? range.size() : found + 1) * work::kSkipped;
    }
    worked += octetsWorked;
    m_scanWork += worked;
    m_octetsWork += octetsWorked;
    if (!m_index) {
        m_vain += found < 0 ? worked : 0;
        m_spared += found < 0 ? worked : std::max<qint64>(0, worked - work::kLookup - 2 * work::kFar);
    }
    cost.work += worked;
    cost.scannedOctets += found < 0 ? to - from : found + piece.size();
    return found < 0 ? -1 : from + found;
}

namespace {
constexpr qsizetype kMeanOfRules = 64;   // the fewest rules whose mean tells what the rest will cost
} // namespace

bool HTTPRobots::AddressReader::pays(qint64 spared, qint64 twiceCost, qsizetype rulesSince) const
{
    if (spared >= twiceCost)
        return true;
    // A mean of a few rules vouches for little: a file's costly rules may all come first.
    if (spared < twiceCost / 64 || rulesSince < kMeanOfRules)
        return false;
    return spared / rulesSince * (m_rules - m_rulesRead) >= twiceCost;
}

bool HTTPRobots::AddressReader::indexPays() const
{
    if (!m_indexable || cost.scannedOctets < m_indexAfter)
        return false;
    // The scan is the rent: twice the index's cost paid in it, or ahead in what the index would spare, or
    // the index and its table, twice the cost of both.
    const qsizetype size = m_address.size();
    const qint64 twiceIndex = 2 * work::kIndexOctet * size;
    return !m_tuning.judgedByWork || m_scanWork >= twiceIndex
        || pays(m_vain, twiceIndex, m_rulesRead) || pays(m_spared, twiceIndex + tableWork(size), m_rulesRead);
}

void HTTPRobots::AddressReader::weigh()
{
    m_weighAt = cost.scannedOctets + m_address.size();
    m_octetWork = std::max<qint64>(1, m_octetsWork / std::max<qsizetype>(1, cost.scannedOctets));
    m_lookupScan = qsizetype(work::kLookup / m_octetWork);
    m_farScan = qsizetype(work::kFar / m_octetWork);
}

qsizetype HTTPRobots::AddressReader::lookupOctets(QByteArrayView piece) const
{
    const qsizetype steps = (piece.size() + 4) * m_tuning.stepOctets;
    if (!m_tuning.judgedByWork || m_tuning.stepOctets == 0)
        return steps;
    return std::max(steps, m_lookupScan);
}

qsizetype HTTPRobots::AddressReader::tabledWindow(QByteArrayView piece) const
{
    if (m_tuning.stepOctets == 0)
        return m_tuning.window;
    const qsizetype steps = std::min(m_tuning.window, lookupOctets(piece));
    if (!m_tuning.judgedByWork)
        return steps;
    return std::max(steps, m_farScan);
}

bool HTTPRobots::AddressReader::tablePays() const
{
    if (m_scannedOn < m_tuning.tourAfterReads * m_address.size())
        return false;
    return !m_tuning.judgedByWork || pays(m_tableRent, m_tableWork, m_rulesRead - m_rulesIndexed);
}

qsizetype HTTPRobots::AddressReader::find(QByteArrayView piece, qsizetype from)
{
    const qsizetype size = m_address.size();
    if (!m_index && indexPays()) {
        m_index.emplace(m_address);
        cost.work += work::kIndexOctet * size;
        cost.indexed = true;
        m_tableWork = tableWork(size);
        m_rulesIndexed = m_rulesRead;
        weigh();
    }
    if (!m_index)
        return scan(piece, from, size);
    if (cost.scannedOctets >= m_weighAt)
        weigh();
    ++m_lookups;
    qsizetype scanFrom = from;
    const qsizetype nearEnd = std::min(size, from + nearOctets(piece) + piece.size() - 1);
    if (m_tuning.stepOctets > 0 && 2 * m_near > m_lookups) {
        cost.scansFirst = true;
        const qsizetype found = scan(piece, from, nearEnd);
        if (found >= 0)
            ++m_near;
        if (found >= 0 || nearEnd == size)
            return found;
        scanFrom = nearEnd - piece.size() + 1;
    }
    const qsizetype found = lookUp(piece, from, scanFrom);
    if (found >= 0 && found + piece.size() <= nearEnd)
        ++m_near;
    return found;
}

qsizetype HTTPRobots::AddressReader::lookUp(QByteArrayView piece, qsizetype from, qsizetype scanFrom)
{
    const qsizetype size = m_address.size();
    RobotsAddressIndex::Run run;
    cost.work += work::kLookup;
    const qsizetype known = m_index->locate(piece, from, &run);
    if (known != RobotsAddressIndex::kFar)
        return known;
    // A piece of few places finds the first after from among them (sorted once asked often), cheaper than a scan.
    if (run.high - run.low <= m_tuning.fewPlaces)
        return m_index->firstAmong(run, from);
    // Once far places are tabled, the window is as long as the scan reads for the work of asking one.
    const qsizetype window = m_index->toured() ? tabledWindow(piece) : m_tuning.window;
    // Lookups that start in [scanFrom, windowEnd - piece.size()].
    const qsizetype windowEnd = std::min(size, std::max(scanFrom, from + window) + piece.size() - 1);
    const qint64 windowStart = m_scanWork;
    const qsizetype windowOctets = cost.scannedOctets;
    const qsizetype found = scan(piece, scanFrom, windowEnd);
    if (found >= 0 || windowEnd == size)
        return found;
    const qsizetype on = windowEnd - piece.size() + 1;
    if (!m_index->toured() && !tablePays()) {
        const qsizetype later = scan(piece, on, size);
        m_scannedOn += cost.scannedOctets - windowOctets;
        // What the table would have spared: the window read in vain and the scan on, less the shorter
        // window and the asking that would have been read and done in their place.
        const qint64 tabled = tabledWindow(piece) * m_octetWork + work::kFar;
        m_tableRent += std::max<qint64>(0, m_scanWork - windowStart - tabled);
        return later;
    }
    cost.toured = true;
    if (!m_index->toured())
        cost.work += m_tableWork / 2;
    cost.work += work::kFar;
    return m_index->farFind(run, on);
}

bool HTTPRobots::Pattern::matches(QByteArrayView path, AddressReader &reader) const
{
    QByteArrayView rest(text);
    const bool anchored = rest.endsWith('$');
    if (anchored)
        rest.chop(1);
    // The pieces between wildcards, each at its first place after the one before: the earliest places
    // leave the most for the rest. Only an anchored last piece must end the path.
    // Rules are short: a plain loop finds their wildcards sooner than a library search would start.
    const auto starIn = [](QByteArrayView text) {
        const auto found = std::find(text.begin(), text.end(), '*');
        return found == text.end() ? qsizetype(-1) : qsizetype(found - text.begin());
    };
    qsizetype star = starIn(rest);
    QByteArrayView piece = star < 0 ? rest : rest.first(star);
    if (!path.startsWith(piece))
        return false;
    qsizetype at = piece.size();
    while (star >= 0) {
        rest = rest.sliced(star + 1);
        star = starIn(rest);
        piece = star < 0 ? rest : rest.first(star);
        if (star < 0 && anchored)
            return path.size() - piece.size() >= at && path.endsWith(piece);
        const qsizetype found = reader.find(piece, at);
        if (found < 0)
            return false;
        at = found + piece.size();
    }
    return !anchored || at == path.size();
}

bool HTTPRobots::decide(const std::vector<const std::vector<Match> *> &sets, const QString &path)
{
    if (path.isEmpty())
        return false;
    const Match *decisive = nullptr;
    for (const std::vector<Match> *set : sets) {
        for (const Match &rule : *set) {
            if (!path.startsWith(rule.path, Qt::CaseSensitive))
                continue;
            const bool longer = !decisive || rule.path.size() > decisive->path.size();
            const bool allowTie = decisive && rule.path.size() == decisive->path.size() && rule.allow;
            if (longer || allowTie)
                decisive = &rule;
        }
    }
    return decisive && !decisive->allow;
}

bool HTTPRobots::Disallow(const QString &path) const
{
    return decide({&m_decisions.all}, path);
}

bool HTTPRobots::DisallowFor(const QString &agent, const QString &path) const
{
    return DisallowFor(agent, path, nullptr);
}

bool HTTPRobots::DisallowFor(const QString &agent, const QString &path, DecisionCost *cost) const
{
    if (cost)
        *cost = {};
    const QString token = agent.trimmed().toLower();
    std::vector<const CrawlGroup *> own, anyone;
    for (const CrawlGroup &group : m_decisions.crawl) {
        if (!token.isEmpty() && group.tokens.contains(token))
            own.push_back(&group);
        else if (group.tokens.contains(QStringLiteral("*")))
            anyone.push_back(&group);
    }
    const QString absolute = path.startsWith(u'/') ? path : u'/' + path;   // the root's path may come empty
    const QByteArray target = CanonicalPath(absolute);
    if (target == "/robots.txt")
        return false;
    const std::vector<const CrawlGroup *> &groups = own.empty() ? anyone : own;
    qsizetype wildcards = 0;
    for (const CrawlGroup *group : groups)
        wildcards += group->wildcards;
    AddressReader reader(target, m_tuning, wildcards);
    const Pattern *decisive = nullptr;
    for (const CrawlGroup *group : groups) {
        for (const Pattern &rule : group->rules) {
            const qsizetype octets = rule.text.size();
            // Only a longer rule, or an "Allow" as long as a "Disallow", can change the decision.
            if (decisive
                && (octets < decisive->text.size() || (octets == decisive->text.size() && (!rule.allow || decisive->allow))))
                continue;
            if (rule.wild)
                reader.read();
            if (rule.matches(target, reader))
                decisive = &rule;
        }
    }
    if (cost)
        *cost = reader.cost;
    return decisive && !decisive->allow;
}

QStringList HTTPRobots::RulePaths() const
{
    QStringList paths;
    for (const Rule &rule : Rules())
        paths.append(rule.path);
    paths.removeDuplicates();
    return paths;
}

QStringList HTTPRobots::BlockedPaths() const
{
    QStringList paths;
    for (const Rule &rule : Rules()) {
        if (rule.kind == kDisallow)
            paths.append(rule.path);
    }
    paths.removeDuplicates();
    return paths;
}

QStringList HTTPRobots::AgentsOf(const QString &agentText)
{
    QStringList agents;
    for (const QString &part : agentText.split(QLatin1Char(','))) {
        const QString agent = oneLine(part);
        if (!agent.isEmpty())
            agents << agent;
    }
    return agents;
}

QString HTTPRobots::AgentText(const QStringList &agents)
{
    return agents.join(QStringLiteral(", "));
}

int HTTPRobots::findGroup(const QStringList &agents) const
{
    if (agents.isEmpty())
        return -1;
    const QStringList key = agentKey(agents);
    for (int g = 0; g < GroupCount(); ++g)
        if (agentKey(m_groups[static_cast<std::size_t>(g)].agents) == key)
            return g;
    return kNoGroup;
}

int HTTPRobots::firstGroupNaming(const QString &agent) const
{
    const QString wanted = agent.toLower();
    for (int g = 0; g < GroupCount(); ++g)
        if (agentKey(m_groups[static_cast<std::size_t>(g)].agents).contains(wanted))
            return g;
    return kNoGroup;
}

qsizetype HTTPRobots::endOfMembers(int group) const
{
    // After the group's last agent, rule or other directive: its trailing comments and blank lines stay after.
    qsizetype last = -1;
    for (qsizetype i = 0; i < static_cast<qsizetype>(m_lines.size()); ++i) {
        const Line &line = m_lines[static_cast<std::size_t>(i)];
        if (line.group == group && (line.kind == Line::Kind::Agent || line.kind == Line::Kind::Rule || line.kind == Line::Kind::Other))
            last = i;
    }
    if (last >= 0)
        return last + 1;
    // Lines before the first agent line that hold no directive: the rule goes just before that agent line.
    const auto firstAgent = std::find_if(m_lines.begin(), m_lines.end(), [](const Line &line) { return line.group >= 0; });
    return firstAgent - m_lines.begin();
}

qsizetype HTTPRobots::insertionPoint(int group, const QString &path) const
{
    // Before a rule that also matches every path this one matches: read first-match-wins (as simple
    // parsers do) or longest-match-wins (as the major crawlers do), the new rule decides the same paths.
    for (qsizetype i = 0; i < static_cast<qsizetype>(m_lines.size()); ++i) {
        const Line &line = m_lines[static_cast<std::size_t>(i)];
        if (line.group == group && line.kind == Line::Kind::Rule && path.startsWith(line.value))
            return i;
    }
    return endOfMembers(group);
}

void HTTPRobots::insertLine(qsizetype at, const QString &text)
{
    // Whether it is blank is all an edit asks before the edit ends with classify().
    Line line;
    line.text = text;
    line.kind = text.trimmed().isEmpty() ? Line::Kind::Blank : Line::Kind::Other;
    m_lines.insert(m_lines.begin() + at, std::move(line));
    m_changed = true;
}

void HTTPRobots::splitOut(int group, const QString &agent)
{
    QString spelling = agent;
    std::vector<QString> copies;
    qsizetype first = -1;
    for (qsizetype i = static_cast<qsizetype>(m_lines.size()) - 1; i >= 0; --i) {
        const Line &line = m_lines[static_cast<std::size_t>(i)];
        if (line.group != group)
            continue;
        first = i;
        if (line.kind == Line::Kind::Agent && line.value.compare(agent, Qt::CaseInsensitive) == 0) {
            spelling = line.value;
            m_lines.erase(m_lines.begin() + i);   // lines at first and after move up: first still begins the group
        } else if (line.kind == Line::Kind::Rule || line.kind == Line::Kind::Other) {
            copies.insert(copies.begin(), line.text.trimmed());
        }
    }
    first = std::max<qsizetype>(first, 0);
    // The agent's own group, with the shared group's lines, just before the shared one.
    std::vector<QString> lines{QStringLiteral("User-Agent:") + spelling};
    lines.insert(lines.end(), copies.begin(), copies.end());
    lines.push_back(QString());
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        insertLine(first, *it);
    classify();
}

bool HTTPRobots::SetRule(const QStringList &agentList, const QString &rulePath, const QString &kind)
{
    const QString path = oneLine(rulePath);
    const bool allow = kind == kAllow;
    if (!allow && path.isEmpty())
        return false; // an empty "Disallow:" blocks nothing
    QStringList agents;
    for (const QString &agent : agentList)
        if (const QString clean = oneLine(agent); !clean.isEmpty())
            agents << clean;

    int group = findGroup(agents);
    if (group == kNoGroup) {
        const bool named = std::any_of(agents.begin(), agents.end(), [this](const QString &a) { return firstGroupNaming(a) != kNoGroup; });
        if (!named) {
            // A new group after the last one, before the sitemap lines that end the file.
            qsizetype at = static_cast<qsizetype>(m_lines.size());
            while (at > 0 && (m_lines[static_cast<std::size_t>(at - 1)].kind == Line::Kind::Blank
                              || m_lines[static_cast<std::size_t>(at - 1)].kind == Line::Kind::Sitemap))
                --at;
            std::vector<QString> lines;
            // A last group without rules would take the new agents' lines as its own.
            const int last = GroupCount() - 1;
            const bool lastHasRule = std::any_of(m_lines.begin(), m_lines.end(), [last](const Line &line) {
                return line.group == last && line.kind == Line::Kind::Rule;
            });
            if (last >= 0 && !lastHasRule) {
                const qsizetype end = endOfMembers(last);
                insertLine(end, ruleText(kDisallow, QString()));
                if (at >= end)
                    ++at;
            }
            if (at > 0 && m_lines[static_cast<std::size_t>(at - 1)].kind != Line::Kind::Blank)
                lines.push_back(QString());
            for (const QString &agent : agents)
                lines.push_back(QStringLiteral("User-Agent:") + agent);
            lines.push_back(ruleText(kind, path));
            if (at < static_cast<qsizetype>(m_lines.size()) && m_lines[static_cast<std::size_t>(at)].kind != Line::Kind::Blank)
                lines.push_back(QString());
            for (auto it = lines.rbegin(); it != lines.rend(); ++it)
                insertLine(at, *it);
            classify();
            return true;
        }
        if (agents.size() > 1) {
            // The agents do not share a group: each gets the rule where it stands.
            bool changed = false;
            for (const QString &agent : agents)
                changed = SetRule({agent}, path, kind) || changed;
            return changed;
        }
        splitOut(firstGroupNaming(agents.front()), agents.front());
        group = findGroup(agents);
        if (group == kNoGroup)
            return true; // cannot happen: the split made the group
    }

    // The group's rules for the path: the first takes the kind, the others go.
    bool changed = false;
    qsizetype first = -1;
    for (qsizetype i = static_cast<qsizetype>(m_lines.size()) - 1; i >= 0; --i) {
        Line &line = m_lines[static_cast<std::size_t>(i)];
        if (line.group != group || line.kind != Line::Kind::Rule || line.value != path)
            continue;
        if (first >= 0) {
            m_lines.erase(m_lines.begin() + first);
            changed = true;
        }
        first = i;
    }
    if (first >= 0) {
        Line &line = m_lines[static_cast<std::size_t>(first)];
        if (line.allow != allow) {
            line.text = ruleText(kind, path);
            changed = true;
        }
    } else {
        // An empty "Disallow:" that alone kept the group's crawlers allowed is not needed beside a real rule.
        // Beside other rules it stays: a first-match reader lets it allow what follows it.
        const auto emptyDisallow = [](const Line &line) { return line.kind == Line::Kind::Rule && !line.allow && line.value.isEmpty(); };
        const bool onlyEmpty = std::all_of(m_lines.begin(), m_lines.end(), [&](const Line &line) {
            return line.group != group || line.kind != Line::Kind::Rule || emptyDisallow(line);
        });
        if (group >= 0 && onlyEmpty)
            for (qsizetype i = static_cast<qsizetype>(m_lines.size()) - 1; i >= 0; --i) {
                const Line &line = m_lines[static_cast<std::size_t>(i)];
                if (line.group == group && emptyDisallow(line))
                    m_lines.erase(m_lines.begin() + i);
            }
        insertLine(insertionPoint(group, path), ruleText(kind, path));
        changed = true;
    }
    m_changed = m_changed || changed;
    classify();
    return changed;
}

bool HTTPRobots::RemoveRule(const QStringList &agentList, const QString &rulePath, const QString &kind)
{
    const QString path = oneLine(rulePath);
    const bool allow = kind == kAllow;
    const QStringList key = agentKey(agentList);
    for (int group = -1; group < GroupCount(); ++group) {
        if (agentKey(GroupAgents(group)) != key)
            continue;
        std::vector<qsizetype> found;
        for (qsizetype i = 0; i < static_cast<qsizetype>(m_lines.size()); ++i) {
            const Line &line = m_lines[static_cast<std::size_t>(i)];
            if (line.group == group && line.kind == Line::Kind::Rule && line.value == path && (line.allow || !path.isEmpty()))
                found.push_back(i);
        }
        // The last line for the path decides its kind.
        if (found.empty() || m_lines[static_cast<std::size_t>(found.back())].allow != allow)
            continue;
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            m_lines.erase(m_lines.begin() + *it);
        m_changed = true;
        const bool anyRule = std::any_of(m_lines.begin(), m_lines.end(), [group](const Line &line) {
            return line.group == group && line.kind == Line::Kind::Rule;
        });
        if (group >= 0 && !anyRule)
            insertLine(found.front(), ruleText(kDisallow, QString()));
        classify();
        return true;
    }
    return false;
}

bool HTTPRobots::Changed() const
{
    return m_changed || XMLFileLocations != m_sitemapsAsRead;
}

QString HTTPRobots::RobotsText() const
{
    const bool newSitemaps = XMLFileLocations != m_sitemapsAsRead;
    std::vector<const QString *> out;
    out.reserve(m_lines.size() + static_cast<std::size_t>(XMLFileLocations.size()) + 1);
    for (const Line &line : m_lines)
        if (!newSitemaps || line.kind != Line::Kind::Sitemap)
            out.push_back(&line.text);
    std::vector<QString> sitemaps;
    if (newSitemaps) {
        while (!out.empty() && out.back()->trimmed().isEmpty())
            out.pop_back();
        if (!out.empty() && !XMLFileLocations.isEmpty())
            sitemaps.emplace_back();
        for (const QString &url : XMLFileLocations)
            sitemaps.push_back(QStringLiteral("Sitemap: ") + oneLine(url));
    }
    QString text;
    for (const QString *line : out)
        text += *line + m_eol;
    for (const QString &line : sitemaps)
        text += line + m_eol;
    return text;
}

bool HTTPRobots::SaveRobots(const platform::FolderItem &folder, QString *error) const
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!FileCommands::FileIsOK(folder) || !folder.IsFolder())
        return fail(QStringLiteral("the site folder is missing"));
    // A file that is there but was not read would lose all of its lines.
    if (m_unreadable)
        return fail(QStringLiteral("it could not be read, so it is left as it is"));
    // Resolved once, from the folder's descriptor, and written there: a symbolic link is written through, to
    // the file it names, only while that stays inside the site folder, and one flipped after that redirects nothing.
    const platform::SiteFolder site(folder);
    QString why;
    if (!site.replaceFile(QStringLiteral("robots.txt"), RobotsText().toUtf8(), &why))
        return fail(why);
    return true;
}
