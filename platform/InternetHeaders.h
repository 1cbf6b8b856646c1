#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace platform {

// The framework's list of HTTP header lines: name and value pairs in the order received or set.
// Names are compared without regard to letter case; a name may occur more than once (Set-Cookie).
// A value type.
class InternetHeaders final
{
public:
    int Count() const { return int(m_lines.size()); }
    QString Name(int index) const;                 // 0-based; "" when out of range
    QString Value(int index) const;                // 0-based; "" when out of range
    QString Value(const QString &name) const;      // the first line of that name; "" when absent
    QStringList Values(const QString &name) const; // every line of that name, in order
    bool HasHeader(const QString &name) const;

    void AppendHeader(const QString &name, const QString &value);
    // Replaces every line of that name with one line (appended when absent).
    void SetHeader(const QString &name, const QString &value);
    void RemoveHeader(const QString &name);
    void DeleteAllHeaders() { m_lines.clear(); }

    // "Name: value" lines joined by CR LF, as they travel.
    QString Source() const;

    bool operator==(const InternetHeaders &other) const { return m_lines == other.m_lines; }

private:
    QList<QPair<QString, QString>> m_lines;
};

} // namespace platform
