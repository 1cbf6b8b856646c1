#pragma once

#include <QMetaType>
#include <QString>

// One URL that ranked for a keyword on a search engine: the result-page parsing makes one per stored
// result, the top results window collects them and hands them on with "SR_Done", and the competitor
// download fetches them one by one.
struct cFoundURL
{
    QString URL;     // the cleaned result URL
    qint64 seID = 0; // the engine's row in the application table "searchengines"
    QString Keyword; // the keyword that was queried
};
Q_DECLARE_METATYPE(cFoundURL)

#include <db/records/cCompetitorPageInfo.h>
// What the competitor page downloader sends with "CA_Done".
Q_DECLARE_METATYPE(cCompetitorPageInfo)
