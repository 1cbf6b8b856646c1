#pragma once

#include <QMetaType>
#include <QString>

// One top-ranking result page that keyword research found for a keyword; the competitor download
// fetches them one by one. (Keyword research owns the record once it exists; its fields here are
// those the local project passes on.)
struct cFoundURL
{
    QString URL;
    QString Title;
    qint32 Rank = 0;
    qint64 seId = 0;
    QString KeywordPhrase;
};
Q_DECLARE_METATYPE(cFoundURL)

#include <db/records/cCompetitorPageInfo.h>
// What the competitor page downloader sends with "CA_Done".
Q_DECLARE_METATYPE(cCompetitorPageInfo)
