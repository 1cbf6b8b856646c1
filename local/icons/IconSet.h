#pragma once

#include "iconObject.h"

#include <QColor>
#include <QVector>

namespace local {

// One decoded image of an .ico file.
class IconElement
{
public:
    PicturePtr BitMap; // always with a mask
    QVector<QColor> ColorMap;
    int32_t Depth = 0;      // bits per pixel the entry states
    int32_t AlphaDepth = 0; // 8: transparency from the alpha channel; 1: from the 1-bit mask

    int32_t Height() const { return BitMap ? BitMap->Height() : 0; }
    int32_t Width() const { return BitMap ? BitMap->Width() : 0; }
    virtual ~IconElement() = default;
    virtual void SetColorMap(const QVector<QColor> &colours) { ColorMap = colours; }
};

// Reads an .ico held in memory into its images, in directory order, and picks the favicon from them. Outside
// input: every offset, length and size is checked; Error tells that the file was damaged or too big (the
// entries read before the damage are kept, which the favicon chooser never uses then).
class IconSet
{
public:
    IconSet() = default;
    explicit IconSet(const QByteArray &data);
    // From a file; a missing file gives an empty set.
    static IconSet FromFile(const QString &path);
    virtual ~IconSet() = default;

    QVector<std::shared_ptr<IconElement>> Icons;
    bool Error = false;
    QString ErrorMessage;

    virtual void ParseICO(const QByteArray &data, bool clearFirst);
    virtual void Clear() { Icons.clear(); }
    // The favicon: a 16 × 16 element of the highest depth, else the first element scaled to 16 × 16; a blank
    // 16 × 16 picture when there is none.
    virtual PicturePtr Favicon();

    static QColor ColorFrom16Bit(int value);

private:
    void ParseICNS(const QByteArray &data, bool clearFirst);
    // False when the entry is damaged.
    bool ParseICOEntry(const QByteArray &entry);
    void damaged();
    static QColor Gray(int level) { return QColor(level, level, level); }
    static QColor BGR(int blue, int green, int red) { return QColor(red, green, blue); }
};

} // namespace local
