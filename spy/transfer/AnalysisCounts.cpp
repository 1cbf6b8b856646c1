#include "AnalysisCounts.h"

namespace spytransfer {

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
