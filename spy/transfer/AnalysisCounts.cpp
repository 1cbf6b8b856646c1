#include "AnalysisCounts.h"

namespace spytransfer {

SpyQuery analysisQuery(const FilterDetails *group, const spyfilters::FilterCriteria &search, const QDate &today)
{
    SpyQuery query(group, today);
    if (!search.rows.isEmpty())
        query.narrow(search);
    return query;
}

SpyQuery narrowedQuery(const FilterDetails *group, const spyfilters::FilterCriteria &search, const QString &column,
                       const QVariantList &values, const QDate &today)
{
    SpyQuery query = analysisQuery(group, search, today);
    if (!values.isEmpty())
        query.narrow(column, values);
    return query;
}

PieData pieData(const QStringList &labels, const QList<qint64> &counts)
{
    PieData data;
    data.labels = labels;
    const qsizetype rows = qMin(labels.size(), counts.size());
    for (qsizetype i = 0; i < rows && i < kPieSlices; ++i)
        data.values << double(counts.at(i));
    if (rows > kPieSlices) {
        qint64 rest = 0;
        for (qsizetype i = kPieSlices; i < rows; ++i)
            rest += counts.at(i);
        data.labels << QStringLiteral("Other");
        data.values << double(rest);
    }
    return data;
}

QString explodeLabel(const QStringList &labels, int firstSelected)
{
    if (firstSelected < 0 || firstSelected >= labels.size())
        return QStringLiteral("****");
    return labels.at(firstSelected);
}

} // namespace spytransfer
