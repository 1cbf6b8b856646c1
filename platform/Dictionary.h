#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace platform {

// The framework's dictionary: keys ignore letter case and entries keep insertion order (Key(i),
// Keys(), Values() and the settings writer see them in that order). Lookup is a hash of the
// case-folded key; Remove is linear because it keeps the order. A value type: copies are independent.
// Not thread-safe; shared instances are used under the cooperative lock.
class Dictionary
{
public:
    Dictionary() = default;

    bool HasKey(const QString &key) const;
    // Throws KeyNotFoundException when the key is absent.
    [[nodiscard]] QVariant Value(const QString &key) const;
    // The stored value when present, else defaultValue. Only on a const dictionary: on a non-const
    // one Value(key, value) is the setter below, so prefer Lookup for reads with a default.
    [[nodiscard]] QVariant Value(const QString &key, const QVariant &defaultValue) const;
    [[nodiscard]] QVariant Lookup(const QString &key, const QVariant &defaultValue) const { return Value(key, defaultValue); }
    // Adds at the end, or replaces the value in place; an existing entry keeps its key's spelling.
    void Value(const QString &key, const QVariant &value);
    void SetValue(const QString &key, const QVariant &value) { Value(key, value); }
    // Throws KeyNotFoundException when the key is absent.
    void Remove(const QString &key);
    void Clear();

    int Count() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    // 0-based; throws OutOfBoundsException outside 0..Count()-1.
    QString Key(int index) const;
    QVariant ValueAt(int index) const;
    // The same without a copy, for loops over every entry (the settings writer); valid until the
    // dictionary changes.
    const QString &KeyRef(int index) const;
    const QVariant &ValueRef(int index) const;
    QStringList Keys() const;
    QVariantList Values() const;

    bool operator==(const Dictionary &other) const;

private:
    struct Entry
    {
        QString key;   // as first given
        QVariant value;
    };

    int indexOf(const QString &key) const;

    std::vector<Entry> m_entries;  // insertion order
    QHash<QString, int> m_index;   // case-folded key -> index into m_entries
};

} // namespace platform
