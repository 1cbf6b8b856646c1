// The robots.txt model (HTTPRobots) on arbitrary text: a file it writes reads back into the same
// model (rules, agents, kinds and sitemaps in order), and the decision for any path follows the
// longest matching rule.
#include "FuzzCheck.h"

#include <analysis/HTTPRobots.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [file, path] = fuzz::splitAtNul(data, size);
    HTTPRobots robots;
    robots.ParseRobots(QString::fromUtf8(file));
    for (const HTTPRobots::Rule &rule : robots.dRobots) {
        FUZZ_CHECK(robots.dRobots.Lookup(rule.path) == &rule, "one rule per path");
        FUZZ_CHECK(rule.kind == QLatin1String("Disallow") || rule.kind == QLatin1String("Allow"), "a rule is Disallow or Allow");
    }

    HTTPRobots back;
    back.ParseRobots(robots.RobotsText());
    FUZZ_CHECK(back.dRobots.Count() == robots.dRobots.Count(), "a written robots.txt keeps its rules");
    for (int i = 0; i < robots.dRobots.Count(); ++i) {
        const HTTPRobots::Rule &a = robots.Rules()[static_cast<size_t>(i)];
        const HTTPRobots::Rule &b = back.Rules()[static_cast<size_t>(i)];
        FUZZ_CHECK(a.path == b.path && a.agent == b.agent && a.kind == b.kind, "a written rule reads back in its place");
    }
    FUZZ_CHECK(back.XMLFileLocations == robots.XMLFileLocations, "written sitemaps read back in order");
    FUZZ_CHECK(back.RobotsText() == robots.RobotsText(), "a second write gives the same file");

    const QString probe = QString::fromUtf8(path);
    const HTTPRobots::Rule *decisive = nullptr;
    for (const HTTPRobots::Rule &rule : robots.dRobots) {
        if (!probe.startsWith(rule.path))
            continue;
        if (!decisive || rule.path.size() > decisive->path.size()
            || (rule.path.size() == decisive->path.size() && rule.kind == QLatin1String("Allow")))
            decisive = &rule;
    }
    const bool expected = !probe.isEmpty() && decisive && decisive->kind == QLatin1String("Disallow");
    FUZZ_CHECK(robots.Disallow(probe) == expected, "the longest matching rule decides");
    return 0;
}
