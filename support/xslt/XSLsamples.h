#pragma once

#include <libxml/tree.h>

#include <QByteArray>
#include <QString>

// Fixed XSLT transforms over documents held in memory.
namespace XSLsamples {

// The identity copy that xmlclean applies: elements with their attributes, texts, comments and
// processing instructions, written by the xml output method in UTF-8 with indentation on. Nothing
// strips whitespace, so whitespace-only texts already in the document stay as they are.
const QByteArray &xmlcleanStyleSheet();

// The document as indented XML text (an XML declaration naming UTF-8 first). The document is only
// read. What libxslt reports (a failed transform, no output) raises platform::XmlException with its
// messages; no text is returned then.
QString xmlclean(const xmlDoc *doc);
// The same as UTF-8 bytes, exactly as the processor wrote them.
QByteArray xmlcleanUtf8(const xmlDoc *doc);

} // namespace XSLsamples
