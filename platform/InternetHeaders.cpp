#include "InternetHeaders.h"

#include <QStringList>

namespace platform {

QString InternetHeaders::Name(int index) const
{
    return index >= 0 && index < Count() ? m_lines.at(index).first : QString();
}

QString InternetHeaders::Value(int index) const
{
    return index >= 0 && index < Count() ? m_lines.at(index).second : QString();
}

QString InternetHeaders::Value(const QString &name) const
{
    for (const auto &line : m_lines) {
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return line.second;
    }
    return {};
}

QStringList InternetHeaders::Values(const QString &name) const
{
    QStringList values;
    for (const auto &line : m_lines) {
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(line.second);
    }
    return values;
}

bool InternetHeaders::HasHeader(const QString &name) const
{
    for (const auto &line : m_lines) {
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void InternetHeaders::AppendHeader(const QString &name, const QString &value)
{
    m_lines.append({name, value});
}

void InternetHeaders::SetHeader(const QString &name, const QString &value)
{
    RemoveHeader(name);
    AppendHeader(name, value);
}

void InternetHeaders::RemoveHeader(const QString &name)
{
    m_lines.removeIf([&name](const QPair<QString, QString> &line) {
        return line.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QString InternetHeaders::Source() const
{
    QStringList lines;
    lines.reserve(Count());
    for (const auto &line : m_lines)
        lines.append(line.first + QStringLiteral(": ") + line.second);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace platform
