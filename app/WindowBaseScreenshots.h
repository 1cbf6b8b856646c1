#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The screenshot scenes of the window bases and system widgets (border window, split bars, the spell
// field and its panel, the Window menu, the spy toolbar, timer labels), each 760 points wide.
struct ScreenshotScene
{
    QString name;
    QString caption;
    QImage (*make)();
};

QList<ScreenshotScene> windowBaseScenes();
