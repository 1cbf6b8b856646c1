#include "HTTPRobots.h"

#include <foundation/FileCommands.h>
#include <platform/TextEncoding.h>
#include <platform/text.h>

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString kDisallow = QStringLiteral("Disallow");
const QString kAllow = QStringLiteral("Allow");

// A line end inside a value would start a directive of its own in the written file.
QString oneLine(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('\r'));
    result.remove(QLatin1Char('\n'));
    return result;
}

} // namespace

void HTTPRobots::ParseFromFile(const platform::FolderItem &folder)
{
    if (!FileCommands::FileIsOK(folder))
        return;
    const platform::FolderItem file = folder.Child(QStringLiteral("robots.txt"));
    if (!FileCommands::FileIsOK(file))
        return;
    QFile in(file.NativePath());
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return;
    // The writer writes UTF-8; an older file in a single-byte charset still reads character by character.
    ParseRobots(platform::TextEncoding::IsValidUTF8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes));
}

void HTTPRobots::ParseRobots(const QString &text)
{
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Content = normalised;

    XMLFileLocations.clear();
    OtherLines.clear();
    dRobots.Clear();
    dRobots.Reserve(std::min<qsizetype>(normalised.count(u'\n') + 1, normalised.size() / 10 + 1));
    QString agent;
    // Lines are read as views of the text: only values that are kept become strings of their own.
    const QStringView all(normalised);
    qsizetype from = 0;
    while (from <= all.size()) {
        qsizetype to = all.indexOf(u'\n', from);
        if (to < 0)
            to = all.size();
        const QStringView line = all.mid(from, to - from).trimmed();
        from = to + 1;
        if (line.isEmpty())
            continue;
        const auto keep = [&] { OtherLines.push_back({agent, line.toString()}); };
        if (line.startsWith(u'#')) {
            keep();
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            keep();
            continue;
        }
        // White space before the colon stays in the key, so "Disallow :" is no directive.
        const QStringView key = line.left(colon + 1);
        const QStringView value = line.mid(colon + 1).trimmed();
        if (key.compare(QLatin1String("Sitemap:"), Qt::CaseInsensitive) == 0) {
            XMLFileLocations.append(value.toString());
        } else if (key.compare(QLatin1String("User-agent:"), Qt::CaseInsensitive) == 0) {
            agent = value.toString();
        } else if (key.compare(QLatin1String("Disallow:"), Qt::CaseInsensitive) == 0) {
            // An empty one blocks nothing, yet means "everything allowed" to its agent: kept as a line.
            if (!value.isEmpty())
                SetRule(value.toString(), agent, kDisallow);
            else
                keep();
        } else if (key.compare(QLatin1String("Allow:"), Qt::CaseInsensitive) == 0) {
            SetRule(value.toString(), agent, kAllow);
        } else {
            keep();
        }
    }
}

void HTTPRobots::RuleMap::Set(const QString &path, const QString &agent, const QString &kind)
{
    const auto found = m_index.constFind(path);
    if (found != m_index.constEnd()) {
        Rule &rule = m_rules[*found];
        rule.agent = agent;
        rule.kind = kind;
        return;
    }
    m_index.insert(path, m_rules.size());
    m_rules.push_back({path, agent, kind});
}

const HTTPRobots::Rule *HTTPRobots::RuleMap::Lookup(const QString &path) const
{
    const auto found = m_index.constFind(path);
    return found == m_index.constEnd() ? nullptr : &m_rules[*found];
}

void HTTPRobots::RuleMap::Remove(const QString &path)
{
    const auto found = m_index.constFind(path);
    if (found == m_index.constEnd())
        return;
    m_rules.erase(m_rules.begin() + static_cast<std::ptrdiff_t>(*found));
    m_index.clear();
    for (std::size_t i = 0; i < m_rules.size(); ++i)
        m_index.insert(m_rules[i].path, i);
}

void HTTPRobots::RuleMap::Reserve(qsizetype n)
{
    m_rules.reserve(static_cast<std::size_t>(n));
    m_index.reserve(n);
}

void HTTPRobots::RuleMap::Clear()
{
    m_rules.clear();
    m_index.clear();
}

bool HTTPRobots::Disallow(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const Rule *decisive = nullptr;
    for (const Rule &rule : dRobots) {
        if (!path.startsWith(rule.path, Qt::CaseSensitive))
            continue;
        const bool longer = !decisive || rule.path.size() > decisive->path.size();
        const bool allowTie = decisive && rule.path.size() == decisive->path.size() && rule.kind == kAllow;
        if (longer || allowTie)
            decisive = &rule;
    }
    return decisive && decisive->kind == kDisallow;
}

QStringList HTTPRobots::RulePaths() const
{
    QStringList paths;
    for (const Rule &rule : dRobots)
        paths.append(rule.path);
    return paths;
}

QStringList HTTPRobots::BlockedPaths() const
{
    QStringList paths;
    for (const Rule &rule : dRobots) {
        if (rule.kind == kDisallow)
            paths.append(rule.path);
    }
    return paths;
}

QString HTTPRobots::RobotsText() const
{
    QString text;
    // The other lines first: those read before any agent line as they stood, then one group per agent in
    // the order the agents first appear, so a crawl delay stays with its agent and reads back the same.
    QStringList agents;
    QHash<QString, QStringList> byAgent;
    for (const OtherLine &line : OtherLines) {
        if (line.agent.isEmpty()) {
            text += oneLine(line.text) + QLatin1Char('\n');
            continue;
        }
        auto group = byAgent.find(line.agent);
        if (group == byAgent.end()) {
            agents << line.agent;
            group = byAgent.insert(line.agent, {});
        }
        group->append(line.text);
    }
    for (const QString &agent : agents) {
        text += QStringLiteral("User-Agent:") + oneLine(agent) + QLatin1Char('\n');
        for (const QString &line : byAgent.value(agent))
            text += oneLine(line) + QLatin1Char('\n');
    }
    for (const Rule &rule : dRobots) {
        text += QStringLiteral("User-Agent:") + oneLine(rule.agent) + QLatin1Char('\n');
        text += oneLine(rule.kind) + QStringLiteral(": ") + oneLine(rule.path) + QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    for (const QString &url : XMLFileLocations)
        text += QStringLiteral("Sitemap: ") + oneLine(url) + platform::EndOfLine();
    return text;
}

bool HTTPRobots::SaveRobots(const platform::FolderItem &folder) const
{
    if (!FileCommands::FileIsOK(folder) || !folder.IsFolder())
        return false;

    QSaveFile out(folder.Child(QStringLiteral("robots.txt")).NativePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = RobotsText().toUtf8();
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}
