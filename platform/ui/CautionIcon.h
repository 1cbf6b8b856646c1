#pragma once

#include <QWidget>

namespace platform {

// The system's caution icon, drawn at the view's top left at the screen's scale (the sheets' warning
// pictures: the style's standard warning icon, so it follows the desktop's theme).
class CautionIcon final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace platform
