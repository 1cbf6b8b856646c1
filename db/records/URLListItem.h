#pragma once

#include <QString>

// One URL handed to a scan window's details sockets: the page's or result's address, the row it has in
// the owner's list and its row id in the project database. A plain value: sockets copy what they need.
struct URLListItem
{
    QString URL;
    qint32 ListRow = 0;
    qint64 URLID = 0;
    qint32 Rank = 0; // kept for the owners' lists; the sockets do not read it
};
