#include "chtaccessReader.h"

#include <foundation/FileCommands.h>
#include <platform/SafeFile.h>
#include <platform/SiteFolder.h>
#include <foundation/mURLs.h>
#include <platform/TextEncoding.h>
#include <platform/text.h>

#include <algorithm>
#include <utility>
#include <vector>

const QString chtaccessReader::kStartMarker = QStringLiteral("####--- Orvatna ---####");
const QString chtaccessReader::kEndMarker = QStringLiteral("####--- /Orvatna ---####");

namespace {

constexpr auto ci = Qt::CaseInsensitive;

bool isProgramLine(QStringView line)
{
    static const QLatin1String whole[] = {
        QLatin1String("RewriteEngine On"),  QLatin1String("RewriteBase /"),    QLatin1String("Options All -Indexes"),
        QLatin1String("<Files .htaccess>"), QLatin1String("order allow,deny"), QLatin1String("deny from all"),
        QLatin1String("</Files>"),
    };
    static const QLatin1String prefixes[] = {
        QLatin1String("RewriteCond %{HTTP_HOST} !^"),
        QLatin1String("RewriteRule ^(.*)$ "),
        QLatin1String("ErrorDocument 404 "),
    };
    return std::any_of(std::begin(whole), std::end(whole), [&](QLatin1String w) { return line.compare(w, ci) == 0; })
           || std::any_of(std::begin(prefixes), std::end(prefixes), [&](QLatin1String p) { return line.startsWith(p, ci); });
}

// Reads the text between a start marker and an end marker piece by piece (the pieces of inner
// blocks already taken out are never fed) and tells whether it holds at least one line and only
// lines the program writes into its block.
class ProgramLines
{
public:
    void feed(QStringView text)
    {
        for (const QChar c : text) {
            if (c == u'\n' || c == u'\r')
                endLine();
            else if (m_ok)
                m_line += c;
        }
    }
    bool finish()
    {
        endLine();
        return m_ok && m_any;
    }

private:
    void endLine()
    {
        const QStringView line = QStringView(m_line).trimmed();
        if (!line.isEmpty()) {
            m_any = true;
            m_ok = m_ok && isProgramLine(line);
        }
        m_line.clear();
    }

    QString m_line;
    bool m_ok = true;
    bool m_any = false;
};

// The program's blocks in text as [start, end) spans, the end just past the end marker, in text
// order. A block is a start marker whose next marker is an end marker, so no block reaches across
// a marker of the user's. The last such pair is the program's block (it writes its block at the
// end of the file). Before it, a pair is a block only when it holds nothing but the program's lines
// once the blocks inside it are taken out (an older block of the program); every other marker is
// the user's text, and so are the lines between two lone markers. Taking the last block out can
// bring two lone markers together: that pair is judged the same way, so the user's text read here
// is read the same again after a save.
std::vector<std::pair<qsizetype, qsizetype>> blocksIn(const QString &text)
{
    const QString &start = chtaccessReader::kStartMarker;
    const QString &end = chtaccessReader::kEndMarker;
    struct Marker
    {
        qsizetype at;
        qsizetype to;
        bool isStart;
    };
    std::vector<Marker> markers;
    qsizetype nextStart = text.indexOf(start, 0, ci);
    qsizetype nextEnd = text.indexOf(end, 0, ci);
    qsizetype position = 0;
    for (;;) {
        if (nextStart >= 0 && nextStart < position)
            nextStart = text.indexOf(start, position, ci);
        if (nextEnd >= 0 && nextEnd < position)
            nextEnd = text.indexOf(end, position, ci);
        if (nextStart < 0 && nextEnd < 0)
            break;
        const bool isStart = nextEnd < 0 || (nextStart >= 0 && nextStart < nextEnd);
        const qsizetype at = isStart ? nextStart : nextEnd;
        position = at + (isStart ? start.size() : end.size());
        markers.push_back({at, position, isStart});
    }

    std::size_t last = markers.size();
    for (std::size_t i = markers.size(); i >= 2; --i) {
        if (markers[i - 2].isStart && !markers[i - 1].isStart) {
            last = i - 2;
            break;
        }
    }
    if (last == markers.size())
        return {};

    // The markers before the last block and those after it, as one run with the block taken out.
    std::vector<std::pair<qsizetype, qsizetype>> blocks;
    struct Open
    {
        qsizetype at;
        ProgramLines lines;
    };
    std::vector<Open> open;
    qsizetype fed = 0; // text before this is judged already
    const auto feedTo = [&](qsizetype to) {
        if (!open.empty() && to > fed)
            open.back().lines.feed(QStringView(text).mid(fed, to - fed));
        fed = std::max(fed, to);
    };
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (i == last) {
            feedTo(markers[i].at);
            fed = markers[i + 1].to;
            ++i;
            continue;
        }
        const Marker &marker = markers[i];
        feedTo(marker.at);
        fed = marker.to;
        if (marker.isStart) {
            open.push_back({marker.at, {}});
        } else if (!open.empty() && open.back().lines.finish()) {
            blocks.emplace_back(open.back().at, marker.to);
            open.pop_back();
        } else {
            open.clear(); // this end marker stays, so no start marker before it can pair past it
        }
    }
    blocks.emplace_back(markers[last].at, markers[last + 1].to);

    // Only the outermost spans: an older block may hold blocks of its own.
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::pair<qsizetype, qsizetype>> outermost;
    for (const auto &block : blocks) {
        if (outermost.empty() || block.first >= outermost.back().second)
            outermost.push_back(block);
    }
    return outermost;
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
    m_readRefusal.clear();
    m_folderReplaced.clear();
    if (!FileCommands::FileIsOK(folder))
        return true;
    // From the site folder, with its checks: a named pipe, a device or a huge file is named, never read.
    const platform::SiteFileRead read
        = platform::SiteFolder(folder).read(QStringLiteral(".htaccess"), platform::kMaxSiteFileBytes,
                                            platform::SiteFolder::LinksOut::ReadThrough);
    if (read.outcome == platform::SiteFileRead::Outcome::Missing)
        return true;
    if (!read.isRead()) {
        m_readRefusal = platform::siteFileNotReadText(folder.Child(QStringLiteral(".htaccess")).NativePath(), read.why);
        // A folder replaced since it was pinned is refused by the write too, with its own words.
        m_unreadable = !read.replaced;
        if (read.replaced)
            m_folderReplaced = read.why;
        return false;
    }
    const QByteArray &bytes = read.bytes;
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

    // The settings are read from the block's lines, each a directive as the program writes it. A line ends
    // at a line feed or a carriage return (as the block is judged above, and as files with old Mac line ends
    // have it), so a value never takes in the next line: a 404 path holding a carriage return would lose it
    // on writing, and its two parts would then spell a directive of their own ("Options All -Indexes")
    // that the next read takes for the user's choice.
    const QString block = text.mid(blocks.front().first, blocks.front().second - blocks.front().first - kEndMarker.size());
    const QLatin1String wwwCondition("RewriteCond %{HTTP_HOST} !^www.");
    const QLatin1String condition("RewriteCond %{HTTP_HOST} !^");
    const QLatin1String errorLine("ErrorDocument 404 ");
    bool wwwHost = false;
    bool bareHost = false;
    bool errorRead = false;
    for (const QStringView raw : QStringView(block).tokenize(QLatin1Char('\n'))) {
        for (const QStringView piece : raw.tokenize(QLatin1Char('\r'))) {
            const QStringView line = piece.trimmed();
            if (line.startsWith(wwwCondition, ci)) {
                wwwHost = true;
            } else if (line.startsWith(condition, ci)) {
                bareHost = true;
            } else if (line.compare(QLatin1String("Options All -Indexes"), ci) == 0) {
                doHideDirectoryListings = true;
            } else if (!errorRead && line.startsWith(errorLine, ci)) {
                errorRead = true;
                const QString value = line.mid(errorLine.size()).trimmed().toString();
                // Cutting a fragment can leave white space at the end ("/e.html #top"); the next read trims
                // it, so it goes now, and a path that is then the bare root is no page, as "/" alone is not.
                const QString path = platform::Trim(mURLs::GetURLPath(value, false));
                ErrorDocument404 = path == QLatin1String("/") ? QString() : path;
            }
        }
    }
    preferredDomain = wwwHost ? domainWWW : bareHost ? domainNonWWW : domainNoPreference;

    // Every well-formed block is the program's; all the rest, line ends included, is the user's.
    // Dropping later blocks too keeps an older block from being read back in place of the new one.
    const auto withoutBlocks = [](const QString &from, const std::vector<std::pair<qsizetype, qsizetype>> &spans) {
        QString rest;
        qsizetype kept = 0;
        for (const auto &[at, to] : spans) {
            rest += from.mid(kept, at - kept);
            kept = to;
        }
        return rest + from.mid(kept);
    };
    QString other = withoutBlocks(text, blocks);
    // Taking a block out can join the user's bytes on either side into a new marker, which the
    // next read would pair into a block this one did not see. Read the text as a save writes it
    // (a line end, then a block at the end) until no block but that one is found. Each round
    // takes text out, so this ends. The line end a save adds is not the user's: it stays out.
    for (;;) {
        QString saved = other;
        const bool lineEndAdded = !saved.isEmpty() && !saved.endsWith(QLatin1Char('\n'));
        if (lineEndAdded)
            saved += QLatin1Char('\n');
        saved += kStartMarker + QLatin1Char('\n') + kEndMarker;
        const auto again = blocksIn(saved);
        if (again.size() <= 1)
            break;
        other = withoutBlocks(saved, again);
        if (lineEndAdded)
            other.chop(1); // the rest ends with it: only the new block followed it
    }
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

bool chtaccessReader::WriteContent(const platform::FolderItem &folder, QString *error)
{
    const QString text = BuildContent();
    return save(folder, text, error);
}

bool chtaccessReader::RemoveContent(const platform::FolderItem &folder, QString *error)
{
    return save(folder, OtherContent, error);
}

bool chtaccessReader::save(const platform::FolderItem &folder, const QString &text, QString *error) const
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // An existing file that could not be read would lose all of the user's lines.
    if (m_unreadable)
        return fail(QStringLiteral("it could not be read, so it is left as it is"));
    if (!FileCommands::FileIsOK(folder) || !folder.IsFolder())
        return fail(QStringLiteral("the site folder is missing"));
    const bool singleByte = m_singleByte && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    const QByteArray bytes = singleByte ? text.toLatin1() : text.toUtf8();
    // Resolved once, from the folder's descriptor, and written there: a symbolic link is written through, to
    // the file it names, only while that stays inside the site folder, and one flipped after that redirects nothing.
    const platform::SiteFolder site(folder);
    if (QString why; !site.replaceFile(QStringLiteral(".htaccess"), bytes, &why))
        return fail(why);
    return true;
}
