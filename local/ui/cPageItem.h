#pragma once

#include <platform/FolderItem.h>

#include <QMetaType>

// The record of one row of the page list: the row's file or folder and the page's id.
class cPageItem
{
public:
    qint64 id = 0;             // the page's urlid; 0 for folder rows and the site row
    bool isSiteFolder = false;
    qint32 fileType = 0;       // 0 web page, 1 folder (the site row included)

    const platform::FolderItem &GetFolderitem() const { return Folder; }
    void SetFolderItem(const platform::FolderItem &item) { Folder = item; }

private:
    platform::FolderItem Folder;
};
Q_DECLARE_METATYPE(cPageItem)
