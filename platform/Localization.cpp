/*
 * Looks up translated text by key in tab-separated files, one per language, parsed on first use
 * and then kept in memory. A lookup turns the language into one or two table names, tries them in
 * order and otherwise returns the caller's text. One mutex guards both the folder override and the
 * table cache; the functions ending in "Locked" expect it to be held already.
 */
#include "Localization.h"

#include "BundleResources.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringList>

#include <mutex>

namespace platform {

namespace {

using Table = QHash<QString, QString>;

std::mutex s_mutex;
QString s_folderOverride;
QHash<QString, Table> s_tables; // by language name; an empty table when the language has no file

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // A single pass, so an escaped backslash cannot begin another escape: backslash, backslash, n
    // gives a backslash and an n, not a line feed. A lone backslash at the end is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
        case u'r': out.append(QChar(u'\r')); break;
        case u'n': out.append(QChar(u'\n')); break;
        case u't': out.append(QChar(u'\t')); break;
        case u'\\': out.append(QChar(u'\\')); break;
        default: out.append(c).append(next); break; // unknown escapes stay as written
        }
    }
    return out;
}

Table readTable(const QString &path)
{
    Table table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString content = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only the first tab separates, so further tabs stay in the text. Lines with no tab (-1)
        // or an empty key (0) are skipped; a repeated key keeps its last text.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        table.insert(line.left(tab).toString(), unescape(line.mid(tab + 1)));
    }
    return table;
}

QString folderLocked()
{
    if (!s_folderOverride.isEmpty())
        return s_folderOverride;
    const QString resources = bundleResourceFolder();
    return resources.isEmpty() ? QString() : resources + QStringLiteral("/localization");
}

// The reference points into s_tables, so use it before the next insert or clear, while still
// holding the lock.
const Table &tableLocked(const QString &language)
{
    auto it = s_tables.find(language);
    if (it == s_tables.end()) {
        const QString folder = folderLocked();
        it = s_tables.insert(language, folder.isEmpty() ? Table()
                                                        : readTable(folder + u'/' + language + QStringLiteral(".tsv")));
    }
    return *it;
}

} // namespace

QString LocalizedText(const QString &key, const QString &defaultText, const QString &language)
{
    QString name = language.isEmpty() ? QLocale().name() : language;
    name.replace(u'-', u'_');
    if (name.isEmpty() || name == u"C")
        return defaultText;

    // "de-DE" has become "de_DE" here and gives "de_DE", then "de"; plain "de" gives just itself.
    QStringList candidates{name};
    if (const QString base = name.section(u'_', 0, 0); base != name)
        candidates.append(base);

    std::lock_guard lock(s_mutex);
    for (const QString &candidate : std::as_const(candidates)) {
        const Table &table = tableLocked(candidate);
        if (const auto hit = table.constFind(key); hit != table.constEnd())
            return *hit;
    }
    return defaultText;
}

void setLocalizationFolder(const QString &folder)
{
    // Both changes happen under one lock, so no lookup sees the new folder with the old tables.
    std::lock_guard lock(s_mutex);
    s_folderOverride = folder;
    s_tables.clear();
}

QString localizationFolder()
{
    std::lock_guard lock(s_mutex);
    return folderLocked();
}

} // namespace platform
