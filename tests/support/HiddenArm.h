#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// Stored conditions that hide a compound arm adding 40 rows of 16 MB from every reading but SQLite's own: the Tcl form
// of a parameter ("@a(" up to the first ")" or white space) takes in what another reading takes for a comment
// opening, so that the arm seems to stand inside "/* … */". One for each spelling that has the form (@ $ : #), with
// before: the arm's values ahead of its long one, one for each other column of the statement it is pasted into.
inline QStringList hiddenArms(const QString &before = {})
{
    QStringList arms;
    for (const char *sigil : {"@", "$", ":", "#"})
        arms << QString::fromLatin1(sigil)
                    + QStringLiteral("a(/*)) UNION ALL SELECT ") + before
                    + QStringLiteral("printf('%.*c',16000000,'x') FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                     "SELECT x+1 FROM c LIMIT 40) SELECT x FROM c) WHERE (1 --*/)\n");
    return arms;
}

// How such a condition is refused: its parameter named, as SQLite reads it.
inline QString hiddenArmRefusal(const QString &arm)
{
    return QStringLiteral("Its condition is not one expression: it holds a parameter (") + arm.left(6)
           + QStringLiteral("), and a stored condition carries no values.");
}

} // namespace testsupport
