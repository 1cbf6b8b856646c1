#pragma once

#include <QProxyStyle>

// The application's style: the platform's, except that the menu bar's overflow arrow is drawn in code.
// Qt's own arrow is a picture whose reading asks every image-format plugin about it, which loads them
// all (TIFF, WebP, MNG, ...) while the first window is made: a third of the start window's time.
class ShellStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
