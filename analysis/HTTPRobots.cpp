#include "HTTPRobots.h"

#include <foundation/FileCommands.h>
#include <platform/TextEncoding.h>
#include <platform/text.h>

#include <QFile>
#include <QSaveFile>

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
    m_rules.clear();
    QString agent;
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = platform::Trim(rawLine);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // White space before the colon stays in the key, so "Disallow :" is no directive.
        const QString key = line.left(colon + 1);
        const QString value = platform::Trim(line.mid(colon + 1));
        if (platform::TextEquals(key, QStringLiteral("Sitemap:"))) {
            XMLFileLocations.append(value);
        } else if (platform::TextEquals(key, QStringLiteral("User-agent:"))) {
            agent = value;
        } else if (platform::TextEquals(key, QStringLiteral("Disallow:"))) {
            if (!value.isEmpty())
                SetRule(value, agent, kDisallow);
        } else if (platform::TextEquals(key, QStringLiteral("Allow:"))) {
            SetRule(value, agent, kAllow);
        }
    }
}

void HTTPRobots::SetRule(const QString &path, const QString &agent, const QString &kind)
{
    for (Rule &rule : m_rules) {
        if (rule.path == path) {
            rule.agent = agent;
            rule.kind = kind;
            return;
        }
    }
    m_rules.push_back({path, agent, kind});
}

bool HTTPRobots::Disallow(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const Rule *decisive = nullptr;
    for (const Rule &rule : m_rules) {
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
    for (const Rule &rule : m_rules)
        paths.append(rule.path);
    return paths;
}

QStringList HTTPRobots::BlockedPaths() const
{
    QStringList paths;
    for (const Rule &rule : m_rules) {
        if (rule.kind == kDisallow)
            paths.append(rule.path);
    }
    return paths;
}

bool HTTPRobots::SaveRobots(const platform::FolderItem &folder) const
{
    if (!FileCommands::FileIsOK(folder) || !folder.IsFolder())
        return false;

    QString text;
    for (const Rule &rule : m_rules) {
        text += QStringLiteral("User-Agent:") + oneLine(rule.agent) + QLatin1Char('\n');
        text += oneLine(rule.kind) + QStringLiteral(": ") + oneLine(rule.path) + QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    for (const QString &url : XMLFileLocations)
        text += QStringLiteral("Sitemap: ") + oneLine(url) + QLatin1Char('\n');

    QSaveFile out(folder.Child(QStringLiteral("robots.txt")).NativePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}
