#include "WidgetServices.h"

#include "DeletionHold.h"

#include <platform/Desktop.h>

#include <QApplication>
#include <QToolTip>

namespace platform {

void installWidgetServices()
{
    Dialogs::setPresenter(&Dialogs::showReal);
    Dialogs::setHolder([](QWidget *parent) { return std::make_shared<DeletionHold>(parent); });
    Desktop::setBeepHandler([] { QApplication::beep(); });
    Desktop::setHelpTagHandler({[](int x, int y, const QString &text) { QToolTip::showText(QPoint(x, y), text); },
                                [] { QToolTip::hideText(); }});
}

} // namespace platform
