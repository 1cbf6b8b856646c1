#pragma once

#include <platform/ui/PopupMenu.h>

class DBAnalyze;

// The popup of the open project's web pages, each as its path relative to the site folder (and the
// address's query part): the site settings window's choice of the page shown for a missing page.
class popWebsiteFiles : public platform::PopupMenu
{
    Q_OBJECT

public:
    explicit popWebsiteFiles(QWidget *parent = nullptr);

    // Replaces the rows by the project's web pages and enables the popup; with no database, or one that
    // names no site folder, disables it and keeps the rows. No row is selected afterwards.
    void listSiteFiles(DBAnalyze *db);
    // Selects the first row showing path (one leading "/" dropped, letter case ignored); false, with the
    // selection unchanged, when no row does.
    bool SelectPage(const QString &path);
    QStringList Rows() const;
};
