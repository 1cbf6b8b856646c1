/*
 * Keeps a page's status write-once: after 301, a later 200 is ignored.
 */
#include "cCompetitorPageInfo.h"

void cCompetitorPageInfo::setHTTPStatusCode(qint32 status)
{
    if (m_httpStatusCode == 0)
        m_httpStatusCode = status;
}
