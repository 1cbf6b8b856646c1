#pragma once

#include <QString>

class cSuggestionCollection;

// The SEO report page: one HTML document of the advisor's suggestions, a table per section with a
// hidden child table per suggestion that has details, and the script functions the window calls
// (showAllMainTables, hideAllTables, showTable). Every text from the advisor is HTML-escaped, the
// section headings too; characters outside ASCII become numeric references.
namespace ReportPage {

QString Build(const cSuggestionCollection &suggestions, double scaleFactor);
// Text as HTML text: markup characters and everything outside ASCII as character references.
QString EncodingToHTML(const QString &text);
// A section's id: its heading in lower case with the spaces removed.
QString SectionId(const QString &heading);

} // namespace ReportPage
