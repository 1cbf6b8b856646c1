#pragma once

#include <QString>

#include <memory>
#include <vector>

struct _xmlNode;

// One symbol kind of a syntax definition: a type name and the pattern that finds such symbols in a line.
class SymbolsDefinition
{
public:
    QString Type() const { return m_type; }
    void setType(const QString &type) { m_type = type; }
    QString EntryRegex() const { return m_regex; }
    void setEntryRegex(const QString &pattern) { m_regex = pattern; }

    // From a symbol element: the type attribute and the last entryRegEx child (name in any letter case).
    // Throws XmlException for an entryRegEx without content.
    void loadFromXmlNode(_xmlNode *node);
    void appendToXMLNode(_xmlNode *parent, int depth) const;

private:
    QString m_type;
    QString m_regex;
};

// A symbol found in a line: the trimmed match, its offset in the scanned text, the kind's type.
struct DocumentSymbol
{
    QString Name;
    int Offset = 0;
    QString Type;
    bool operator==(const DocumentSymbol &) const = default;
};

// The symbols of one line by name (letter case ignored; a later match of a name replaces the earlier one
// in its place).
using SymbolTable = std::vector<DocumentSymbol>;
using SymbolTablePtr = std::shared_ptr<SymbolTable>;
