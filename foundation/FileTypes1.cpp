#include "FileTypes1.h"

#include <memory>

namespace FileTypes1 {

namespace {

struct Table
{
    FileType any, analyzeDB, csv, image;
};

std::unique_ptr<Table> &table()
{
    static std::unique_ptr<Table> kept; // main thread; lives for the run
    return kept;
}

const Table &made()
{
    if (!table())
        _Initialize();
    return *table();
}

} // namespace

QStringList FileType::patterns() const
{
    QStringList out;
    for (const QString &extension : Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString bare = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
        out << QStringLiteral("*.") + bare.toLower() << QStringLiteral("*.") + bare.toUpper();
    }
    out << extraPatterns;
    if (out.isEmpty())
        out << QStringLiteral("*");
    return out;
}

QString FileType::filter() const
{
    return QStringLiteral("%1 (%2)").arg(Name, patterns().join(QLatin1Char(' ')));
}

bool FileType::matches(const QString &fileName) const
{
    const QStringList all = patterns();
    if (all.contains(QStringLiteral("*")))
        return true;
    for (const QString &pattern : all)
        if (fileName.endsWith(pattern.mid(1), Qt::CaseInsensitive) && fileName.size() > pattern.size() - 1)
            return true;
    return false;
}

void _Initialize()
{
    auto fresh = std::make_unique<Table>();
    fresh->any = {QStringLiteral("any"), QString(), QStringLiteral("????"), QStringLiteral("????"), {}};
    fresh->analyzeDB = {QStringLiteral("AnalyzeDBFile"), QString(), QStringLiteral("PXDB"), QStringLiteral("BQTR"), {}};
    fresh->csv = {QStringLiteral("CSV"), QStringLiteral(".csv"), QStringLiteral("TEXT"), QStringLiteral("????"),
                  {QStringLiteral("*.txt"), QStringLiteral("*.TXT")}};
    fresh->image = {QStringLiteral("image"), QStringLiteral(".jpeg;.jpg;.png;.gif;.ico"), QString(), QString(), {}};
    table() = std::move(fresh);
}

const FileType &any()
{
    return made().any;
}

const FileType &CSV()
{
    return made().csv;
}

const FileType &Image()
{
    return made().image;
}

const FileType &AnalyzeDBFile()
{
    return made().analyzeDB;
}

} // namespace FileTypes1
