#include "LinkList.h"

#include <limits>

bool LinkList::append(QStringView link)
{
    const qsizetype before = m_text.size();
    m_text += link.toUtf8();
    if (quint64(m_text.size()) > std::numeric_limits<quint32>::max()) {
        m_text.truncate(before);
        return false;
    }
    m_ends.push_back(quint32(m_text.size()));
    return true;
}

void LinkList::append(const LinkList &other)
{
    if (quint64(m_text.size()) + quint64(other.m_text.size()) > std::numeric_limits<quint32>::max())
        return;
    const auto offset = quint32(m_text.size());
    m_text += other.m_text;
    m_ends.reserve(m_ends.size() + other.m_ends.size());
    for (const quint32 end : other.m_ends)
        m_ends.push_back(offset + end);
}

QByteArrayView LinkList::utf8At(int i) const
{
    const quint32 from = i == 0 ? 0 : m_ends[size_t(i - 1)];
    return QByteArrayView(m_text.constData() + from, qsizetype(m_ends[size_t(i)] - from));
}

void LinkList::truncate(int i)
{
    if (i < 0 || i >= size())
        return;
    m_text.truncate(i == 0 ? 0 : qsizetype(m_ends[size_t(i - 1)]));
    m_ends.resize(size_t(i));
}

void LinkList::squeeze()
{
    m_text.squeeze();
    m_ends.shrink_to_fit();
}

void LinkList::reserve(qsizetype textBytes, int count)
{
    m_text.reserve(textBytes);
    m_ends.reserve(size_t(qMax(0, count)));
}

QStringList LinkList::toStringList() const
{
    QStringList out;
    out.reserve(size());
    for (int i = 0; i < size(); ++i)
        out << at(i);
    return out;
}
