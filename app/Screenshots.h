#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

// The screenshot mode: every control built so far, with realistic content, rendered into PNGs at the
// window's scale, with an index.html captioning each. Answers the process exit code.
int renderScreenshots(const QString &folder, bool writeIndex);
// Checks a screenshot folder: every PNG the index names decodes and is not one flat colour.
int checkScreenshots(const QString &folder);

// A scene of the mode kept in its own file: its name, caption, width in points and maker.
struct ScreenshotScene
{
    QString name;
    QString caption;
    int width;
    std::function<QImage()> make;
};
// The application shell's scenes (ShellScreenshots.cpp): start window, About window, menus.
const QList<ScreenshotScene> &shellScreenshotScenes();
