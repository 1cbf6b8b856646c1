/*
 * Sets or replaces named column values; DateColumn passes the date's SQL text through setValue,
 * whose linear search keeps one entry per name.
 */
#include "DatabaseRecord.h"

#include "Date.h"

namespace platform {

void DatabaseRecord::DateColumn(const QString &name, const Date &value)
{
    setValue(name, value.SQLDateTime());
}

void DatabaseRecord::setValue(const QString &name, const QVariant &value)
{
    for (auto &column : m_columns) {
        if (column.first.compare(name, Qt::CaseInsensitive) == 0) {
            column.second = value;
            return;
        }
    }
    m_columns.append({name, value});
}

} // namespace platform
