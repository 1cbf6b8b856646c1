/*
 * Fills a popup with the page rows SiteSettingsStore gives for a project, and leaves matching a
 * path against those rows to the same store.
 */
#include "popWebsiteFiles.h"

#include <local/sitesettings/SiteSettingsStore.h>

popWebsiteFiles::popWebsiteFiles(QWidget *parent) : platform::PopupMenu(parent) {}

void popWebsiteFiles::listSiteFiles(DBAnalyze *db)
{
    const std::optional<QStringList> rows = SiteSettingsStore::SitePageRows(db);
    if (!rows) {
        // The old rows stay, so Rows() and SelectPage still answer from the last list.
        setEnabled(false);
        return;
    }
    setEnabled(true);
    DeleteAllRows();
    for (const QString &row : *rows)
        AddRow(row);
    setListIndex(-1);
}

bool popWebsiteFiles::SelectPage(const QString &path)
{
    const int row = SiteSettingsStore::FindPageRow(Rows(), path);
    if (row < 0)
        return false;
    setListIndex(row);
    return true;
}

QStringList popWebsiteFiles::Rows() const
{
    QStringList rows;
    for (int i = 0; i < ListCount(); ++i)
        rows << List(i);
    return rows;
}
