#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Addresses held compactly: one UTF-8 text, each address ending at its entry of `ends`. A page dense with
// links names millions of them; as QStrings in a list each took 70-80 bytes besides its text, here 4.
class LinkList
{
public:
    // False (nothing added) once the text would pass 4 GiB, which the end offsets cannot count.
    bool append(QStringView link);
    void append(const LinkList &other);

    int size() const { return int(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    qsizetype textBytes() const { return m_text.size(); }
    QString at(int i) const { return QString::fromUtf8(utf8At(i)); }
    QByteArrayView utf8At(int i) const;
    // Drops the addresses from the i-th on.
    void truncate(int i);
    // Gives back what growing left unused.
    void squeeze();
    void reserve(qsizetype textBytes, int count);
    // What the list holds in memory.
    qint64 heldBytes() const { return m_text.capacity() + qint64(m_ends.capacity() * sizeof(quint32)); }
    QStringList toStringList() const;

private:
    QByteArray m_text;
    std::vector<quint32> m_ends;
};
