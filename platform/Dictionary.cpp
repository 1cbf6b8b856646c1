#include "Dictionary.h"

#include "RuntimeException.h"

namespace platform {

namespace {

QString fold(const QString &key)
{
    return key.toCaseFolded();
}

} // namespace

int Dictionary::indexOf(const QString &key) const
{
    return m_index.value(fold(key), -1);
}

bool Dictionary::HasKey(const QString &key) const
{
    return indexOf(key) >= 0;
}

QVariant Dictionary::Value(const QString &key) const
{
    const int i = indexOf(key);
    if (i < 0)
        throw KeyNotFoundException(QStringLiteral("Key not found: %1").arg(key));
    return m_entries[size_t(i)].value;
}

QVariant Dictionary::Value(const QString &key, const QVariant &defaultValue) const
{
    const int i = indexOf(key);
    return i < 0 ? defaultValue : m_entries[size_t(i)].value;
}

void Dictionary::Value(const QString &key, const QVariant &value)
{
    const QString folded = fold(key);
    const auto it = m_index.constFind(folded);
    if (it != m_index.constEnd()) {
        m_entries[size_t(*it)].value = value;
        return;
    }
    m_index.insert(folded, Count());
    m_entries.push_back({key, value});
}

void Dictionary::Remove(const QString &key)
{
    const int i = indexOf(key);
    if (i < 0)
        throw KeyNotFoundException(QStringLiteral("Key not found: %1").arg(key));
    m_index.remove(fold(key));
    m_entries.erase(m_entries.begin() + i);
    for (size_t j = size_t(i); j < m_entries.size(); ++j)
        m_index[fold(m_entries[j].key)] = int(j);
}

void Dictionary::Clear()
{
    m_entries.clear();
    m_index.clear();
}

QString Dictionary::Key(int index) const
{
    if (index < 0 || index >= Count())
        throw OutOfBoundsException(QStringLiteral("Dictionary key index %1 out of range").arg(index));
    return m_entries[size_t(index)].key;
}

QVariant Dictionary::ValueAt(int index) const
{
    if (index < 0 || index >= Count())
        throw OutOfBoundsException(QStringLiteral("Dictionary value index %1 out of range").arg(index));
    return m_entries[size_t(index)].value;
}

const QString &Dictionary::KeyRef(int index) const
{
    if (index < 0 || index >= Count())
        throw OutOfBoundsException(QStringLiteral("Dictionary key index %1 out of range").arg(index));
    return m_entries[size_t(index)].key;
}

const QVariant &Dictionary::ValueRef(int index) const
{
    if (index < 0 || index >= Count())
        throw OutOfBoundsException(QStringLiteral("Dictionary value index %1 out of range").arg(index));
    return m_entries[size_t(index)].value;
}

QStringList Dictionary::Keys() const
{
    QStringList keys;
    keys.reserve(Count());
    for (const Entry &e : m_entries)
        keys.append(e.key);
    return keys;
}

QVariantList Dictionary::Values() const
{
    QVariantList values;
    values.reserve(Count());
    for (const Entry &e : m_entries)
        values.append(e.value);
    return values;
}

bool Dictionary::operator==(const Dictionary &other) const
{
    if (Count() != other.Count())
        return false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (fold(m_entries[i].key) != fold(other.m_entries[i].key)
            || m_entries[i].value != other.m_entries[i].value)
            return false;
    }
    return true;
}

} // namespace platform
