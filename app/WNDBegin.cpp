/*
 * Builds the start window and keeps track of its one instance. The constructor lays out everything
 * at fixed positions: the menu bar on top, a background canvas below it, and on that canvas the
 * title picture and three tiles whose clicks open other windows or a web page. Picture names are
 * chosen by display scale in two helpers, which the prefetch and the constructor share so that
 * both ask for the same files. The first paint queues one call of onFirstPaint through the event
 * loop.
 */
#include "WNDBegin.h"

#include "App.h"
#include "ShellWindows.h"

#include <platform/Desktop.h>
#include <platform/ui/MenuItem.h>
#include <ui/DrawnPictures.h>
#include <ui/IconCanvases.h>
#include <ui/SystemInfo.h>
#include <ui/cBeginButton.h>

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace {

// Turns null by itself when the window is destroyed, so instance() then makes a new one and
// existing() returns null.
QPointer<WNDBegin> s_window;

struct Tile
{
    const char *header;
    const char *description;
    const char *icon;
};

// The order counts: entry i takes the i-th position in the constructor and becomes the tile with
// action i + 1.
const Tile kTiles[] = {
    {"Optimize Website for Search Engines",
     "Get top search engine rankings by comparing your website to your competitors.", "website.png"},
    {"Analyze Competitor's Backlinks", "Analyze your competitor's linking strategy and off page optimizations.",
     "globe check.png"},
    {"Video Tutorials", "Learn step by step how you can properly optimize your websites for search engines.",
     "movie.png"},
};

// The background and the title at the main display's scale, as the canvases draw them.
const char *backgroundPicture()
{
    // The test must stay the same as in the constructor, which puts the picture into picRetina
    // above scale 1 and into picNormal otherwise.
    return GeneralAppMethods::ScalingFactor() > 1.0f ? "Splash Window-grey- @2x.png" : "Splash Window-grey-.png";
}

const char *titlePicture()
{
    return GeneralAppMethods::ScalingFactor() > 1.0f ? "splash-text-source@2x.png" : "splash-text-source@1x.png";
}

} // namespace

void WNDBegin::prefetchPictures()
{
    QStringList names{QString::fromLatin1(backgroundPicture()), QString::fromLatin1(titlePicture())};
    for (const Tile &tile : kTiles)
        names << QString::fromLatin1(tile.icon);
    DrawnPictures::Prefetch(names);
}

WNDBegin *WNDBegin::instance()
{
    if (s_window.isNull()) {
        s_window = new WNDBegin; // closing destroys it (WA_DeleteOnClose)
        s_window->show();
    }
    return s_window;
}

WNDBegin *WNDBegin::existing()
{
    return s_window;
}

WNDBegin::WNDBegin() : BorderWindow(Document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setAutoFillBackground(false);
    setTitle(QStringLiteral("Manager"));

    m_bar = platform::MenuBar::instance().attach(this, true);
    // The content moves down by the bar's height: with a bar 24 high the window is 702 x 491 and
    // the canvas starts at y = 24. Without a bar both offsets are 0.
    m_contentTop = m_bar ? m_bar->sizeHint().height() : 0;
    setFixedSize(kContentWidth, m_contentTop + kContentHeight);
    if (m_bar)
        m_bar->setGeometry(0, 0, kContentWidth, m_contentTop);

    const auto picture = [](const char *name) { return DrawnPictures::Named(QString::fromLatin1(name)); };
    Canvas1 = new cRetinaCanvas(this);
    Canvas1->setGeometry(0, m_contentTop, kContentWidth, 447);
    // The background at its own size on a display of scale 1 (scaling the double one down at every start
    // cost more than the rest of the window), at double resolution above.
    if (GeneralAppMethods::ScalingFactor() > 1.0f) // as the canvas decides
        Canvas1->picRetina = picture(backgroundPicture());
    else
        Canvas1->picNormal = picture(backgroundPicture());

    cBeginButton *tiles[3] = {};
    // Tops are 94 apart and a tile is 82 high, which leaves gaps of 12; the last tile ends at 341
    // + 82 = 423, inside the canvas's 447.
    const int tops[3] = {153, 247, 341};
    for (int i = 0; i < 3; ++i) {
        tiles[i] = new cBeginButton(Canvas1);
        tiles[i]->setGeometry(147, tops[i], 408, 82);
        tiles[i]->header = QString::fromUtf8(kTiles[i].header);
        tiles[i]->Description = QString::fromUtf8(kTiles[i].description);
        tiles[i]->setIconRetina(picture(kTiles[i].icon));
        tiles[i]->setFocusPolicy(Qt::NoFocus);
    }
    cBeginButton1 = tiles[0];
    cBeginButton2 = tiles[1];
    cBeginButton3 = tiles[2];
    // The lambdas may hold this: the tiles are children of Canvas1, itself a child of the window,
    // so they go when the window does.
    cBeginButton1->onAction = [this] { cBeginButton1_Action(); };
    cBeginButton2->onAction = [this] { cBeginButton2_Action(); };
    cBeginButton3->onAction = [this] { cBeginButton3_Action(); };

    cRetinaCanvas1 = new cRetinaCanvas(Canvas1);
    cRetinaCanvas1->setGeometry(121, 14, 449, 127);
    // As the background: only the picture the canvas draws is decoded.
    if (GeneralAppMethods::ScalingFactor() > 1.0f)
        cRetinaCanvas1->picRetina = picture(titlePicture());
    else
        cRetinaCanvas1->picNormal = picture(titlePicture());

    AddMenuHandler(QStringLiteral("fileclose"), [this] { return _fileclose_Action(); });

    // Centred in the area that panels leave free: with 1920 x 1040 at (0, 0), x is (1920 - 702) /
    // 2 = 609. Without a screen the position is left to the system.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void WNDBegin::OpenEvent()
{
    SetBorder(-1, 21);
    BorderWindow::OpenEvent();
}

void WNDBegin::EnableMenuItemsEvent()
{
    if (platform::MenuItem *close = platform::MenuBar::instance().item(QStringLiteral("FileClose")))
        close->setEnabled(false);
    BorderWindow::EnableMenuItemsEvent();
}

void WNDBegin::paintEvent(QPaintEvent *event)
{
    BorderWindow::paintEvent(event);
    if (!m_painted) {
        // Set before the call is queued, so later repaints queue no second one.
        m_painted = true;
        // After this pass has painted the children too and been handed to the screen.
        QTimer::singleShot(0, this, [this] {
            // Looked up when the timer fires, not when it is set, so a handler assigned after
            // instance() has shown the window is still called. With this as the timer's context,
            // the call is dropped if the window is destroyed first.
            if (onFirstPaint)
                onFirstPaint();
        });
    }
}

void WNDBegin::cBeginButton1_Action()
{
    ShellWindows::Open(QString::fromLatin1(ShellWindows::kLocalDocuments));
}

void WNDBegin::cBeginButton2_Action()
{
    ShellWindows::Open(QString::fromLatin1(ShellWindows::kSpyProjects));
}

void WNDBegin::cBeginButton3_Action()
{
    platform::Desktop::OpenURL(App::VideoTutorialsURL());
}
