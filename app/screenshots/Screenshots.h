#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

// A share of the shots, so that runs in several processes (the tests) each render a part: the `part`th
// (from 1) of `parts` runs of consecutive shots, as equal in number as they come. Consecutive, so the
// scenes that share a costly set-up (an indexed project, a spy project) mostly stay in one part.
struct ScreenshotShare
{
    int part = 1;
    int parts = 1;
};
// "K/N" with 1 <= K <= N; nothing for anything else.
std::optional<ScreenshotShare> parseScreenshotShare(const QString &text);

// The screenshot mode: every control built so far (of the share), with realistic content, rendered into
// PNGs at the window's scale, with an index.html captioning each. Answers the process exit code.
int renderScreenshots(const QString &folder, bool writeIndex, ScreenshotShare share = {});
// Checks a screenshot folder: every PNG of the share decodes and is not one flat colour, and there is an
// index.
int checkScreenshots(const QString &folder, ScreenshotShare share = {});

class QWidget;
// Shows a scene's window and waits (at most 2 s) until it is the active window, so controls draw their
// active look, then lets pending events run.
void showActive(QWidget &window);

// A popup menu as a user sees it, for scenes that show one open: `open` clicks the control whose menu goes
// through the platform's menu chooser; the menu is pictured where it opens, in `window`'s points, and
// nothing is chosen.
struct OpenedMenu
{
    QImage picture;
    QPoint at;
};
OpenedMenu captureOpenedMenu(const QWidget &window, const std::function<void()> &open);
// `image` (a grab of the menu's window) with the menu drawn over it.
QImage withMenu(QImage image, const OpenedMenu &menu);

// `shot` (a grab of a window) under a title bar as a window manager draws one: the title bold in the title
// font, centred in what the close, minimise and zoom buttons leave (an ellipsis where it does not fit).
// kTitleBarHeight points are added above the window.
constexpr int kTitleBarHeight = 24;
QImage withTitleBar(const QImage &shot, const QString &title);

// A scene of the mode kept in its own file: its file name, caption, maker and width in points.
struct ScreenshotScene
{
    QString name;
    QString caption;
    std::function<QImage()> make;
    int width = 760;
};
// The drawn controls' scenes (DrawnControlsShots.cpp).
QList<ScreenshotScene> drawnControlScenes();
// The application shell's scenes (ShellScreenshots.cpp): start window, About window, menus.
const QList<ScreenshotScene> &shellScreenshotScenes();
// The site settings and Reports windows' scenes (SiteSettingsShots.cpp).
QList<ScreenshotScene> siteSettingsScenes();
// The page-source editor's scenes (EditorShots.cpp).
QList<ScreenshotScene> editorScenes();
// The local analysis window's scenes (ScreenshotsLocalWindow.cpp).
QList<ScreenshotScene> localWindowScenes();
// The preferences window's scenes (PrefsShots.cpp).
QList<ScreenshotScene> prefsScenes();
// The project list and new-project wizard's scenes (ProjectListShots.cpp).
QList<ScreenshotScene> projectListScenes();
// The FTP mirror pane's and the remote-folder picker's scenes (MirrorShots.cpp).
QList<ScreenshotScene> mirrorScenes();
// The spy filter controls' scenes (SpyFilterShots.cpp).
QList<ScreenshotScene> spyFilterScenes();
// The spy report window's, name sheet's and summary table's scenes (SpyReportShots.cpp).
QList<ScreenshotScene> spyReportScenes();
// The spy window's scenes (SpyWindowShots.cpp).
QList<ScreenshotScene> spyWindowScenes();
// The spy window's analysis picks and CSV import (SpyTransferShots.cpp).
QList<ScreenshotScene> spyTransferScenes();
// The publishing window's scenes (PublishShots.cpp).
QList<ScreenshotScene> publishScenes();
// The search-engine scripts' scenes (ScriptShots.cpp): captcha windows, script update window, engine list.
QList<ScreenshotScene> scriptScenes();
// The off-page details window's scenes (DetailsShots.cpp).
QList<ScreenshotScene> offPageDetailsScenes();
// The crash reporter's and the updater's scenes (CrashShots.cpp).
QList<ScreenshotScene> crashScenes();
// The site crawl's scenes: the website download pane and the Update Webpage sheet (CrawlShots.cpp).
QList<ScreenshotScene> crawlScenes();
// The CSV field-mapping sheet's scene (CsvShots.cpp).
QList<ScreenshotScene> csvScenes();
// The top results sheet and the keyword-research lists' scenes (TopResultsShots.cpp).
QList<ScreenshotScene> topResultsScenes();
// The gather-links sheet's scenes (GatherShots.cpp).
QList<ScreenshotScene> gatherLinksScenes();
// The competitor download sheet's and the keyword suggestion window's scenes (KeywordToolsShots.cpp).
QList<ScreenshotScene> keywordToolsScenes();
// The spy project chooser's scene (SpyChooserShots.cpp).
QList<ScreenshotScene> spyChooserScenes();
