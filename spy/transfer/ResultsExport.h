#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <libxml/tree.h>

// The spy window's result exports, over the raw cell texts of the result list: XML (root "results",
// one "header" per column, one "result" per row), CSV (RFC 4180) and tab-separated text, written
// through the safe writer so that a failed write leaves the old file as it was and names the cause.
namespace spytransfer {

enum ExportKind : int { kExportXML = 0, kExportCSV = 1, kExportTSV = 2 };

// ".xml", ".csv" or ".tsv"; "" for another kind.
QString exportExtension(int kind);
// "Website Backlinks" with the kind's extension.
QString suggestedExportName(int kind);

// A heading as the element name of its cells: lower case, blanks removed, then every character a
// name may not hold becomes "_" and "_" goes in front when the name may not start as it does
// ("Google+ Count" gives google_count).
QByteArray elementName(const QString &heading);
// A cell's text as XML 1.0 may hold it: characters the format forbids (C0 controls other than tab,
// LF and CR, U+FFFE, U+FFFF, unpaired surrogates) are dropped.
QString xmlSafeText(const QString &text);

// Appends one "result" element under parent holding, for every heading in order, an element named
// after it with the cell's text; a missing cell is empty. False when libxml2 refused a node.
bool appendResultRow(xmlDocPtr doc, xmlNodePtr parent, const QStringList &headings, const QStringList &cells);

struct ExportTable
{
    QStringList headings;
    QList<QStringList> rows; // raw cell texts, one list per row
};

// The whole XML document, re-indented by the xmlclean transform, with its UTF-8 declaration. Empty when the
// document could not be built or transformed; then error (when given) says why.
QByteArray toXML(const ExportTable &table, QString *error = nullptr);
// Every field quoted, quotes doubled, CR LF after every line (the last too): reads back as RFC 4180.
QByteArray toCSV(const ExportTable &table);
// Fields separated by tabs; a tab, CR or LF inside a field becomes a blank; LF after every line.
QByteArray toTSV(const ExportTable &table);

// Replaces the file's contents with the bytes; the old contents stay until the new ones are complete.
// Empty on success, else the reason (the system's error text).
QString saveExport(const QString &path, const QByteArray &bytes);
// The headline of a failed export: names the file.
QString exportFailureHeadline(const QString &path);

} // namespace spytransfer
