#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// What the detail panes of a local analysis window show for one page, as the window hands it to
// UpdateDatabaseforURL. The window fills it from its controls; tests build it directly.
struct PageEdits
{
    QString title;
    QString description;
    QStringList keywords;          // column 0 of the keyword list, in row order

    bool languageChecked = false;  // "Set webpage language"
    int languageRow = 0;           // selected row of the language popup (0 is the prompt)
    QString languageTag;           // that row's tag ("EN")

    bool revisitChecked = false;
    QString revisitDays;           // the typed number, at most two digits

    bool followLinks = true;
    bool index = true;

    QStringList imageAlts;         // images list: column 0
    QStringList imageNames;        //              column 1

    QStringList headingTexts;      // headings list: column 0
    QVariantList headingIds;       //                column 0's cell tags (row ids)

    QStringList linkAnchors;       // outgoing links: column 0
    QVariantList linkIds;          //                 column 0's cell tags (row ids)
    QStringList linkTitles;        //                 column 2
};
