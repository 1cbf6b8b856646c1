#pragma once

#include "TransportableItem.h"

#include <platform/Dictionary.h>

#include <QString>
#include <QStringList>

// Settings values by key; keys ignore letter case and keep the order in which they were first
// stored. Element "dictionary" with one "item" per entry that holds a value, each "item" holding a
// "key" element and the value's element. An entry may hold no value (null): it still counts and
// answers HasKey, but is not written.
class TransportableDictionary final : public TransportableItem
{
public:
    TransportableDictionary() = default;

    int Type() const override { return TransportableType::Dictionary; }
    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    // Empties the dictionary, then reads every "item" child. Raises platform::NilObjectException
    // for a null node or an "item" without a "key"; an item with an empty key is passed over; a
    // later item with the same key replaces an earlier one.
    void Constructor(const xmlNode *node) override;

    int Count() const { return m_dict.Count(); }
    // The key at a zero-based index in enumeration order; raises platform::OutOfBoundsException
    // outside 0..Count()-1.
    QString Key(int index) const { return m_dict.Key(index); }
    QStringList Keys() const { return m_dict.Keys(); }
    // The value stored under the key, or null when the key is absent or holds none.
    TransportableItemPtr Value(const QString &key) const;
    // Adds or replaces the entry; a null value is stored as such.
    void setValue(const QString &key, TransportableItemPtr value);
    bool HasKey(const QString &key) const { return m_dict.HasKey(key); }
    // The stored value (null included) when the key is present, else the default.
    TransportableItemPtr LookUp(const QString &key, TransportableItemPtr defaultValue) const;
    // Drops the entry when present.
    void Remove(const QString &key);

private:
    TransportableItemPtr valueAt(int index) const;

    platform::Dictionary m_dict; // key -> QVariant holding a TransportableItemPtr
};
