#include "WidgetServices.h"

#include "Application.h"
#include "DeletionHold.h"

#include <platform/Desktop.h>

#include <QApplication>
#include <QPointer>
#include <QToolTip>

namespace platform {

namespace {

// A box asked for inside a paint would run its loop under the painter (another paint, a close, the box's own
// window). It is asked again once the loop is back, outside every paint; its window may have gone by then,
// and a box a test asked for is dropped when that test's answers have gone.
bool deferredFromPaint(const Dialogs::Request &request)
{
    if (!Application::isPainting())
        return false;
    const QPointer<QWidget> parent = request.parent;
    const bool scripted = Dialogs::hasTestResponder();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [request, parent, scripted] {
            if (scripted && !Dialogs::hasTestResponder())
                return;
            Dialogs::Request later = request;
            later.parent = parent.data();
            Dialogs::ask(later);
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace

void installWidgetServices()
{
    Dialogs::setPresenter(&Dialogs::showReal);
    Dialogs::setPaintGuard(&deferredFromPaint);
    Dialogs::setHolder([](QWidget *parent) { return std::make_shared<DeletionHold>(parent); });
    Desktop::setBeepHandler([] { QApplication::beep(); });
    Desktop::setHelpTagHandler({[](int x, int y, const QString &text) { QToolTip::showText(QPoint(x, y), text); },
                                [] { QToolTip::hideText(); }});
}

} // namespace platform
