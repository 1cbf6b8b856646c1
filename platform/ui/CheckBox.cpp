#include "CheckBox.h"

#include "Events.h"

#include <platform/Fonts.h>

namespace platform {

CheckBox::CheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent), Control(this)
{
    // The framework's controls start in the System font.
    setFont(Font(QStringLiteral("System")));
    connect(this, &QCheckBox::toggled, this, [this] { Action(); });
}

void CheckBox::Action()
{
    fire(onAction);
}

void CheckBox::showEvent(QShowEvent *event)
{
    runOpen();
    QCheckBox::showEvent(event);
}

} // namespace platform
