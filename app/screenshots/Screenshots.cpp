#include "Screenshots.h"
#include "WindowBaseScreenshots.h"
#include "LocalScreenshots.h"

#include <platform/FolderItem.h>
#include <platform/Fonts.h>
#include <platform/SafeFile.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Listbox.h>
#include <platform/ui/Picture.h>
#include <platform/ui/Screens.h>
#include <platform/ui/TextField.h>
#include <platform/ui/Window.h>
#include <foundation/Resources.h>
#include <local/tabs/Tabs.h>
#include <ui/MegaListbox.h>
#include <ui/cListHeaders.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace {

struct Shot
{
    QString name;
    QString caption;
    int width = 760; // points
};

// The scenes kept in their own files, in index order after the list's own.
const QList<ScreenshotScene> &extraScenes()
{
    static const QList<ScreenshotScene> scenes = drawnControlScenes()
                                                 + windowBaseScenes()
                                                 + shellScreenshotScenes()
                                                 + siteSettingsScenes()
                                                 + editorScenes()
                                                 + localWindowScenes()
                                                 + prefsScenes()
                                                 + projectListScenes()
                                                 + mirrorScenes()
                                                 + spyFilterScenes()
                                                 + spyReportScenes()
                                                 + publishScenes()
                                                 + scriptScenes()
                                                 + offPageDetailsScenes()
                                                 + crashScenes()
                                                 + crawlScenes()
                                                 + csvScenes()
                                                 + topResultsScenes()
                                                 + gatherLinksScenes()
                                                 + spyWindowScenes()
                                                 + spyTransferScenes()
                                                 + keywordToolsScenes()
                                                 + spyChooserScenes();
    return scenes;
}

// Every shot of the mode, in index order.
const QList<Shot> &shots()
{
    static const QList<Shot> list = QList<Shot>{
        {QStringLiteral("page-list-focused"),
         QStringLiteral("A sample site's page list, focused: check column, user-agent option column with its arrows, "
                        "\"delete\" cell buttons, alternate rows and the gradient selection; the header bar sorted by Page, ascending.")},
        {QStringLiteral("page-list-unfocused"),
         QStringLiteral("The same list without the focus: the selection in its grey-blue colours; the header bar sorted by Title, descending.")},
        {QStringLiteral("page-list-drop-target"),
         QStringLiteral("A file dragged over the list: the row under the pointer framed in its first column (the check column) as the drop target.")},
        {QStringLiteral("page-list-dragged-column"),
         QStringLiteral("The Title heading dragged sideways: its column a grey gap, the column's picture following the pointer.")},
        {QStringLiteral("framework-controls"),
         QStringLiteral("The framework's plain list with folders and an open cell editor, a text field, and a canvas drawing shapes, "
                        "wrapped text and a masked picture.")},
        {QStringLiteral("site-settings-tabs"),
         QStringLiteral("The site settings' icon tab strip (Robots selected, Sitemap under the pointer), and a strip of captioned "
                        "tabs wider than its room, with the overflow arrow at its right end.")},
    };
    static const QList<Shot> all = [] {
        QList<Shot> shots = list;
        for (const ScreenshotScene &scene : extraScenes())
            shots.append({scene.name, scene.caption, scene.width});
        for (const LocalShot &shot : localShots())
            shots.append({shot.name, shot.caption});
        return shots;
    }();
    return all;
}

struct Page
{
    const char *path;
    const char *title;
    const char *agent;
    bool publish;
};

const Page pages[] = {
    {"/index.html", "Blue Widgets - Handmade Garden Tools", "*", true},
    {"/about.html", "About Us | Blue Widgets", "*", true},
    {"/products/spades.html", "Stainless Spades and Trowels", "Googlebot", true},
    {"/products/rakes.html", "Leaf Rakes for Every Lawn", "*", false},
    {"/products/shears.html", "Pruning Shears - Blue Widgets", "Googlebot-Image", true},
    {"/blog/2024/spring-planting.html", "Spring Planting: A Beginner's Checklist", "*", true},
    {"/blog/2024/compost.html", "Compost in Ten Minutes a Week", "msnbot", false},
    {"/contact.html", "Contact and Opening Hours", "*", true},
    {"/shipping.html", "Shipping, Returns and Warranty", "*", true},
    {"/private/drafts.html", "Draft: Autumn Catalogue", "Googlebot", false},
    {"/sitemap.html", "Site Map", "*", true},
    {"/404.html", "Page Not Found", "*", false},
};

// The page list a window of the system would place: the windows' own colours and settings.
struct PageListScene
{
    std::unique_ptr<platform::Window> window = std::make_unique<platform::Window>();
    cListHeaders *bar = nullptr;
    MegaListbox *list = nullptr;
    platform::Canvas *floating = nullptr;

    PageListScene()
    {
        window->setTitle(QStringLiteral("Blue Widgets - Pages"));
        window->resize(760, 300);
        bar = new cListHeaders(window.get());
        bar->setGeometry(0, 0, 760, 18);
        bar->AllowSort = true;
        bar->AllowColumnReorder = true;
        bar->noDrawTopLine = true;
        list = new MegaListbox(window.get());
        list->setGeometry(0, 18, 760, 282);
        list->setFrameShape(QFrame::NoFrame);
        list->setColumnCount(5);
        const char *headings[] = {"", "Page", "Title", "User agent", ""};
        for (int c = 0; c < 5; ++c)
            list->setHeading(c, QString::fromLatin1(headings[c]));
        list->setColumnWidths(QStringLiteral("26,220,300,130,84"));
        list->setColumnsResizable(true);
        list->setColumnType(0, platform::Listbox::TypeCheckbox);
        list->setDefaultRowHeight(22);
        list->setSelectionType(1);
        list->UseAlternateRows = true;
        list->UseGradient = true;
        list->EvenColor = QColor(0xED, 0xF3, 0xFE);
        list->OddColor = QColor(0xFF, 0xFF, 0xFF);
        list->SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
        list->SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);
        list->SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
        auto remove = std::make_shared<cListButton>();
        remove->Caption = QStringLiteral("delete");
        remove->Beveled = true;
        list->AddButton(remove);
        list->ButtonColumn = 4;
        list->setColumnOptions(3, std::make_shared<MegaListOptions>(std::make_shared<QStringList>(QStringList{
                                      QStringLiteral("*"), QStringLiteral("Googlebot"), QStringLiteral("Googlebot-Image"),
                                      QStringLiteral("msnbot")})));
        for (const Page &page : pages) {
            list->AddRow(QString(), QString::fromUtf8(page.path),
                         {QString::fromUtf8(page.title), QString::fromUtf8(page.agent)});
            list->setCellCheck(list->LastIndex(), 0, page.publish);
        }
        bar->onOpen = [this] { bar->SetList(list); };
    }
    void show()
    {
        showActive(*window);
    }
};

QImage grab(QWidget &window)
{
    QCoreApplication::processEvents();
    return window.grab().toImage();
}

QImage pageListFocused()
{
    PageListScene scene;
    scene.list->setSortedColumn(1);
    scene.list->setColumnSortDirection(1, 1);
    scene.list->Sort();
    scene.show();
    scene.list->setFocus();
    scene.list->setSelected(2, true);
    scene.list->setSelected(3, true);
    return grab(*scene.window);
}

QImage pageListUnfocused()
{
    PageListScene scene;
    scene.list->setSortedColumn(2);
    scene.list->setColumnSortDirection(2, -1);
    scene.list->Sort();
    auto *search = new platform::TextField(scene.window.get());
    search->setGeometry(0, 0, 1, 1); // holds the focus away from the list
    scene.show();
    search->setFocus();
    scene.list->setSelected(4, true);
    return grab(*scene.window);
}

QImage pageListDropTarget()
{
    PageListScene scene;
    scene.list->EnableDragFeedback = true;
    scene.show();
    scene.list->setFocus();
    scene.list->setSelected(1, true);
    scene.list->dragOverRow = 5;
    return grab(*scene.window);
}

QImage pageListDraggedColumn()
{
    PageListScene scene;
    scene.show();
    scene.list->setFocus();
    scene.list->setSelected(3, true);
    const platform::Picture picture = scene.list->GetColumnAsPicture(2, scene.bar->height());
    scene.list->setDraggingColumn(2);
    const int left = scene.list->ColumnLeft(2);
    auto *floating = new platform::Canvas(scene.window.get());
    const int pictureWidth = scene.list->ColumnWidthActual(2);
    const double pixelsPerPoint = double(picture.Width()) / pictureWidth;
    const int pictureHeight = int(picture.Height() / pixelsPerPoint);
    floating->setGeometry(left + 60, 4, pictureWidth, pictureHeight);
    floating->onPaint = [picture, pictureWidth, pictureHeight](platform::Graphics &g) {
        g.DrawPicture(picture, 0, 0, pictureWidth, pictureHeight, 0, 0, picture.Width(), picture.Height());
        g.setForeColor(QColor(0x70, 0x70, 0x70));
        g.DrawRect(0, 0, g.Width(), g.Height());
    };
    floating->show();
    floating->raise();
    return grab(*scene.window);
}

QImage frameworkControls()
{
    platform::Window window;
    window.setTitle(QStringLiteral("Framework controls"));
    window.resize(760, 300);
    auto *list = new platform::Listbox(&window);
    list->setGeometry(0, 0, 420, 300);
    list->setHierarchical(true);
    list->setHasHeading(true);
    list->setColumnCount(2);
    list->setHeading(0, QStringLiteral("Site files"));
    list->setHeading(1, QStringLiteral("Size"));
    list->setColumnWidths(QStringLiteral("300,*"));
    list->setSortedColumn(0);
    list->onExpandRow = [list](int row) {
        const QString folder = list->Cell(row, 0);
        if (folder == QLatin1String("products")) {
            list->AddRow({QStringLiteral("rakes.html"), QStringLiteral("14 KB")});
            list->AddRow({QStringLiteral("shears.html"), QStringLiteral("11 KB")});
            list->AddRow({QStringLiteral("spades.html"), QStringLiteral("16 KB")});
        } else {
            list->AddRow({QStringLiteral("compost.html"), QStringLiteral("9 KB")});
            list->AddRow({QStringLiteral("spring-planting.html"), QStringLiteral("21 KB")});
        }
    };
    list->AddRow({QStringLiteral("about.html"), QStringLiteral("6 KB")});
    list->AddFolder({QStringLiteral("blog")});
    list->AddRow({QStringLiteral("index.html"), QStringLiteral("18 KB")});
    list->AddFolder({QStringLiteral("products")});
    list->AddRow({QStringLiteral("sitemap.xml"), QStringLiteral("3 KB")});
    list->setExpanded(3, true);
    list->setExpanded(1, true);
    list->setColumnType(1, platform::Listbox::TypeEditable);

    auto *field = new platform::TextField(&window);
    field->setGeometry(440, 16, 300, 24);
    field->setText(QStringLiteral("https://bluewidgets.example/"));

    auto *canvas = new platform::Canvas(&window);
    canvas->setGeometry(440, 56, 300, 228);
    platform::Picture globe(48, 48);
    {
        auto g = globe.graphics();
        g->setForeColor(QColor(0x2E, 0x7D, 0xD2));
        g->FillRect(0, 0, 48, 48);
        g->setForeColor(Qt::white);
        g->DrawLine(0, 24, 48, 24);
        g->DrawLine(24, 0, 24, 48);
        auto m = globe.Mask().graphics();
        m->setForeColor(Qt::white);
        m->FillRect(0, 0, 48, 48);
        m->setForeColor(Qt::black);
        m->FillOval(0, 0, 48, 48);
    }
    canvas->onPaint = [globe](platform::Graphics &g) {
        g.setForeColor(QColor(0xF6, 0xF7, 0xF9));
        g.FillRect(0, 0, g.Width(), g.Height());
        g.setForeColor(QColor(0xC8, 0xCC, 0xD2));
        g.DrawRect(0, 0, g.Width(), g.Height());
        g.setForeColor(QColor(0x44, 0x8A, 0xE0, 0xC0));
        g.FillRoundRect(12, 12, 120, 40, 16, 16);
        g.setForeColor(QColor(0xE0, 0x6C, 0x44, 0x90));
        g.FillOval(90, 20, 60, 60);
        g.DrawPicture(globe, 230, 14);
        g.setForeColor(QColor(0x22, 0x22, 0x22));
        g.setTextFont(QStringLiteral("System"));
        g.setBold(true);
        g.DrawString(QStringLiteral("Canvas and Graphics"), 12, 104);
        g.setBold(false);
        g.setTextFont(QStringLiteral("SmallSystem"));
        g.DrawString(QStringLiteral("Wrapped text: every page of the site is checked for its title, description, "
                                    "headings, links, images and reading grade."),
                     12, 126, 270);
    };
    window.show();
    list->setListIndex(4);
    list->EditCell(4, 1);
    return grab(window);
}

// A strip as the site-settings window sets it up: gradient faces with grey dividers, one icon a tab.
void setUpTabStrip(Tabs &tabs, int tabWidth, const QList<std::pair<QString, QString>> &tabsToMake, bool icons)
{
    auto gradient = [](QColor top, QColor bottom) {
        platform::Picture p(1, 23);
        for (int y = 0; y < 23; ++y) {
            const double t = y / 22.0;
            p.image().setPixel(0, y, qRgb(int(top.red() + (bottom.red() - top.red()) * t),
                                          int(top.green() + (bottom.green() - top.green()) * t),
                                          int(top.blue() + (bottom.blue() - top.blue()) * t)));
        }
        return p;
    };
    platform::Picture divider(1, 23);
    divider.image().fill(qRgb(166, 166, 166));
    const platform::Picture normal = gradient(QColor(249, 249, 249), QColor(217, 217, 217));
    const platform::Picture selected = gradient(QColor(236, 236, 236), QColor(200, 200, 200));
    const platform::Picture pressed = gradient(QColor(222, 222, 222), QColor(190, 190, 190));
    tabs.TabWidth = tabWidth;
    tabs.MakeTabPictures(0, selected, selected, divider);
    tabs.MakeTabPictures(1, normal, normal, divider);
    tabs.MakeTabPictures(2, pressed, pressed, divider);
    tabs.MakeTabPictures(3, pressed, pressed, divider);
    tabs.TabBack = normal;
    const int iconSize = qApp->devicePixelRatio() > 1 ? 32 : 16;
    for (const auto &[label, icon] : tabsToMake) {
        auto tab = std::make_shared<TabData>(icons ? QString() : label);
        if (icons) {
            tab->LabelAlign = 1;
            tab->AddCustomPicture(platform::Picture(Resources::GetPNGPicture(QStringLiteral("tab-%1-%2.png").arg(icon).arg(iconSize))));
        }
        tab->AddTabOption(QStringLiteral("label"), label);
        tabs.AppendTab(tab);
    }
}

QImage siteSettingsTabs()
{
    platform::Window window;
    window.setTitle(QStringLiteral("Site Settings"));
    window.resize(760, 84);
    auto *iconTabs = new Tabs(&window);
    iconTabs->setGeometry(0, 0, 336, 23);
    iconTabs->DontShowArrow = true;
    iconTabs->onOpen = [iconTabs] {
        setUpTabStrip(*iconTabs, 26, {{QStringLiteral("Domain"), QStringLiteral("domain")}, {QStringLiteral("Robots"), QStringLiteral("robots")},
                                      {QStringLiteral("Sitemap"), QStringLiteral("sitemap")},
                                      {QStringLiteral("Header & Footer Code"), QStringLiteral("code")}},
                      true);
    };
    auto *named = new Tabs(&window);
    named->setGeometry(0, 48, 760, 23);
    named->onOpen = [named] {
        QList<std::pair<QString, QString>> pages;
        for (const char *page : {"index.html", "about.html", "products/spades.html", "products/rakes.html", "products/shears.html",
                                 "blog/2024/spring-planting.html", "blog/2024/compost.html", "contact.html", "shipping.html",
                                 "sitemap.html", "404.html"})
            pages.append({QString::fromLatin1(page), QString()});
        setUpTabStrip(*named, 90, pages, false);
    };
    window.show();
    iconTabs->SelectTab(1, true);
    iconTabs->GetTab(2)->Rollover = true;
    iconTabs->GetTab(2)->NeedsUpdate = true;
    named->SelectTab(2, true);
    return grab(window);
}

// Whether the shot at `index` of `count` is in the share.
bool inShare(qsizetype index, qsizetype count, ScreenshotShare share)
{
    return index >= count * (share.part - 1) / share.parts && index < count * share.part / share.parts;
}

QString shareArgument(ScreenshotShare share)
{
    return QStringLiteral("%1/%2").arg(share.part).arg(share.parts);
}

bool writable(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile probe(QDir(folder).filePath(QStringLiteral(".orvanta-write-test")));
    const bool ok = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return ok;
}

QString fileName(const QString &name, int scale)
{
    return QStringLiteral("%1@%2x.png").arg(name).arg(scale);
}

bool writeIndex(const QString &folder, ScreenshotShare share)
{
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Orvanta screenshots</title>\n"
        "<style>body{font-family:sans-serif;margin:2em}figure{margin:0 0 2em}img{border:1px solid #ccc}</style>"
        "</head><body>\n<h1>Orvanta screenshots</h1>\n");
    for (qsizetype i = 0; i < shots().size(); ++i) {
        if (!inShare(i, shots().size(), share))
            continue;
        const Shot &shot = shots()[i];
        for (int scale : {1, 2})
            page += QStringLiteral("<figure><img src=\"%1\" width=\"%2\" alt=\"%3\"><figcaption>%4 (scale %5)</figcaption></figure>\n")
                        .arg(fileName(shot.name, scale), QString::number(shot.width), shot.name, shot.caption.toHtmlEscaped(),
                             QString::number(scale));
    }
    page += QStringLiteral("</body></html>\n");
    return platform::SafeFile::writeAll(QDir(folder).filePath(QStringLiteral("index.html")), page.toUtf8());
}

} // namespace

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!window.isActiveWindow() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

QImage withTitleBar(const QImage &shot, const QString &title)
{
    const qreal scale = shot.devicePixelRatio();
    const int width = qRound(shot.width() / scale);
    const int height = qRound(shot.height() / scale) + kTitleBarHeight;
    QImage framed(QSize(width, height) * scale, QImage::Format_ARGB32_Premultiplied);
    framed.setDevicePixelRatio(scale);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, kTitleBarHeight);
    shade.setColorAt(0, QColor(0xEC, 0xEC, 0xEC));
    shade.setColorAt(1, QColor(0xD3, 0xD3, 0xD3));
    painter.fillRect(QRect(0, 0, width, kTitleBarHeight), shade);
    painter.setPen(QColor(0xA8, 0xA8, 0xA8));
    painter.drawLine(QPointF(0, kTitleBarHeight - 0.5), QPointF(width, kTitleBarHeight - 0.5));
    // The buttons at the left; the title keeps the same room free on both sides.
    const QColor buttons[] = {QColor(0xFC, 0x5F, 0x57), QColor(0xFD, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(buttons[i].darker(120));
        painter.setBrush(buttons[i]);
        painter.drawEllipse(QPointF(12 + i * 16, kTitleBarHeight / 2.0), 5.5, 5.5);
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    const int room = 50; // each side: the buttons' 100 points in all
    const QRect text(room, 0, qMax(0, width - 2 * room), kTitleBarHeight);
    painter.drawText(text, Qt::AlignCenter, QFontMetrics(font).elidedText(title, Qt::ElideMiddle, text.width()));
    painter.drawImage(QPoint(0, kTitleBarHeight), shot);
    return framed;
}

OpenedMenu captureOpenedMenu(const QWidget &window, const std::function<void()> &open)
{
    OpenedMenu shown;
    platform::MenuItem::setChooser([&](platform::MenuItem &menu, QPoint at) -> platform::MenuItem * {
        QMenu qmenu;
        qmenu.setFont(menu.PopUpFont.value_or(platform::Font(QStringLiteral("System"))));
        for (int i = 0; i < menu.Count(); ++i) {
            platform::MenuItem *row = menu.Item(i);
            if (row->Text() == QLatin1String("-")) {
                qmenu.addSeparator();
                continue;
            }
            QAction *action = qmenu.addAction(row->Text());
            action->setEnabled(row->Enabled());
            action->setCheckable(row->Checked());
            action->setChecked(row->Checked());
        }
        qmenu.popup(at);
        QCoreApplication::processEvents();
        shown.picture = qmenu.grab().toImage();
        shown.at = window.mapFromGlobal(at);
        qmenu.hide();
        return nullptr;
    });
    open();
    platform::MenuItem::setChooser({});
    return shown;
}

QImage withMenu(QImage image, const OpenedMenu &menu)
{
    QPainter painter(&image);
    painter.drawImage(QRectF(menu.at, menu.picture.deviceIndependentSize()), menu.picture);
    painter.end();
    return image;
}

std::optional<ScreenshotShare> parseScreenshotShare(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([1-9][0-9]{0,3})/([1-9][0-9]{0,3})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const ScreenshotShare share{match.captured(1).toInt(), match.captured(2).toInt()};
    if (share.part > share.parts)
        return std::nullopt;
    return share;
}

int renderScreenshots(const QString &folder, bool writeIndexFile, ScreenshotShare share)
{
    if (!writable(folder)) {
        fprintf(stderr, "orvanta: the screenshot folder %s cannot be written\n", qPrintable(folder));
        return 1;
    }
    // The offscreen screen is 800×600: a stored frame of a scene's design size would be fitted into it.
    platform::setScreenSource([] { return QList<platform::ScreenInfo>{{0, 0, 2560, 1600, 0, 0, 2560, 1600}}; });
    const int scale = qRound(qApp->devicePixelRatio());
    QList<std::function<QImage()>> makers = {pageListFocused, pageListUnfocused, pageListDropTarget,
                                             pageListDraggedColumn, frameworkControls, siteSettingsTabs};
    for (const ScreenshotScene &scene : extraScenes())
        makers.append(scene.make);
    for (const LocalShot &shot : localShots())
        makers.append(shot.make);
    for (qsizetype i = 0; i < makers.size(); ++i) {
        if (!inShare(i, makers.size(), share))
            continue;
        const QString path = QDir(folder).filePath(fileName(shots()[i].name, scale));
        if (!makers[i]().save(path, "PNG")) {
            fprintf(stderr, "orvanta: %s could not be written\n", qPrintable(path));
            return 1;
        }
    }
    if (!writeIndexFile)
        return 0;
    // Scale 2 comes from a second run with the screen at twice the pixels.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--screenshots"), folder, QStringLiteral("--screenshots-without-index"),
                 QStringLiteral("--screenshots-share"), shareArgument(share)});
    // Bounded for a run that hangs, with room for a loaded machine and the sanitizers: the tests' own
    // limits are what keeps them short.
    if (!child.waitForFinished(15 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        fprintf(stderr, "orvanta: the scale 2 screenshots failed\n");
        return 1;
    }
    if (!writeIndex(folder, share)) {
        fprintf(stderr, "orvanta: the screenshot index could not be written in %s\n", qPrintable(folder));
        return 1;
    }
    return 0;
}

int checkScreenshots(const QString &folder, ScreenshotShare share)
{
    int faults = 0;
    for (qsizetype i = 0; i < shots().size(); ++i) {
        if (!inShare(i, shots().size(), share))
            continue;
        const Shot &shot = shots()[i];
        for (int scale : {1, 2}) {
            const QString path = QDir(folder).filePath(fileName(shot.name, scale));
            const QImage image(path);
            if (image.isNull() || image.width() != shot.width * scale) {
                fprintf(stderr, "%s: missing, unreadable or of the wrong size\n", qPrintable(path));
                ++faults;
                continue;
            }
            const QRgb first = image.pixel(0, 0);
            bool varied = false;
            for (int y = 0; y < image.height() && !varied; y += 3)
                for (int x = 0; x < image.width() && !varied; x += 3)
                    varied = image.pixel(x, y) != first;
            if (!varied) {
                fprintf(stderr, "%s: blank\n", qPrintable(path));
                ++faults;
            }
        }
    }
    if (!QFile::exists(QDir(folder).filePath(QStringLiteral("index.html")))) {
        fprintf(stderr, "%s: no index.html\n", qPrintable(folder));
        ++faults;
    }
    return faults == 0 ? 0 : 1;
}
