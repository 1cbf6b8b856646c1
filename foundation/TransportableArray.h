#pragma once

#include "TransportableItem.h"

#include <QString>

#include <vector>

// An ordered list of settings values; element "array" with one child element per entry. Entries
// are never null: the list holds only real values.
class TransportableArray final : public TransportableItem
{
public:
    TransportableArray() = default;

    int Type() const override { return TransportableType::Array; }
    // The entry at a zero-based index, or null outside 0..Count()-1.
    TransportableItemPtr Item(int index) const;
    // Replaces an entry; raises platform::OutOfBoundsException outside 0..Count()-1 and
    // platform::NilObjectException for a null value.
    void setItem(int index, TransportableItemPtr value);
    // Raises platform::NilObjectException for a null value.
    void Append(TransportableItemPtr value);
    int Count() const { return int(m_values.size()); }
    // Raises platform::OutOfBoundsException outside 0..Count()-1.
    void Remove(int index);
    // Entries whose element is null (a file value without a location) are left out.
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    // Empties the list, then appends what each child element decodes to; a null node leaves the
    // list empty, and children that decode to nothing are passed over.
    void Constructor(const xmlNode *node) override;
    // Whether a string entry equals the text, ignoring letter case as the framework's text
    // comparison does; entries of other types never match.
    bool HasString(const QString &text) const;

private:
    std::vector<TransportableItemPtr> m_values;
};
