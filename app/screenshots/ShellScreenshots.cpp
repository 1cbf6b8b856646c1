// The application shell's screenshot scenes: the start window (at rest, a tile under the pointer, a tile
// pressed), the About window with and without credits, and the File and Window menus open.
#include "app/AboutWindow.h"
#include "app/App.h"
#include "Screenshots.h"
#include "app/WNDBegin.h"

#include <platform/ui/MenuItem.h>
#include <ui/cBeginButton.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace {

// The shell as the application has it (menu bar, handlers) without touching the user's files.
struct ShellScene
{
    App shell;
    ShellScene() { shell.Initialize(); }
    // The destructor body runs before the member shell is destroyed, so both windows are deleted
    // while the App still exists. Deleting a null pointer does nothing, so no check is needed.
    ~ShellScene()
    {
        delete WNDBegin::existing();
        delete AboutWindow::existing();
    }
};

QImage grabWindow(QWidget &window)
{
    QCoreApplication::processEvents();
    return window.grab().toImage();
}

// Call it only while a ShellScene is alive: the scene's destructor deletes this window, and the
// reference is invalid from then on.
WNDBegin &startWindow()
{
    WNDBegin *window = WNDBegin::instance();
    window->Show();
    QCoreApplication::processEvents();
    return *window;
}

QImage startWindowAtRest()
{
    // Declared first so that it outlives the grab; the window goes when the function returns.
    ShellScene scene;
    return grabWindow(startWindow());
}

QImage startWindowTileHovered()
{
    ShellScene scene;
    WNDBegin &window = startWindow();
    // The hover state is set directly, so the picture does not depend on where the real pointer
    // is.
    window.cBeginButton1->setIsOver(true);
    return grabWindow(window);
}

QImage startWindowTilePressed()
{
    ShellScene scene;
    WNDBegin &window = startWindow();
    // A pressed tile is also under the pointer, so both states are set. isDown is a plain field,
    // hence the explicit update().
    window.cBeginButton2->setIsOver(true);
    window.cBeginButton2->isDown = true;
    window.cBeginButton2->update();
    return grabWindow(window);
}

QImage about(bool credits)
{
    ShellScene scene;
    AboutWindow *window = AboutWindow::instance();
    window->Show(credits);
    return grabWindow(*window);
}

// The start window with one of its bar's menus open, the menu drawn where it drops down.
QImage menuOpen(int menuIndex)
{
    ShellScene scene;
    WNDBegin &window = startWindow();
    QMenuBar *bar = window.menuBarView();
    // value() gives null for an index outside the bar, and the scene then returns an empty image.
    QAction *title = bar->actions().value(menuIndex);
    QMenu *menu = title ? title->menu() : nullptr;
    if (menu == nullptr)
        return {};
    const QRect at = bar->actionGeometry(title);
    // The title is made active before the window is grabbed, so the base picture can show it
    // highlighted.
    bar->setActiveAction(title);
    menu->popup(bar->mapToGlobal(at.bottomLeft()));
    QCoreApplication::processEvents();
    const QImage base = grabWindow(window);
    // A popup menu is a top-level window of its own and is missing from the window's grab, so it
    // is grabbed separately and drawn in below.
    const QPixmap dropped = menu->grab();
    const qreal ratio = base.devicePixelRatio();
    // The canvas grows when the menu reaches below the window. With a window 400 high and a title
    // whose bottom() is 21, a 300 high menu needs 322 and the height stays 400; a 450 high menu
    // makes it 472. The + 1 is there because QRect::bottom() is the last row inside the rectangle.
    const QSize size(window.width(), std::max(window.height(), at.bottom() + 1 + menu->height()));
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xEC, 0xEE, 0xF1));
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), base);
        painter.drawPixmap(QPoint(at.left(), at.bottom() + 1), dropped);
        painter.setPen(QColor(0x9A, 0x9A, 0x9A));
        // drawRect() with a one-pixel pen covers one pixel more than the given size, so the - 1
        // keeps the frame on the menu's own edge.
        painter.drawRect(QRect(at.left(), at.bottom() + 1, menu->width() - 1, menu->height() - 1));
    }
    menu->hide();
    return image;
}

} // namespace

const QList<ScreenshotScene> &shellScreenshotScenes()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    // The numbers given to menuOpen() are positions in the menu bar: moving a menu there means
    // changing them here.
    static const QList<ScreenshotScene> scenes = {
        {QStringLiteral("start-window"),
         QStringLiteral("The start window \"Manager\" below the menu bar: background, logo and the three tiles at rest, "
                        "the bottom band."),
         startWindowAtRest, WNDBegin::kContentWidth},
        {QStringLiteral("start-window-tile-hovered"),
         QStringLiteral("The start window with the pointer over \"Optimize Website for Search Engines\": its plate darker."),
         startWindowTileHovered, WNDBegin::kContentWidth},
        {QStringLiteral("start-window-tile-pressed"),
         QStringLiteral("The start window while \"Analyze Competitor's Backlinks\" is pressed: plate and icon darkened."),
         startWindowTilePressed, WNDBegin::kContentWidth},
        {QStringLiteral("about"), QStringLiteral("Help > About Orvanta: icon, name, version and notice, 284 x 220."),
         [] { return about(false); }, 284},
        {QStringLiteral("about-credits"),
         QStringLiteral("The About window's credits layout, 284 x 326: the credits area between version and notice."),
         [] { return about(true); }, 284},
        {QStringLiteral("file-menu-open"),
         QStringLiteral("The File menu open over the start window: Close disabled while the start window is in front, "
                        "the items no window answers yet disabled, Ctrl shortcuts."),
         [] { return menuOpen(0); }, WNDBegin::kContentWidth},
        {QStringLiteral("window-menu-open"),
         QStringLiteral("The Window menu open: Minimize and Zoom disabled for the start window, its entry \"Manager\" "
                        "checked at the end."),
         [] { return menuOpen(3); }, WNDBegin::kContentWidth},
    };
    return scenes;
}
