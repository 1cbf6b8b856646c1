// The robots.txt model (HTTPRobots) on arbitrary text: a file it writes reads back into the same
// model (groups, rules, agents, kinds and sitemaps in order), an edit changes only the rule it names,
// and the decision for any path follows the longest matching rule. The crawl's piece search finds, with
// its first search or the two-way search it hands over to, what a plain search finds.
#include "FuzzCheck.h"

#include <analysis/HTTPRobots.h>
#include <analysis/TwoWaySearch.h>

#include <QSet>

#include <string_view>

namespace {

bool sameRules(const std::vector<HTTPRobots::Rule> &a, const std::vector<HTTPRobots::Rule> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].agent != b[i].agent || a[i].kind != b[i].kind || a[i].group != b[i].group)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [file, path] = fuzz::splitAtNul(data, size);
    {
        // The file's start as the piece; the path as the text, and repeated past the first search's threshold.
        const QByteArray needle = file.left(300);
        QByteArray text = path;
        for (int round = 0; round < 2; ++round) {
            const std::string_view plain(text.constData(), std::size_t(text.size()));
            const std::size_t at = plain.find(std::string_view(needle.constData(), std::size_t(needle.size())));
            const qsizetype expected = at == std::string_view::npos ? -1 : qsizetype(at);
            TwoWaySearch::Counts counts, alone;
            FUZZ_CHECK(TwoWaySearch::find(text, needle, counts) == expected, "the piece search finds the first place");
            FUZZ_CHECK(TwoWaySearch::findTwoWay(text, needle, TwoWaySearch::factorise(needle), alone) == expected,
                       "the two-way search finds the first place");
            while (!path.isEmpty() && text.size() <= TwoWaySearch::kQuickFrom)
                text += path + needle.left(needle.size() / 2);
        }
    }
    HTTPRobots robots;
    robots.ParseRobots(QString::fromUtf8(file));
    const std::vector<HTTPRobots::Rule> rules = robots.Rules();
    QSet<QString> seen;
    for (const HTTPRobots::Rule &rule : rules) {
        FUZZ_CHECK(!seen.contains(QString::number(rule.group) + QLatin1Char(' ') + rule.path), "one rule per path in a group");
        seen.insert(QString::number(rule.group) + QLatin1Char(' ') + rule.path);
        FUZZ_CHECK(rule.kind == QLatin1String("Disallow") || rule.kind == QLatin1String("Allow"), "a rule is Disallow or Allow");
    }
    FUZZ_CHECK(!robots.Changed(), "a parse changes nothing");

    HTTPRobots back;
    back.ParseRobots(robots.RobotsText());
    FUZZ_CHECK(sameRules(back.Rules(), rules), "a written robots.txt keeps its groups and rules");
    FUZZ_CHECK(back.XMLFileLocations == robots.XMLFileLocations, "written sitemaps read back in order");
    FUZZ_CHECK(back.RobotsText() == robots.RobotsText(), "a second write gives the same file");

    const QString probe = QString::fromUtf8(path);
    const HTTPRobots::Rule *decisive = nullptr;
    for (const HTTPRobots::Rule &rule : rules) {
        if (!probe.startsWith(rule.path))
            continue;
        if (!decisive || rule.path.size() > decisive->path.size()
            || (rule.path.size() == decisive->path.size() && rule.kind == QLatin1String("Allow")))
            decisive = &rule;
    }
    const bool expected = !probe.isEmpty() && decisive && decisive->kind == QLatin1String("Disallow");
    FUZZ_CHECK(robots.Disallow(probe) == expected, "the longest matching rule decides");

    // The probe as a rule of the first group: set, it is there once; removed again, every other rule of
    // every group is as it was.
    if (!probe.trimmed().isEmpty() && !probe.contains(QLatin1Char('\r')) && !probe.contains(QLatin1Char('\n'))
        && robots.GroupCount() > 0) {
        const QStringList agents = robots.GroupAgents(0);
        const bool had = std::any_of(rules.begin(), rules.end(),
                                     [&](const HTTPRobots::Rule &r) { return r.group == 0 && r.path == probe.trimmed(); });
        if (!had && !HTTPRobots::AgentsOf(HTTPRobots::AgentText(agents)).isEmpty()
            && HTTPRobots::AgentsOf(HTTPRobots::AgentText(agents)).size() == agents.size()) {
            HTTPRobots edited;
            edited.ParseRobots(robots.RobotsText());
            edited.SetRule(agents, probe, QStringLiteral("Disallow"));
            FUZZ_CHECK(edited.Changed(), "a new rule changes the file");
            edited.RemoveRule(agents, probe, QStringLiteral("Disallow"));
            const std::vector<HTTPRobots::Rule> after = edited.Rules();
            FUZZ_CHECK(sameRules(after, rules), "a rule set and removed again leaves the others as they were");
            HTTPRobots reread;
            reread.ParseRobots(edited.RobotsText());
            FUZZ_CHECK(sameRules(reread.Rules(), after), "an edited file reads back the same");
            FUZZ_CHECK(reread.GroupCount() == robots.GroupCount(), "an edit keeps every group");
        }
    }
    return 0;
}
