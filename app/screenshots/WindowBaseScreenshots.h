#pragma once

#include "Screenshots.h"

#include <QList>

// The screenshot scenes of the window bases and system widgets (border window, split bars, the spell
// field and its panel, the Window menu, the spy toolbar, timer labels), each 760 points wide.
QList<ScreenshotScene> windowBaseScenes();
