#pragma once

#include <platform/FolderItem.h>

#include <QString>
#include <QStringList>

#include <functional>

class DBAnalyze;
class messenger;

// The windows the local analysis window opens that live in other parts of the application (the project
// list, keyword suggestion, competitor results, publishing, off-page details, re-download) and the
// browser question of "Help". The application fills the entries it has; an empty entry does nothing.
// Tests fill them with fakes.
struct LocalWindowOpeners
{
    // WNDLocalDocuments.ShowME with the window as messenger.
    std::function<void(messenger &window)> projects;
    // WNDKeywordSuggest.ShowMe for a page.
    std::function<void(qint64 pageId, DBAnalyze &db, messenger &window)> keywordSuggest;
    // WNDUpdateSEResults.ShowMe: the search results of a keyword; CloseTopResults closes it.
    std::function<void(qint64 pageId, const QString &keyword, DBAnalyze &db, messenger &window)> topResults;
    std::function<void()> closeTopResults;
    // The search-engine script updater.
    std::function<void()> scriptUpdater;
    // WNDFTPUpload.ShowMe with the site folder.
    std::function<void(const platform::FolderItem &siteFolder, messenger &window)> publish;
    // WNDGetOffPageDetails.ShowMe.
    std::function<void(DBAnalyze &db, messenger &window)> offPageDetails;
    // WNDUpdateWebPage: re-downloads the pages and answers "Selected Pages Updated"; true when it runs.
    std::function<bool(const QString &siteURL, const QStringList &urls, const QList<platform::FolderItem> &files,
                       messenger &window)>
        reDownload;
    std::function<void()> closeReDownload;
    // App.ShowInWeb: asks before opening the address in the browser.
    std::function<void(const QString &url, const QString &message)> showInWeb;

    // The application's one registry.
    static LocalWindowOpeners &instance();
};
