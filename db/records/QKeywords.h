#pragma once

#include <QString>

// One queued search query of keyword research: the keyword, the engine (the id of its row in the
// application database's table "searchengines"), and the result page it asks for. Position is the
// number of results that precede the fetched page; a result's rank is Position plus its 1-based number.
struct QKeywords
{
    qint64 seId = 0;
    QString Keyword;
    qint32 Position = 0;
    qint64 keywordId = 0;
    qint64 urlId = 0;
    QString Content;
    QString URL;
    QString SearchEngineURL;
};
