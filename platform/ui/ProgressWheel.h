#pragma once

#include "Control.h"

#include <QTimer>
#include <QWidget>

namespace platform {

// The framework's progress wheel: a small spinner that turns while it is visible.
class ProgressWheel : public QWidget, public Control
{
    Q_OBJECT

public:
    explicit ProgressWheel(QWidget *parent = nullptr);
    ~ProgressWheel() override;

    int frame() const { return m_frame; } // the spoke drawn darkest, 0 to 11

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_turn;
    int m_frame = 0;
};

} // namespace platform
