#pragma once

#include <QString>

// Scenes run in folders of their own (an empty data folder, a home whose settings file the scene may
// write), yet the environment is not changed once threads run (Chromium's, the crawl's helpers):
// getenv beside setenv can crash. So a screenshot run points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
// once, first, at links in a folder of the run that lead where they led; a scene re-points a link.

// Called first in a screenshot run, before any thread starts. False when the links could not be made;
// the scenes then change the variables themselves, as the only way to keep out of the user's folders.
bool prepareSceneFolders();

// While it lives, the folder that `variable` (HOME, XDG_CONFIG_HOME or XDG_DATA_HOME) names is `folder`
// (made when missing); then the one before.
class SceneFolder
{
public:
    SceneFolder(const char *variable, const QString &folder);
    ~SceneFolder();
    SceneFolder(const SceneFolder &) = delete;
    SceneFolder &operator=(const SceneFolder &) = delete;

private:
    const char *m_variable;
    QString m_link;        // the run's link, or "" when the variable is changed instead
    QString m_before;      // the link's target, or the variable's value
    bool m_wasSet = false; // the variable was set (without the link)
};
