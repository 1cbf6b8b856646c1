/*
 * Stacks a window's menu bar, an optional toolbar and the content area from top to bottom.
 * makeContent comes first: it makes the bar a direct child of the window, which is where
 * contentTop and place look for it. Both take heights from sizeHint, so their results agree even
 * before a layout has run.
 */
#include "WindowFrame.h"

#include <platform/ui/MenuItem.h>

#include <QMenuBar>
#include <QWidget>

namespace WindowFrame {

QWidget *makeContent(QWidget *window, QSize design)
{
    if (QMenuBar *bar = platform::MenuBar::instance().attach(window, true))
        bar->setParent(window);
    auto *content = new QWidget(window); // owned by the window
    content->setObjectName(QStringLiteral("content"));
    content->setGeometry(QRect(QPoint(0, 0), design));
    return content;
}

int contentTop(const QWidget *window, const QWidget *toolbar)
{
    int top = 0;
    if (auto *bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly))
        top += bar->sizeHint().height();
    if (toolbar != nullptr)
        top += toolbar->sizeHint().height();
    return top;
}

// With a bar of 22 and a toolbar of 50, a window 600 high gets its content at y 72, 528 high.
QSize place(QWidget *window, QWidget *toolbar, QWidget *content)
{
    int top = 0;
    if (auto *bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        const int h = bar->sizeHint().height();
        bar->setGeometry(0, 0, window->width(), h);
        top += h;
    }
    if (toolbar != nullptr) {
        const int h = toolbar->sizeHint().height();
        toolbar->setGeometry(0, top, window->width(), h);
        top += h;
    }
    // A window shorter than its bars gives a content height of 0, not a negative one.
    const QSize size(window->width(), qMax(0, window->height() - top));
    content->setGeometry(0, top, size.width(), size.height());
    return size;
}

} // namespace WindowFrame
