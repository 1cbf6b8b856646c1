/*
 * Builds a set of small windows with sample content and turns each into an image. Each scene
 * function creates its widgets, brings a window to the front through showActive, takes a picture
 * with grabbed and returns it as a QImage; the widgets live only as long as that call. Scenes that
 * need a popup, a second window or a panel paint several pictures onto one canvas. Some scenes
 * swap process-wide hooks (menu chooser, dictionary probe, timer clock) or use shared objects such
 * as the menu bar and the spelling panel, and put back what they swapped before returning, so
 * scenes can run one after another. windowBaseScenes lists the scene functions with their names
 * and descriptions.
 */
#include "WindowBaseScreenshots.h"

#include <foundation/Resources.h>
#include <platform/ui/Listbox.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/ProgressWheel.h>
#include <platform/ui/TextArea.h>
#include <platform/ui/Canvas.h>
#include <ui/ActionButton.h>
#include <ui/BorderWindow.h>
#include <ui/SpellCheckEditField.h>
#include <ui/SpellingPanel.h>
#include <ui/Splitter.h>
#include <ui/WindowHelpers.h>
#include <ui/WindowMenuWindow.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <memory>

namespace {

// Width in points of the pictures. Several positions below are fixed numbers chosen to fit inside
// it: the spelling panel, for example, starts at 396 and is 360 wide, so it ends at 756.
constexpr int kWidth = 760;

QPixmap grabbed(QWidget &widget)
{
    // Pending show, activation, layout and repaint events are handled first; without this the grab
    // could show the widget as it was before the last change.
    QCoreApplication::processEvents();
    return widget.grab();
}

// A picture of `height` points, 760 wide, at the screen's scale, on the desktop's grey.
QPixmap desktop(int height)
{
    const qreal scale = qApp->devicePixelRatio();
    // The pixmap is sized in device pixels: at scale 2, a height of 300 gives 1520 x 600 pixels.
    // Setting the ratio on it afterwards lets painters keep working in points.
    QPixmap canvas(QSize(kWidth, height) * scale);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(QColor(0x6B, 0x7B, 0x8C));
    return canvas;
}

// The popup a menu shows, as QMenu draws it (submenus as their titles).
void fillMenu(QMenu &qmenu, platform::MenuItem &menu)
{
    for (int i = 0; i < menu.Count(); ++i) {
        platform::MenuItem *item = menu.Item(i);
        // The separator test comes first, since a separator also has no children and would
        // otherwise become an ordinary action titled "-".
        if (item->Text() == QLatin1String("-")) {
            qmenu.addSeparator();
        } else if (item->Count() > 0) {
            QMenu *sub = qmenu.addMenu(item->Text());
            // Disabling a QMenu also disables the action that stands for it in its parent, so the
            // title is drawn greyed.
            sub->setEnabled(item->Enabled());
            // Recurses to any depth, though the picture of the outer menu shows only this level's
            // titles.
            fillMenu(*sub, *item);
        } else {
            QAction *action = qmenu.addAction(item->Text());
            action->setEnabled(item->Enabled());
            // Only a ticked item becomes checkable, so the others are plain actions with no check
            // state to draw.
            action->setCheckable(item->Checked());
            action->setChecked(item->Checked());
        }
    }
}

// Draws the menu without popping it up, so no event loop has to run and nothing has to dismiss it.
// As it is never shown, the work that showing does is done by hand: polishing first, so that the
// size hint reflects the final style and font, then resizing to that hint.
QPixmap menuPicture(platform::MenuItem &menu)
{
    QMenu qmenu;
    fillMenu(qmenu, menu);
    qmenu.ensurePolished();
    qmenu.resize(qmenu.sizeHint());
    return qmenu.grab();
}

// Makes the ten-row sample list that several scenes share. The parent takes ownership of the list,
// so callers may ignore the returned pointer.
platform::Listbox *pageList(QWidget *parent, const QRect &bounds)
{
    auto *list = new platform::Listbox(parent);
    list->setGeometry(bounds);
    list->setHasHeading(true);
    list->setColumnCount(2);
    list->setHeading(0, QStringLiteral("Page"));
    list->setHeading(1, QStringLiteral("Title"));
    list->setColumnWidths(QStringLiteral("40%,*"));
    const std::pair<const char *, const char *> pages[] = {
        {"/index.html", "Blue Widgets - Handmade Garden Tools"},
        {"/about.html", "About Us | Blue Widgets"},
        {"/products/spades.html", "Stainless Spades and Trowels"},
        {"/products/rakes.html", "Leaf Rakes for Every Lawn"},
        {"/products/shears.html", "Pruning Shears - Blue Widgets"},
        {"/blog/spring-planting.html", "Spring Planting: A Beginner's Checklist"},
        {"/blog/compost.html", "Compost in Ten Minutes a Week"},
        {"/contact.html", "Contact and Opening Hours"},
        {"/shipping.html", "Shipping, Returns and Warranty"},
        {"/sitemap.html", "Site Map"},
    };
    for (const auto &[path, title] : pages)
        list->AddRow({QString::fromUtf8(path), QString::fromUtf8(title)});
    return list;
}

// The height of 420 splits into 379 points of list and a 41-point band; the literal 379 in the
// child positions below is the top of that band, so it, the height and the SetBorder value have to
// change together.
QImage borderWindow()
{
    BorderWindow window;
    window.setTitle(QStringLiteral("Blue Widgets - Local Analysis"));
    window.resize(kWidth, 420);
    pageList(&window, QRect(0, 0, kWidth, 379));
    // Action-bar buttons made from bare icons, the middle one pressed.
    auto buttons = std::make_shared<std::vector<ActionButton>>(3);
    const char *icons[] = {"small-folder.png", "file-small.png", "Globe.png"};
    for (int i = 0; i < 3; ++i) {
        QImage icon = Resources::GetPNGPicture(QString::fromLatin1(icons[i])).scaled(16, 16, Qt::KeepAspectRatio,
                                                                                   Qt::SmoothTransformation);
        (*buttons)[static_cast<size_t>(i)].CreateStandardButtonWithImage(platform::Picture(icon), 0);
    }
    auto *actionBar = new platform::Canvas(&window);
    // Leaves 26 points for each of the three buttons: the canvas covers 12 to 90, and the status
    // text starts at 106. Anything painted beyond the canvas is clipped.
    actionBar->setGeometry(12, 379 + 9, 3 * 26, 23);
    // The handler holds its own share of the buttons. The window is declared before them and so is
    // destroyed after the local pointer; the capture keeps the pictures alive for as long as the
    // canvas can paint.
    actionBar->onPaint = [buttons](platform::Graphics &g) {
        for (int i = 0; i < 3; ++i) {
            const ActionButton &b = (*buttons)[static_cast<size_t>(i)];
            g.DrawPicture(i == 1 ? b.GetPictureDown() : b.GetPictureNormal(), i * b.GetWidth(), 0);
        }
    };
    auto *status = new QLabel(QStringLiteral("10 pages, 3 changed since the last upload"), &window);
    status->setGeometry(106, 379 + 12, 400, 18);
    auto *wheel = new platform::ProgressWheel(&window);
    wheel->setGeometry(kWidth - 30, 379 + 12, 16, 16);
    window.SetBorder(0, 41);
    showActive(window);
    return grabbed(window).toImage();
}

// The window and its panes, built in the constructor so that the active and the inactive scene
// start from the same layout. Across, 250 of list, 6 of bar and 504 of editors make 760; down,
// 200, 6 and 214 make 420. Moving one pane means moving its neighbours too.
struct SplitScene
{
    WindowMenuWindow window;
    SplitScene()
    {
        window.setTitle(QStringLiteral("Blue Widgets - Pages"));
        window.resize(kWidth, 420);
        pageList(&window, QRect(0, 0, 250, 420));
        auto *vertical = new Splitter(&window);
        vertical->setGeometry(250, 0, 6, 420);
        vertical->Minimum = 150;
        vertical->Maximum = 250;
        auto *description = new SpellCheckEditField(&window);
        description->setGeometry(256, 0, kWidth - 256, 200);
        description->setText(QStringLiteral(
            "Handmade garden tools from a small workshop: stainless spades, leaf rakes and pruning shears, "
            "each tested in our own allotment before it ships. Free returns for thirty days."));
        auto *horizontal = new Splitter(&window);
        horizontal->setGeometry(256, 200, kWidth - 256, 6);
        horizontal->Minimum = 80;
        horizontal->Maximum = 80;
        auto *source = new platform::TextArea(&window);
        source->setGeometry(256, 206, kWidth - 256, 214);
        source->setText(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <title>Blue Widgets - Handmade Garden "
                                       "Tools</title>\n  <meta name=\"description\" content=\"Handmade garden tools...\">\n"
                                       "</head>\n<body>\n  <h1>Tools that last</h1>\n</body>\n</html>"));
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setPixelSize(12);
        source->setFont(mono);
    }
};

QImage splitPanesActive()
{
    SplitScene scene;
    showActive(scene.window);
    return grabbed(scene.window).toImage();
}

QImage splitPanesInactive()
{
    SplitScene scene;
    showActive(scene.window);
    // Has to stay alive until the grab below, because closing it could hand the activation back to
    // the scene's window.
    platform::Window other;
    other.resize(200, 100);
    showActive(other); // takes the activation: the bars lose their grips
    return grabbed(scene.window).toImage();
}

// A title field with one misspelt word and a live count under it, used by both spelling scenes at
// different sizes. The field starts at 70 and is 82 narrower than the window, which leaves 12
// points at the right: 760 gives a field of 678 that ends at 748.
struct SpellScene
{
    WindowMenuWindow window;
    SpellCheckEditField *field;
    explicit SpellScene(int width, int height)
    {
        window.setTitle(QStringLiteral("Page title"));
        window.resize(width, height);
        auto *label = new QLabel(QStringLiteral("Title:"), &window);
        label->setGeometry(12, 14, 60, 18);
        field = new SpellCheckEditField(&window);
        field->setGeometry(70, 12, width - 82, 60);
        field->setText(QStringLiteral("Blue Widgets - Handmade Gardn Tools for Every Season"));
        auto *count = new QLabel(&window);
        count->setGeometry(70, 76, 300, 18);
        // Capturing the raw label pointer works because the label and the field are children of
        // the same window.
        field->onUpdateTextCount = [count](int characters, int words) {
            count->setText(QStringLiteral("%1 characters, %2 words").arg(characters).arg(words));
        };
        // The handler was attached after the first setText, so the same text is set again to fill
        // the count label.
        field->setText(field->Text());
    }
};

QImage spellFieldMenu()
{
    SpellScene scene(kWidth, 470);
    SpellCheckEditField::setDictionaryHandlerProbe([] { return true; }); // a desktop with a dictionary
    showActive(scene.window);
    scene.field->setFocus();
    // Puts the caret at the start so that the search runs over the whole text, wherever setText
    // left it.
    scene.field->setSelStart(0);
    scene.field->FindNextMisspelling(); // "Gardn"
    QPixmap menu;
    // Stands in for the real popup: it takes the picture while the menu is being offered and
    // returns null, so no item is chosen. It captures a local by reference, so it must be removed
    // before this function returns.
    platform::MenuItem::setChooser([&menu](platform::MenuItem &items, QPoint) -> platform::MenuItem * {
        menu = menuPicture(items);
        return nullptr;
    });
    scene.field->ShowCMM();
    platform::MenuItem::setChooser({});
    SpellCheckEditField::setDictionaryHandlerProbe({});
    // Grabbed after the menu was drawn, with the word still selected.
    QPixmap canvas = grabbed(scene.window);
    {
        QPainter painter(&canvas);
        const QRect word = scene.field->cursorRect();
        // The cursor rectangle is relative to the field, so the field's position is added to get
        // window coordinates. With x 180 and bottom 20 in a field at (70, 12), the menu lands at
        // (250, 38), six points under the line.
        painter.drawPixmap(QPoint(scene.field->x() + word.x(), scene.field->y() + word.bottom() + 6), menu);
    }
    return canvas.toImage();
}

QImage spellingPanel()
{
    // At 390 wide the window leaves a 6-point gap before the panel at 396.
    SpellScene scene(390, 300);
    showActive(scene.window);
    scene.field->setFocus();
    scene.field->setSelStart(0);
    scene.field->MenuAction(QStringLiteral("SpellingSpelling"));
    SpellingPanel &panel = SpellingPanel::shared();
    panel.resize(360, 280);
    QPixmap canvas = desktop(300);
    {
        QPainter painter(&canvas);
        painter.drawPixmap(0, 0, grabbed(scene.window));
        painter.drawPixmap(396, 10, grabbed(panel));
    }
    // The panel is shared by the whole process, so it is reset for whatever runs next. This comes
    // after the last use of the reference above.
    SpellingPanel::reset();
    return canvas.toImage();
}

QImage windowMenu()
{
    platform::MenuBar &bar = platform::MenuBar::instance();
    // The menu bar outlives this scene, so the Window menu is appended only if absent; a second
    // run would otherwise add it twice.
    if (bar.item(QStringLiteral("WindowMenu")) == nullptr)
        WindowMenuManager::AppendWindowMenu(bar.root());
    // Held by pointer so that the windows stay at fixed addresses while the vector grows.
    std::vector<std::unique_ptr<WindowMenuWindow>> windows;
    const char *titles[] = {"Blue Widgets - Local Analysis", "Competitor Spy: garden tools", "Preferences"};
    for (const char *title : titles) {
        windows.push_back(std::make_unique<WindowMenuWindow>());
        windows.back()->setTitle(QString::fromUtf8(title));
        windows.back()->resize(380, 250);
        pageList(windows.back().get(), QRect(0, 0, 380, 250));
        windows.back()->Show();
    }
    showActive(*windows[1]); // the spy window in front
    // Refreshes the items once the front window is settled, and before the menu is pictured.
    bar.enableItems();
    const QPixmap menu = menuPicture(*bar.item(QStringLiteral("WindowMenu")));
    QPixmap canvas = desktop(420);
    {
        QPainter painter(&canvas);
        // Back to front, the spy window last.
        const int order[] = {0, 2, 1};
        for (int i = 0; i < 3; ++i) {
            WindowMenuWindow &w = *windows[order[i]];
            // A grab holds no window frame, so a title bar is painted by hand. Each step moves 24
            // right and 64 down: the last bar is at (64, 140), and its 250-point window ends at
            // 414, inside the 420-point canvas.
            const QRect titleBar(16 + i * 24, 12 + i * 64, w.width(), 24);
            painter.fillRect(titleBar, i == 2 ? QColor(0xDD, 0xDD, 0xDD) : QColor(0xEE, 0xEE, 0xEE));
            painter.setPen(i == 2 ? QColor(0x20, 0x20, 0x20) : QColor(0x90, 0x90, 0x90));
            painter.drawText(titleBar, Qt::AlignCenter, w.Title());
            painter.drawPixmap(titleBar.left(), titleBar.bottom() + 1, grabbed(w));
        }
        // Pixmap widths are in device pixels, hence the division: 400 pixels at ratio 2 are 200
        // points, which puts the menu at x 544 with a 16-point margin.
        painter.drawPixmap(kWidth - menu.width() / menu.devicePixelRatio() - 16, 12, menu);
    }
    for (auto &w : windows)
        w->close();
    // Brings the shared menu up to date after the windows have closed, while their objects still
    // exist.
    bar.enableItems();
    return canvas.toImage();
}

QImage spyToolbar()
{
    WindowMenuWindow window;
    window.setTitle(QStringLiteral("Competitor Spy: garden tools"));
    window.resize(kWidth, 150);
    auto *bar = new TBMain(&window);
    if (window.devicePixelRatioF() > 1) {
        // The spy window's open: double-size pictures on a double-resolution screen.
        for (auto [item, name] : {std::pair{bar->TLScan, "play2x.png"}, {bar->TIUpdate, "reload2x.png"}}) {
            QImage icon = Resources::GetPNGPicture(QString::fromLatin1(name));
            // Marks the picture as double density, so a 64-pixel icon takes 32 points and keeps
            // its full detail.
            icon.setDevicePixelRatio(2);
            item->Icon = icon;
            item->refresh();
        }
    }
    bar->setGeometry(0, 0, kWidth, 64);
    pageList(&window, QRect(0, 64, kWidth, 86));
    showActive(window);
    return grabbed(window).toImage();
}

QImage timerLabels()
{
    const double now = platform::Date::now().TotalSeconds();
    // Freezes the labels' clock at the moment the start times are derived from, so the readings do
    // not depend on how long the setup takes: 125 seconds back is 2:05, and 761 seconds ahead is
    // 12:41.
    LBLTimer::setClock([now] { return platform::Date::fromTotalSeconds(now); });
    WindowMenuWindow window;
    window.setTitle(QStringLiteral("Gathering backlinks"));
    window.resize(kWidth, 110);
    const std::tuple<const char *, double, bool> rows[] = {
        {"Time elapsed:", now - 125, false}, {"Time left:", now + 761, true}, {"Finished:", now - 30, true}};
    int y = 14;
    for (const auto &[caption, start, countDown] : rows) {
        auto *label = new QLabel(QString::fromLatin1(caption), &window);
        label->setGeometry(16, y, 120, 20);
        auto *timer = new LBLTimer(&window);
        timer->setGeometry(140, y, 200, 20);
        timer->CountDown = countDown;
        timer->SetStartTime(platform::Date::fromTotalSeconds(start));
        y += 30;
    }
    showActive(window);
    LBLTimer::setClock({});
    return grabbed(window).toImage();
}

} // namespace

// Names the scene functions without calling them, so building the list opens no window. The
// descriptions quote figures from the scenes, such as the 41-point band and the timer readings,
// and need changing along with them.
QList<ScreenshotScene> windowBaseScenes()
{
    return {
        {QStringLiteral("border-window"),
         QStringLiteral("A border window (the local analysis window's base): its page list above the 41-point content "
                        "border band along the bottom, with three action-bar buttons made from icons (the middle one "
                        "pressed), a status text and a progress wheel in the band."),
         borderWindow},
        {QStringLiteral("split-panes-active"),
         QStringLiteral("Three panes split by a vertical and a horizontal bar in the active window: the bars' gradient, "
                        "edge lines and five grip dots."),
         splitPanesActive},
        {QStringLiteral("split-panes-inactive"),
         QStringLiteral("The same window inactive: the bars without their grip dots."), splitPanesInactive},
        {QStringLiteral("spell-field-menu"),
         QStringLiteral("The title field with the misspelt word \"Gardn\" selected and its contextual menu open: guesses, "
                        "Ignore and Learn Spelling, the web search and dictionary items, Cut, Copy, Paste and Spelling."),
         spellFieldMenu},
        {QStringLiteral("spelling-panel"),
         QStringLiteral("Spelling... from the field: the misspelt word selected and the spelling panel with its guesses, "
                        "Change, Ignore and Find Next."),
         spellingPanel},
        {QStringLiteral("window-menu"),
         QStringLiteral("Three windows and the Window menu: its fixed items, then one item per window in opening order, "
                        "the check mark on the front window."),
         windowMenu},
        {QStringLiteral("spy-toolbar"),
         QStringLiteral("The competitor spy window's toolbar: Get Links, a flexible space, Update Links, two fixed spaces, "
                        "a flexible space and Search."),
         spyToolbar},
        {QStringLiteral("timer-labels"),
         QStringLiteral("Timer labels: the time elapsed (2:05), the time left of a count-down (12:41), and a count-down "
                        "past its target (0:00)."),
         timerLabels},
    };
}
