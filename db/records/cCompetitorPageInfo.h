#pragma once

#include <QString>

// One downloaded competitor page and the facts keyword research stores about it. A new record has
// empty texts and zero numbers.
class cCompetitorPageInfo
{
public:
    QString URL;
    qint32 TotalPageSize = 0;
    float XMLSitemapPriority = 0;
    QString PageContent;
    QString contentType;
    QString metaDescription;
    QString metaKeywords;
    QString Title;
    qint64 seId = 0;
    QString KeywordPhrase;

    qint32 HTTPStatusCode() const { return m_httpStatusCode; }
    // The first non-zero status stays: a redirect's later answers do not replace it.
    void setHTTPStatusCode(qint32 status);

private:
    qint32 m_httpStatusCode = 0;
};
