#pragma once

#include <QString>
#include <QStringList>

// The program's file types for open dialogs, made once at early start-up. A chooser limited to a type
// takes its name filter (the dialog service's "filters" form). Linux keeps no type codes: the Mac codes
// are kept as data, and matching goes by extension, in either letter case.
namespace FileTypes1 {

struct FileType
{
    QString Name;
    QString Extensions; // each with its dot, separated by ";"; empty: names no extension
    QString MacType;
    QString MacCreator;
    QStringList extraPatterns; // further file-name patterns the type offers on this platform

    // The glob patterns the type offers ("*" for a type that names no extension).
    QStringList patterns() const;
    // The chooser filter: "CSV (*.csv *.CSV *.txt *.TXT)".
    QString filter() const;
    bool matches(const QString &fileName) const;
};

// Builds the four types, replacing any made before.
void _Initialize();

// Every file.
const FileType &any();
// ".csv", and plain text files for the text import.
const FileType &CSV();
// ".jpeg;.jpg;.png;.gif;.ico" (the type's name is "image").
const FileType &Image();
// The project database type; read by no code (project files carry its codes where a platform keeps them).
const FileType &AnalyzeDBFile();

} // namespace FileTypes1
