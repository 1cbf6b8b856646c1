#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The local project's scenes of the screenshot mode: the page list over a loaded site, the loading
// sheet, the saved-tags dialog and the image preview. Each picture is 760 points wide.
struct LocalShot
{
    QString name;
    QString caption;
    QImage (*make)();
};
const QList<LocalShot> &localShots();
