#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The file types of the keyword import dialog: plain text and CSV.
namespace Documents {

// A file type as an open dialog filters by it. The Mac type and creator codes are kept for the
// record; Linux choosers go by extension only.
struct FileType
{
    QString name;
    QStringList extensions; // without the leading full stop, e.g. "txt"
    QString macType;
    QString macCreator;

    // Whether a file of this name has one of the extensions (letter case ignored).
    bool matches(const QString &fileName) const;
};

const FileType &TEXT();
const FileType &CSV();

// One chooser filter entry in Qt's form that shows files of all the given types together,
// e.g. "TEXT, CSV (*.txt *.csv)".
QString filter(const QList<FileType> &types);

} // namespace Documents
