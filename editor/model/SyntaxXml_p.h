#pragma once

// libxml2 helpers shared by the syntax-definition reader and writer.

#include "Ranges.h"

#include <libxml/tree.h>

#include <QString>

namespace SyntaxXml {

bool nameIs(const xmlNode *node, const char *name);
// Whether a child is read: whitespace-only text between elements is not (as the framework's parser drops it).
bool isContent(const xmlNode *node);
xmlNode *firstContent(const xmlNode *node);
// The value of the element's first child node; throws XmlException when it has none.
QString text(const xmlNode *element);
QString attribute(const xmlNode *element, const char *name, bool *present = nullptr);
// "#" and hexadecimal digits (or the digits alone); "" gives black.
EditorColor parseColor(const QString &value);
QString colorText(EditorColor color);
xmlNode *appendElement(xmlNode *parent, const char *name);
void setAttribute(xmlNode *element, const char *name, const QString &value);
// A blank text is written as a CDATA section, so that text() reads it back.
void appendText(xmlNode *element, const QString &text);
// A line end and depth tabs before the node; with closing, also as the node's last child.
void indentNode(xmlNode *node, int depth, bool closing);

} // namespace SyntaxXml
