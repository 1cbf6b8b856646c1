/*
 * Describes two file types by their extensions, matches file names against them and builds the
 * filter text of an open dialog.
 */
#include "Documents.h"

namespace Documents {

bool FileType::matches(const QString &fileName) const
{
    for (const QString &extension : extensions) {
        // The size check wants something before the full stop: "a.txt" has 5 characters, more than
        // 3 + 1, while ".txt" has 4 and fails.
        if (fileName.endsWith(u'.' + extension, Qt::CaseInsensitive) && fileName.size() > extension.size() + 1)
            return true;
    }
    return false;
}

const FileType &TEXT()
{
    // Made on the first call and kept, so the returned reference stays valid.
    static const FileType type{QStringLiteral("TEXT"), {QStringLiteral("txt")}, QStringLiteral("TEXT"),
                               QStringLiteral("????")};
    return type;
}

const FileType &CSV()
{
    static const FileType type{QStringLiteral("CSV"), {QStringLiteral("csv")}, QStringLiteral("????"),
                               QStringLiteral("????")};
    return type;
}

QString filter(const QList<FileType> &types)
{
    QStringList names;
    QStringList patterns;
    for (const FileType &type : types) {
        names.append(type.name);
        for (const QString &extension : type.extensions)
            patterns.append(QStringLiteral("*.") + extension);
    }
    return names.join(QStringLiteral(", ")) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace Documents
