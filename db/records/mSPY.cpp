#include "mSPY.h"

#include <QMutex>
#include <QMutexLocker>

namespace mSPY {

namespace {
QMutex s_mutex;
QString s_defaultColumns;
} // namespace

bool isHistoryColumn(const QString &column)
{
    // A column name never holds ",", so the comma-framed search matches whole names only.
    if (column.isEmpty() || column.contains(QLatin1Char(',')))
        return false;
    static const QString columns = QStringLiteral(
        ",socialTags,pageRank,domainPageRank,alexaRank,incomingLinks,facebookLikes,facebookShares,googlePlus1,");
    return columns.contains(QLatin1Char(',') + column + QLatin1Char(','), Qt::CaseSensitive);
}

QString DefaultColumns()
{
    QMutexLocker lock(&s_mutex);
    return s_defaultColumns;
}

void SetDefaultColumns(const QString &columns)
{
    QMutexLocker lock(&s_mutex);
    s_defaultColumns = columns;
}

} // namespace mSPY
