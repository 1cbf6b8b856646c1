#pragma once

#include <platform/ui/Picture.h>

#include <QString>

// The description of one action-bar button: its state pictures, width and place, an on/off value, an
// identifier and a help tag. It can make its normal and pressed pictures from a bare icon on the
// action bar's background tiles. It draws nothing itself.
class ActionButton
{
public:
    void SetPicture(const platform::Picture &normal, const platform::Picture &down, const platform::Picture &over);
    const platform::Picture &GetPictureNormal() const { return pPictureNormal; }
    const platform::Picture &GetPictureDown() const { return pPictureDown; }
    const platform::Picture &GetPictureOver() const { return pPictureOver; }
    // The width in screen points.
    int GetWidth() const;
    int Left() const { return pLeft; }
    void setLeft(int left) { pLeft = left; }
    // Builds the normal and pressed pictures from the icon (a width of 0: the icon's width + 10).
    void CreateStandardButtonWithImage(const platform::Picture &icon, int width);

    bool VALUE() const { return mVALUE; }
    void setVALUE(bool value) { mVALUE = value; }

    int Align = 0;
    int pWidth = 0;
    QString Identifier;
    bool Toggle = false;
    QString helptag;
    float scaleFactor = 0.0f;

    // The background tiles, loaded on first use and kept for the run.
    static const platform::Picture &ActionBarPic();   // "ActionBar.tiff"
    static const platform::Picture &ActionBarPic2x(); // "background-@2x.png"
    static const platform::Picture &actionbardown();  // "actionbar-down.png"

    static constexpr QRgb kSeparator = 0xFFCACACA;

protected:
    platform::Picture pPictureOver;
    platform::Picture pPictureNormal;

private:
    platform::Picture pPictureDown;
    int pLeft = 0;
    bool mVALUE = false;
};
