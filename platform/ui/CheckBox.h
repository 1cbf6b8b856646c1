#pragma once

#include "Control.h"

#include <QCheckBox>

#include <functional>

namespace platform {

// The framework's check box: Value, and Action whenever the value changes (a click or code).
class CheckBox : public QCheckBox, public Control
{
    Q_OBJECT

public:
    explicit CheckBox(const QString &caption = {}, QWidget *parent = nullptr);

    bool Value() const { return isChecked(); }
    void setValue(bool value) { setChecked(value); }

    std::function<void()> onAction;

protected:
    virtual void Action();
    void showEvent(QShowEvent *event) override;
};

} // namespace platform
