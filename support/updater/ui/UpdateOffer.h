#pragma once

#include <QString>

// What a version check found for the new-version dialog and the download: the version as read (lower
// case), its notes, the product page, the chosen download address and the download's digest and signature.
struct UpdateOffer {
    QString version;
    QString releaseNotes;
    QString productPage;
    QString downloadURL;
    QString sha256;
    QString signature;
    qint64 size = -1;          // bytes the list announces for the download; -1: none
};
