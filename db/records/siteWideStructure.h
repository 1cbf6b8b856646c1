#pragma once

#include <platform/Dictionary.h>

#include <QList>
#include <QString>

// One finding of the site-wide report queries: which titles or descriptions several pages share, or
// how many pages have a title or description that is too long, too short or empty. The site-wide
// queries fill metaName and NumDuplicates (text key to a 32-bit count, in the order the keys were
// first added); DuplicatePages and NumLongPages are left for the site reports.
struct siteWideStructure
{
    QString metaName;
    platform::Dictionary NumDuplicates;
    QList<qint64> DuplicatePages;
    platform::Dictionary NumLongPages;
};
