#include "chtaccessReader.h"

#include <foundation/FileCommands.h>
#include <foundation/mURLs.h>
#include <platform/TextEncoding.h>
#include <platform/text.h>

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <utility>
#include <vector>

const QString chtaccessReader::kStartMarker = QStringLiteral("####--- Orvatna ---####");
const QString chtaccessReader::kEndMarker = QStringLiteral("####--- /Orvatna ---####");

namespace {

constexpr auto ci = Qt::CaseInsensitive;

// The well-formed blocks of text as [start, end) spans, the end just past the end marker. Each end
// marker closes the nearest start marker before it that follows the previous block; a lone end or
// start marker belongs to no block and stays the user's text.
std::vector<std::pair<qsizetype, qsizetype>> blocksIn(const QString &text)
{
    const QString &start = chtaccessReader::kStartMarker;
    const QString &end = chtaccessReader::kEndMarker;
    std::vector<std::pair<qsizetype, qsizetype>> blocks;
    qsizetype position = 0;
    for (;;) {
        const qsizetype endAt = text.indexOf(end, position, ci);
        if (endAt < 0)
            break;
        const qsizetype startAt = endAt - start.size() >= position ? text.lastIndexOf(start, endAt - start.size(), ci) : -1;
        if (startAt >= position)
            blocks.emplace_back(startAt, endAt + end.size());
        position = endAt + end.size();
    }
    return blocks;
}

// The host part of a domain as typed, with nothing in it that could break a directive line: the
// scheme, path and leading "www." go, and so does any white space (a line end would start a new
// directive, a space makes the whole file invalid for the server).
QString bareDomain(const QString &typed)
{
    QString host = mURLs::GetBaseName(platform::Trim(typed));
    host.erase(std::remove_if(host.begin(), host.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }),
               host.end());
    return host;
}

} // namespace

bool chtaccessReader::ParseFromFile(const platform::FolderItem &folder)
{
    m_unreadable = false;
    if (!FileCommands::FileIsOK(folder))
        return true;
    const platform::FolderItem file = folder.Child(QStringLiteral(".htaccess"));
    if (!FileCommands::FileIsOK(file))
        return true;
    QFile in(file.NativePath());
    QByteArray bytes;
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    if (!in.isOpen() || in.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return false;
    }
    m_singleByte = !platform::TextEncoding::IsValidUTF8(bytes);
    ParseContent(m_singleByte ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes));
    return true;
}

void chtaccessReader::ParseContent(const QString &text)
{
    const auto blocks = blocksIn(text);
    if (blocks.empty()) {
        OtherContent = text;
        return;
    }

    const QString block = text.mid(blocks.front().first, blocks.front().second - blocks.front().first - kEndMarker.size());
    if (block.contains(QLatin1String("RewriteCond %{HTTP_HOST} !^www."), ci))
        preferredDomain = domainWWW;
    else if (block.contains(QLatin1String("RewriteCond %{HTTP_HOST} !^"), ci))
        preferredDomain = domainNonWWW;
    else
        preferredDomain = domainNoPreference;

    const QLatin1String errorLine("ErrorDocument 404 ");
    const qsizetype error = block.indexOf(errorLine, 0, ci);
    if (error >= 0) {
        const qsizetype valueAt = error + errorLine.size();
        const qsizetype lineEnd = block.indexOf(QLatin1Char('\n'), valueAt);
        const QString value = platform::Trim(block.mid(valueAt, lineEnd < 0 ? -1 : lineEnd - valueAt));
        ErrorDocument404 = mURLs::GetURLPath(value, false);
    }
    if (block.contains(QLatin1String("Options All -Indexes"), ci))
        doHideDirectoryListings = true;

    // Every well-formed block is the program's; all the rest, line ends included, is the user's.
    // Dropping later blocks too keeps an older block from being read back in place of the new one.
    QString other;
    qsizetype kept = 0;
    for (const auto &[from, to] : blocks) {
        other += text.mid(kept, from - kept);
        kept = to;
    }
    other += text.mid(kept);
    OtherContent = other;
}

QString chtaccessReader::BuildContent()
{
    domain = bareDomain(domain);

    QString text = OtherContent;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const auto line = [&text](const QString &content) { text += content + QLatin1Char('\n'); };

    line(kStartMarker);
    QString base;
    if (!domain.isEmpty()) {
        switch (preferredDomain) {
        case domainNonWWW:
            base = QStringLiteral("http://") + domain;
            line(QStringLiteral("RewriteEngine On"));
            line(QStringLiteral("RewriteBase /"));
            line(QStringLiteral("RewriteCond %{HTTP_HOST} !^") + domain + QStringLiteral("$ [NC]"));
            line(QStringLiteral("RewriteRule ^(.*)$ ") + base + QStringLiteral("/$1 [L,R=301]"));
            break;
        case domainWWW:
            base = QStringLiteral("http://www.") + domain;
            line(QStringLiteral("RewriteEngine On"));
            line(QStringLiteral("RewriteBase /"));
            line(QStringLiteral("RewriteCond %{HTTP_HOST} !^www.") + domain + QStringLiteral("$ [NC]"));
            line(QStringLiteral("RewriteRule ^(.*)$ ") + base + QStringLiteral("/$1 [L,R=301]"));
            break;
        default:
            base = QStringLiteral("http://www.") + domain;
            break;
        }
    }
    if (!ErrorDocument404.isEmpty()) {
        QString path = ErrorDocument404;
        path.remove(QLatin1Char('\r'));
        path.remove(QLatin1Char('\n'));
        line(QStringLiteral("ErrorDocument 404 ") + base + path);
    }
    if (doHideDirectoryListings)
        line(QStringLiteral("Options All -Indexes"));
    line(QStringLiteral("<Files .htaccess>"));
    line(QStringLiteral("order allow,deny"));
    line(QStringLiteral("deny from all"));
    line(QStringLiteral("</Files>"));
    text += kEndMarker; // the file ends with the end marker, without a line end
    return text;
}

bool chtaccessReader::WriteContent(const platform::FolderItem &folder)
{
    const QString text = BuildContent();
    return save(folder, text);
}

bool chtaccessReader::RemoveContent(const platform::FolderItem &folder)
{
    return save(folder, OtherContent);
}

bool chtaccessReader::save(const platform::FolderItem &folder, const QString &text) const
{
    // An existing file that could not be read would lose all of the user's lines.
    if (m_unreadable)
        return false;
    if (!FileCommands::FileIsOK(folder) || !folder.IsFolder())
        return false;

    const bool singleByte = m_singleByte && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    const QByteArray bytes = singleByte ? text.toLatin1() : text.toUtf8();
    QSaveFile out(folder.Child(QStringLiteral(".htaccess")).NativePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}
