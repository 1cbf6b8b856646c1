#pragma once

#include <QString>

// The screenshot mode: every control built so far, with realistic content, rendered into PNGs at the
// window's scale, with an index.html captioning each. Answers the process exit code.
int renderScreenshots(const QString &folder, bool writeIndex);
// Checks a screenshot folder: every PNG the index names decodes and is not one flat colour.
int checkScreenshots(const QString &folder);

#include <QImage>
#include <QList>

// One scene of the screenshot mode: its file name, its caption and the function that renders it.
struct ScreenshotScene
{
    QString name;
    QString caption;
    QImage (*make)();
};
// The drawn controls' scenes (DrawnControlsShots.cpp).
QList<ScreenshotScene> drawnControlScenes();
// The page-source editor's scenes (EditorShots.cpp).
QList<ScreenshotScene> editorScenes();
