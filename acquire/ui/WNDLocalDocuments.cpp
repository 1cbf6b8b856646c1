// The project list window: creation, the list of project files, opening, renaming and deleting them.
// The wizard's pages and Next are WNDLocalDocuments_wizard.cpp.
#include "WNDLocalDocuments.h"

#include <acquire/ProjectFiles.h>
#include <foundation/FileCommands.h>
#include <foundation/messagenames.h>
#include <foundation/myResources.h>
#include <local/LocalProject.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/Fonts.h>
#include <platform/Localization.h>
#include <platform/ui/Graphics.h>
#include <platform/ui/Label.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/TextField.h>
#include <ui/DeleteQuestion.h>
#include <ui/DrawnPictures.h>
#include <ui/IconCanvases.h>
#include <ui/Labels.h>
#include <ui/MegaListbox.h>
#include <ui/SystemInfo.h>
#include <ui/cBeginButton.h>

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Turns null by itself when the window is deleted, so after a close instance() makes a new window
// and existing() returns null.
QPointer<WNDLocalDocuments> s_window;
// Both factories are read once per window, in CreateControls: one set while a window is up takes
// effect only in the next window made.
WNDLocalDocuments::PaneFactory s_crawlFactory;
WNDLocalDocuments::PaneFactory s_ftpFactory;

// Puts the window's name before the key, so "kNo" is looked up as "WNDLocalDocuments.kNo"; the
// English text goes along as the default.
QString text(const char *key, const QString &defaultText)
{
    return platform::LocalizedText(QStringLiteral("WNDLocalDocuments.") + QLatin1String(key), defaultText);
}

void message(const QString &headline, const QString &explanation, QWidget *parent)
{
    platform::Dialogs::messageBox(headline, explanation, platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {},
                                  parent);
}

// The untranslated parts of one tile: header and description serve as defaults for text(), icon is
// the name handed to DrawnPictures::Named.
struct TileText
{
    const char *header;
    const char *description;
    const char *icon;
};

// The index counts: CreateControls picks the localization keys by the same 0, 1, 2 (local, FTP,
// URL) and hangs the actions on the tiles in that order. Moving an entry here without changing
// both there would give a tile another one's translation or action.
const TileText kTiles[] = {
    {"Open local website folder",
     "If you have your local website folder on your computer select this option. Opening a website this way allows "
     "you to edit it within Orvanta. Great for any website saved locally to your computer.",
     "add folder.png"},
    {"Download website from FTP server",
     "Download your website from your FTP server and open it in Orvanta. You can make your changes and then "
     "instantly publish your site back to your FTP server.",
     "cloud download.png"},
    {"Download website from a URL",
     "Enter your website URL to download your website. This option works for content management systems such as "
     "WordPress, Drupal, Joomla etc... You will have to make the suggestions within your CMS and not Orvanta.",
     "globe download.png"},
};

// The parent owns the label; the caller only places it.
platform::Label *makeLabel(QWidget *parent, const QString &caption, bool small, bool bold = false)
{
    auto *label = new platform::Label(parent);
    label->setText(caption);
    label->setTextFont(small ? QStringLiteral("SmallSystem") : QStringLiteral("System"));
    label->setBold(bold);
    return label;
}

} // namespace

QString WNDLocalDocuments::kNoSelection()
{
    return text("kNoSelection", QStringLiteral("<no selection>"));
}

QString WNDLocalDocuments::kFolderNotFound()
{
    return text("kFolderNotFound", QStringLiteral("Website folder cannot be found. Double click to select it."));
}

QString WNDLocalDocuments::kDeleteQuestion()
{
    return text("kDeleteQuestion", QStringLiteral("Are you sure you want to delete this project?"));
}

QString WNDLocalDocuments::kDeleteExplanation()
{
    // Says what happens: the file goes to the Trash, from which it can be put back; the site is not touched.
    return text("kDeleteExplanation",
                QStringLiteral("The project file will be moved to the Trash. The website folder and its pages stay "
                               "where they are."));
}

// Makes the window at the first call and again after a close. s_window is set before runOpen, so a
// call that comes back here during the opening gets the same window and not a second one.
WNDLocalDocuments *WNDLocalDocuments::instance()
{
    if (s_window.isNull()) {
        s_window = new WNDLocalDocuments; // closing destroys it (WA_DeleteOnClose)
        s_window->runOpen();              // the list is filled once, hidden
    }
    return s_window;
}

// Never makes a window, for callers that only want to reach one already there; the result may be
// null.
WNDLocalDocuments *WNDLocalDocuments::existing()
{
    return s_window;
}

void WNDLocalDocuments::setPaneFactories(PaneFactory crawl, PaneFactory ftp)
{
    s_crawlFactory = std::move(crawl);
    s_ftpFactory = std::move(ftp);
}

void WNDLocalDocuments::setFtpPaneFactory(PaneFactory ftp)
{
    s_ftpFactory = std::move(ftp);
}

void WNDLocalDocuments::setCrawlPaneFactory(PaneFactory crawl)
{
    s_crawlFactory = std::move(crawl);
}

// The order matters: the menu bar's height has to be known before the window is sized and
// CreateControls places anything, since controls lying directly on the window are shifted down by
// it.
WNDLocalDocuments::WNDLocalDocuments() : WindowMenuWindow(Document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(text("kTitle", QStringLiteral("On Page Optimization Projects")));
    setMaximizeButton(false);
    QMenuBar *bar = platform::MenuBar::instance().attach(this, true);
    // Stays 0 when attach gives no bar for the window itself; the content then begins at the
    // window's top edge.
    m_contentTop = bar ? bar->sizeHint().height() : 0;
    if (bar)
        bar->setGeometry(0, 0, kContentWidth, m_contentTop);
    setFixedSize(kContentWidth, m_contentTop + kContentHeight);
    CreateControls();
    AddMenuHandlers();
    RememberFrame(QStringLiteral("WNDLocalDocuments"));
}

WNDLocalDocuments::~WNDLocalDocuments()
{
    // The field is deleted after this object's own part: its last focus-out must not reach the filter.
    txtDomain->removeEventFilter(this);
}

// Builds the whole wizard at once, with all four pages and the download panes, so that later steps
// only switch pages. Controls on a page are placed relative to the panel, those directly on the
// window relative to m_contentTop.
void WNDLocalDocuments::CreateControls()
{
    const int top = m_contentTop;
    cAppIcon1 = new cAppIcon(this);
    cAppIcon1->setGeometry(20, top + 12, 64, 64);
    Label5 = makeLabel(this, text("kHeadline", QStringLiteral("Select an existing project file or create a new one.")),
                       false, true);
    Label5->setGeometry(98, top + 18, 660, 18);
    Label1 = makeLabel(this,
                       text("kHeadlineExplanation",
                            QStringLiteral("You can either select an existing project to analyze or create a new "
                                           "project by selecting one of the options below.")),
                       true);
    Label1->setWordWrap(true);
    Label1->setGeometry(98, top + 40, 660, 32);

    PagePanel1 = new QStackedWidget(this);
    PagePanel1->setGeometry(0, top + 88, kContentWidth, 380);
    // The array index is the page's index in PagePanel1: 0 the start page, 1 the local folder, 2
    // the crawl, 3 the FTP mirror. The tiles are ordered differently: the FTP tile is the second
    // but its page the last.
    QWidget *pages[4];
    for (QWidget *&page : pages) {
        page = new QWidget(PagePanel1);
        PagePanel1->addWidget(page);
    }

    // The start page: the list, the selected project's folder, the three tiles.
    LSTProjects = new MegaListbox(pages[0]);
    LSTProjects->setGeometry(20, 0, 350, 290);
    LSTProjects->setColumnCount(1);
    LSTProjects->setHeading(0, text("kExistingProjects", QStringLiteral("Existing Projects")));
    LSTProjects->setHasHeading(true);
    LSTProjects->disableHeaders = true;
    LSTProjects->setColumnsResizable(false);
    LSTProjects->setDefaultRowHeight(22);
    LSTProjects->setTextFont(QStringLiteral("SmallSystem"));
    LSTProjects->UseAlternateRows = true;
    LSTProjects->OddColor = QColor(0xFF, 0xFF, 0xFF);
    LSTProjects->EvenColor = QColor(0xED, 0xF3, 0xFE);
    LSTProjects->UseGradient = true;
    LSTProjects->SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
    LSTProjects->SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
    LSTProjects->SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);
    LSTProjects->drawRowBorders = true;
    LSTProjects->setScrollBarVertical(true);
    LSTProjects->setScrollBarHorizontal(false);
    LSTProjects->AutoHideScrollBarLion = true;
    LSTProjects->setSelectionType(0);
    LSTProjects->EnableTypeSelection = false;
    LSTProjects->setEnableDrag(false);
    // The delete button shares the only column with the project's name, which is why
    // LSTProjects_CellTextPaint shortens the name to keep clear of it.
    LSTProjects->ButtonColumn = 0;
    LSTProjects->onOpen = [this] { LSTProjects_Open(); };
    LSTProjects->onChange = [this] { LSTProjects_Change(); };
    LSTProjects->onDoubleClickRow = [this](int row) { LSTProjects_DoubleClick(row); };
    LSTProjects->onCellAction = [this](int row, int column) { LSTProjects_CellAction(row, column); };
    LSTProjects->onKeyDown = [this](const QString &key) { return LSTProjects_KeyDown(key); };
    LSTProjects->onListButtonAction = [this](cListButton &button, int row) { LSTProjects_ListButtonAction(button, row); };
    LSTProjects->onCellTextPaint = [this](platform::Graphics &g, int row, int column, int x, int y) {
        return LSTProjects_CellTextPaint(g, row, column, x, y);
    };
    LSTProjects->onCellBackgroundPaint = [this](platform::Graphics &g, int row, int column) {
        return LSTProjects_CellBackgroundPaint(g, row, column);
    };

    Label12 = makeLabel(pages[0], text("kWebsiteDirectoryPath", QStringLiteral("Website Directory Path:")), true, true);
    Label12->setGeometry(20, 298, 350, 16);
    LBLPath = new LinkText(pages[0]);
    LBLPath->setTextFont(QStringLiteral("SmallSystem"));
    LBLPath->setWordWrap(true);
    LBLPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LBLPath->setText(kNoSelection());
    LBLPath->setGeometry(20, 316, 350, 56);

    cBeginButton *tiles[3] = {};
    // The tiles are 8 apart: 0 + 110 + 8 = 118 and 118 + 110 + 8 = 236. The last ends at 236 + 124
    // = 360, within the panel's 380; a taller text has 20 left to grow into.
    const int tileTops[3] = {0, 118, 236};
    const int tileHeights[3] = {110, 110, 124}; // the URL tile's text is the longest
    for (int i = 0; i < 3; ++i) {
        tiles[i] = new cBeginButton(pages[0]);
        tiles[i]->setGeometry(388, tileTops[i], 372, tileHeights[i]);
        tiles[i]->header = text(i == 0 ? "kTileLocal" : i == 1 ? "kTileFTP" : "kTileURL", QString::fromUtf8(kTiles[i].header));
        tiles[i]->Description = text(i == 0 ? "kTileLocalText" : i == 1 ? "kTileFTPText" : "kTileURLText",
                                     QString::fromUtf8(kTiles[i].description));
        tiles[i]->setIconRetina(DrawnPictures::Named(QString::fromLatin1(kTiles[i].icon)));
        tiles[i]->StartTransparency = 230;
        tiles[i]->headerHasShadow = true;
        tiles[i]->descriptionHasShadow = true;
        tiles[i]->TextColor = QColor(0, 0, 0);
        tiles[i]->ShadowTextColor = QColor(0xFF, 0xFF, 0xFF);
        tiles[i]->descriptionTextFont = QStringLiteral("SmallSystem");
        tiles[i]->descriptionBold = false;
        tiles[i]->textColorPushed = QColor(0xFF, 0xFF, 0xFF);
        tiles[i]->textShadowColorPush = QColor(0, 0, 0);
        // A click on a tile or the Tab key then leaves the keyboard focus where it was.
        tiles[i]->setFocusPolicy(Qt::NoFocus);
    }
    cBeginButton1 = tiles[0];
    cBeginButton2 = tiles[1];
    cBeginButton3 = tiles[2];
    cBeginButton1->onAction = [this] { cBeginButton1_Action(); };
    cBeginButton2->onAction = [this] { cBeginButton2_Action(); };
    cBeginButton3->onAction = [this] { cBeginButton3_Action(); };

    // The local-folder page.
    Label6 = makeLabel(pages[1], text("kDomain", QStringLiteral("Domain:")), false);
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label6->setGeometry(40, 24, 76, 24);
    txtDomain = new platform::TextField(pages[1]);
    txtDomain->setGeometry(124, 24, 420, 24);
    txtDomain->setFont(platform::Font(QStringLiteral("System")));
    txtDomain->setPlaceholderText(text("kDomainCue", QStringLiteral("(example: bluewidgets.com)")));
    // Leaving the field is noticed in eventFilter, which passes it on to txtDomain_LostFocus.
    txtDomain->installEventFilter(this);
    Label7 = makeLabel(pages[1],
                       text("kDomainHint", QStringLiteral("Enter just your domain in the above field. Do not enter "
                                                          "http:// or www.")),
                       true);
    Label7->setWordWrap(true);
    Label7->setGeometry(124, 54, 560, 30);
    auto *separator = new QFrame(pages[1]);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(40, 100, 700, 2);
    Separator2 = separator;
    Label8 = makeLabel(pages[1], text("kSelectFolder", QStringLiteral("Select your local website folder:")), false);
    Label8->setGeometry(40, 124, 260, 24);
    PushButton3 = new QPushButton(text("kChoose", QStringLiteral("Choose...")), pages[1]);
    PushButton3->setGeometry(310, 120, 110, 30);
    PushButton3->setFont(platform::Font(QStringLiteral("System")));
    PushButton3->setAutoDefault(false);
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
    txtPath = makeLabel(pages[1], QString(), true); // emptied when made
    txtPath->setWordWrap(true);
    txtPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtPath->setGeometry(40, 160, 700, 60);

    // The download pages hold the panes when the application has them.
    if (s_crawlFactory) {
        // m_crawlPane owns the pane; ccDownloadURL1 is the bare pointer used from here on. It is
        // null without a factory, or when the factory returns nothing, and each use below tests
        // for that. The FTP pane is held the same way.
        m_crawlPane = s_crawlFactory(pages[2]);
        ccDownloadURL1 = m_crawlPane.get();
    }
    if (s_ftpFactory) {
        m_ftpPane = s_ftpFactory(pages[3]);
        ccFTPDownload1 = m_ftpPane.get();
    }
    for (int page : {2, 3}) {
        SiteDownloadPane *pane = page == 2 ? ccDownloadURL1 : ccFTPDownload1;
        if (pane == nullptr)
            continue;
        // The pane ends up on its page even if the factory made its widget with another parent
        // than the one it was handed.
        pane->widget()->setParent(pages[page]);
        pane->widget()->setGeometry(0, 0, kContentWidth, 380);
    }
    // Both kinds of download report their start to the same place, while their ends are handled
    // apart below.
    for (SiteDownloadPane *pane : {ccDownloadURL1, ccFTPDownload1})
        if (pane != nullptr)
            pane->onStarted = [this] { downloadStarted(); };
    if (ccDownloadURL1)
        ccDownloadURL1->onDone = [this](const QString &domain, const platform::FolderItem &folder) {
            ccDownloadURL1_DoneDownloadWebsite(domain, folder);
        };
    if (ccFTPDownload1)
        ccFTPDownload1->onDone = [this](const QString &domain, const platform::FolderItem &folder) {
            ccFTPDownload1_DoneDownloading(domain, folder);
        };
    // A tile without a pane would lead to an empty page, so it is disabled. The local-folder tile
    // needs no pane and stays enabled.
    cBeginButton2->setEnabled(ccFTPDownload1 != nullptr);
    cBeginButton3->setEnabled(ccDownloadURL1 != nullptr);
    // The tile draws no disabled look of its own: a disabled one is shown faded.
    for (cBeginButton *tile : {cBeginButton2, cBeginButton3}) {
        if (tile->isEnabled())
            continue;
        auto *fade = new QGraphicsOpacityEffect(tile);
        fade->setOpacity(0.45);
        tile->setGraphicsEffect(fade);
    }
    // Connected only after the pages were added: QStackedWidget makes the first page added the
    // current one and emits currentChanged for it, which would have run the handler before the
    // controls existed.
    connect(PagePanel1, &QStackedWidget::currentChanged, this, [this] { PagePanel1_Change(); });

    // Next lies on the window beneath the panel, not on a page, so it stays in place when the page
    // changes. Its right edge is 20 from the window's and 44 - 30 = 14 remain below it. It starts
    // hidden and disabled; on the start page a selected row enables it.
    PBNext = new QPushButton(text("kNext", QStringLiteral("Next")), this);
    PBNext->setGeometry(kContentWidth - 20 - 100, top + kContentHeight - 44, 100, 30);
    PBNext->setFont(platform::Font(QStringLiteral("System")));
    PBNext->setAutoDefault(false);
    PBNext->setDefault(false);
    PBNext->setVisible(false);
    PBNext->setEnabled(false);
    connect(PBNext, &QPushButton::clicked, this, [this] { PBNext_Action(); });
}

void WNDLocalDocuments::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    // WindowMinimize, WindowZoom and WindowNextWindow are answered by the base.
}

// With WA_DeleteOnClose the close only schedules the deletion, so the object still exists when the
// handler returns to the menu code.
bool WNDLocalDocuments::_FileClose_Action()
{
    close();
    return true;
}

// The icon is chosen before the rows are loaded, so the first paint already has it. A scaling
// factor above 1.0 takes the larger picture, which LSTProjects_CellBackgroundPaint recognises by
// its height.
void WNDLocalDocuments::OpenEvent()
{
    m_rowIcon = DrawnPictures::Named(GeneralAppMethods::ScalingFactor(this) > 1.0f ? QStringLiteral("file1.png")
                                                                                  : QStringLiteral("file.png"));
    LoadProjects();
    WindowMenuWindow::OpenEvent();
}

void WNDLocalDocuments::ShowME(messenger *)
{
    Show();
}

// The pane's interface knows nothing of messages, so the cast asks whether this pane is also a
// messenger. It gives null for one that is not, and for a missing pane, and the message is then
// dropped. The pane's own answer is not passed on: the result is false either way.
bool WNDLocalDocuments::SendMessage(const QString &name, const QVariant &value)
{
    // The FTP mirror's queue reports to this window; its pane shows the messages.
    if (auto *pane = dynamic_cast<messenger *>(ccFTPDownload1))
        pane->SendMessage(name, value);
    return false;
}

// The event is only watched, not consumed: the base still gets it, so the field goes on to handle
// its own loss of focus. The filter runs before the field does.
bool WNDLocalDocuments::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtDomain && event->type() == QEvent::FocusOut)
        txtDomain_LostFocus();
    return WindowMenuWindow::eventFilter(watched, event);
}

// ----- the list -----

void WNDLocalDocuments::LoadProjects()
{
    // Rows are only added here, nothing is cleared: running this on a list that is already filled
    // would show each project twice.
    const platform::FolderItem folder = myResources::GetAppSupportFolder();
    if (folder.isNull())
        return; // it has told the user
    for (const platform::FolderItem &file : ProjectFiles::List(folder))
        AddFile(file);
}

// The tag, not the cell's text, ties the row to its file: the text can be edited by the user, and
// rowFile reads the tag alone.
void WNDLocalDocuments::AddFile(const platform::FolderItem &file)
{
    LSTProjects->AddRow(file.Name());
    LSTProjects->setCellTag(LSTProjects->LastIndex(), 0, QVariant::fromValue(file));
}

// Gives a null item for a row out of range, -1 for "nothing selected" among them, and for a tag
// that holds no file. Callers test isNull() and need no range check of their own.
platform::FolderItem WNDLocalDocuments::rowFile(int row) const
{
    if (row < 0 || row >= LSTProjects->ListCount())
        return {};
    const QVariant tag = LSTProjects->CellTag(row, 0);
    return tag.canConvert<platform::FolderItem>() ? tag.value<platform::FolderItem>() : platform::FolderItem();
}

void WNDLocalDocuments::LSTProjects_Open()
{
    auto remove = std::make_shared<cListButton>();
    // LSTProjects_ListButtonAction knows the button by this caption, so the key and the default
    // text must be the same in both places.
    remove->Caption = text("kDeleteButton", QStringLiteral("delete"));
    remove->Beveled = true;
    LSTProjects->AddButton(remove);
    // Leaves room for the row's icon, which is drawn at 2 and is 16 wide: 2 + 16 = 18.
    LSTProjects->setColumnAlignmentOffset(0, 18);
}

// Draws only the file icon. The list may ask for rows past its last one, and those get none.
bool WNDLocalDocuments::LSTProjects_CellBackgroundPaint(platform::Graphics &g, int row, int)
{
    if (row >= LSTProjects->ListCount() || !m_rowIcon)
        return false;
    // Centres the icon's 16 pixels in the row: at the height of 22 set in CreateControls, (22 -
    // 16) / 2 = 3.
    const int y = (LSTProjects->GetRowHeight() - 16) / 2;
    // A picture higher than 18 is taken as the double-size one: its 32 by 32 pixels are drawn into
    // 16 by 16 points, which keeps it sharp on a dense screen. The small one is drawn as it is.
    if (m_rowIcon->Height() > 18)
        g.DrawPicture(*m_rowIcon, 2, y, 16, 16, 0, 0, 32, 32);
    else
        g.DrawPicture(*m_rowIcon, 2, y);
    return false;
}

// Draws the name itself, in place of the list, so that it ends before the delete button.
bool WNDLocalDocuments::LSTProjects_CellTextPaint(platform::Graphics &g, int row, int column, int, int)
{
    if (row >= LSTProjects->ListCount())
        return false;
    // Measured at the first row painted and kept for all later ones. The 20 added makes the result
    // positive for a button of any width from 0 up, so one pass is enough.
    while (listButtonWidth < 1)
        listButtonWidth = LSTProjects->getButtonWidthForRow(row) + 20;
    const int x = LSTProjects->ColumnAlignmentOffset(0);
    const bool selected = LSTProjects->Selected(row);
    // Bold is set before anything is measured, because the height and the shortened text must come
    // from the font that is drawn. It is taken back at the end so that it does not carry over to
    // the next cell.
    g.setBold(selected);
    // DrawString takes the baseline, hence the ascent: in a row of 22, text 14 high with an ascent
    // of 11 gets (22 - 14) / 2 + 11 = 15.
    const int y = (LSTProjects->GetRowHeight() - g.TextHeight()) / 2 + g.TextAscent();
    // In a column 350 wide with a button of 50, kept as 70, the name gets 350 - 18 - 70 - 42 =
    // 220. A narrow column can make this negative, so it is held at 0 below.
    const int available = LSTProjects->ColumnWidthActual(column) - x - listButtonWidth - 42;
    const QString shown = QFontMetrics(g.font()).elidedText(LSTProjects->Cell(row, column), Qt::ElideRight,
                                                            qMax(0, available));
    // A selected name is drawn twice, black one pixel lower and then white on top, which gives it
    // a shadow on the blue gradient. Drawn the other way round, the black would cover the white.
    if (selected) {
        g.setForeColor(QColor(0, 0, 0));
        g.DrawString(shown, x, y + 1);
        g.setForeColor(QColor(0xFF, 0xFF, 0xFF));
    }
    g.DrawString(shown, x, y);
    g.setBold(false);
    return true;
}

void WNDLocalDocuments::LSTProjects_Change()
{
    const int row = LSTProjects->ListIndex();
    // Once a download has been started, selecting a project does not bring Next back.
    PBNext->setEnabled(row >= 0 && !m_downloadStarted);
    // Cleared before anything else, so that no way out of this method leaves the label linked to
    // the previously selected project's folder.
    LBLPath->setSURL(QString());
    if (row < 0) {
        LBLPath->setText(kNoSelection());
        return;
    }
    const platform::FolderItem file = rowFile(row);
    if (file.isNull())
        return;
    // A click only reads: no upgrade, no options written.
    const platform::FolderItem folder = ProjectFiles::ReadSiteFolder(file);
    // Only a folder that is really there gives the label an address; otherwise the text asks for
    // the folder to be selected.
    if (FileCommands::FileIsOK(folder)) {
        LBLPath->setText(FileCommands::GetDisplayPath(folder));
        LBLPath->setSURL(folder.URLPath());
    } else {
        LBLPath->setText(kFolderNotFound());
    }
}

// Asks the open analysis windows, front to back, whether their project has this file open; null
// when none has. Opening, renaming and deleting all check here first, so that a file in use is
// neither loaded twice nor moved away under its window.
WNDAnalysisLocal *WNDLocalDocuments::windowShowing(const platform::FolderItem &file)
{
    for (platform::Window *window : platform::Window::frontToBack())
        if (auto *local = qobject_cast<WNDAnalysisLocal *>(window); local != nullptr && local->project().isDBOpened(file))
            return local;
    return nullptr;
}

// The checks run from cheap to costly, and a new window is made only after all have passed: the
// file exists, no window shows it yet, and it can be opened.
void WNDLocalDocuments::LSTProjects_DoubleClick(int row)
{
    if (row < 0)
        return;
    const platform::FolderItem file = rowFile(row);
    if (file.isNull())
        return;
    if (!file.Exists()) {
        platform::Desktop::Beep();
        message(text("kDatabaseGone", QStringLiteral("Your database file could no longer be found.")),
                text("kDatabaseGoneExplanation",
                     QStringLiteral("If you have deleted the database file or disconnected from the hard drive that "
                                    "contains the database file, this may be causing this error.")),
                this);
        return;
    }
    // The project's window is shown again instead of loading the file a second time; the project
    // list stays open in this case.
    if (WNDAnalysisLocal *open = windowShowing(file)) {
        open->Show();
        return;
    }
    // Damaged, half-made, read-only or open in another copy: said once, before any window comes up.
    if (!LocalProject::CanOpen(file))
        return;
    auto *window = new WNDAnalysisLocal; // closing destroys it
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Show();
    // The answer says whether the project was loaded. If so this list has done its work and
    // closes; if not it stays, so that another project can be chosen.
    if (window->SendMessage(QString(MessageNames::kLoadLocalProject), QVariant::fromValue(file))) {
        close();
        return;
    }
    message(text("kProjectNotOpened", QStringLiteral("Your project file could not be opened.")),
            text("kProjectNotOpenedExplanation",
                 QStringLiteral("Your project file could not be opened. Please quit Orvanta and try again.")),
            this);
}

bool WNDLocalDocuments::LSTProjects_KeyDown(const QString &key)
{
    const int row = LSTProjects->ListIndex();
    if (row < 0)
        return false;
    if (key == QStringLiteral("\r") || key == QString(QChar(3))) {
        // Return renames the project in place and does not open it; the edited text arrives in
        // LSTProjects_CellAction.
        LSTProjects->EditCell(row, 0);
        return true;
    }
    // Character 8 is Backspace. The window may be closed while the delete question is up, so
    // nothing of this object is used after the call.
    if (key == QString(QChar(8)))
        DeleteSelectedProject(row);
    return false;
}

namespace {

// Shared by renaming and deleting, and called before either has touched the file.
void refuseOpenProject(QWidget *parent)
{
    message(platform::LocalizedText(QStringLiteral("WNDLocalDocuments.kProjectInUse"),
                                    QStringLiteral("This project is open in a local analysis window.")),
            platform::LocalizedText(QStringLiteral("WNDLocalDocuments.kProjectInUseExplanation"),
                                    QStringLiteral("Close the project's window before you rename or delete it.")),
            parent);
}

} // namespace

// Runs after an edit, when the cell already shows the new text while the tag still names the old
// file. Each refusal therefore has to write the old name back, or the list would show a name no
// file has.
void WNDLocalDocuments::LSTProjects_CellAction(int row, int column)
{
    platform::FolderItem file = rowFile(row);
    if (file.isNull() || column != 0)
        return;
    const QString typed = LSTProjects->Cell(row, 0);
    const QString before = file.Name();
    if (typed == before)
        return;
    if (windowShowing(file) != nullptr) {
        // Put back before the message, so the list already shows the file's real name while the
        // message is up.
        LSTProjects->setCell(row, 0, before);
        refuseOpenProject(this);
        return;
    }
    if (!ProjectFiles::Rename(file, typed)) {
        platform::Desktop::Beep();
        LSTProjects->setCell(row, 0, before); // the file keeps its name
        return;
    }
    // The name is read back from the file and not taken from what was typed, so the row shows what
    // Rename made of it. The tag must be replaced as well: with the old item, the next click or
    // double click would look for a file that is no longer there.
    LSTProjects->setCell(row, 0, file.Name());
    LSTProjects->setCellTag(row, 0, QVariant::fromValue(file));
}

void WNDLocalDocuments::LSTProjects_ListButtonAction(cListButton &button, int row)
{
    if (button.Caption == text("kDeleteButton", QStringLiteral("delete")))
        DeleteSelectedProject(row);
}

// Reached from the row's button and from the keyboard. A file that no longer exists skips the
// check for an open window and goes through the same question, so a stale row can still be taken
// off the list.
void WNDLocalDocuments::DeleteSelectedProject(int row)
{
    if (row < 0) {
        platform::Desktop::Beep();
        return;
    }
    const platform::FolderItem file = rowFile(row);
    if (file.isNull()) {
        platform::Desktop::Beep();
        return;
    }
    // Refused before the question, so that a "Yes" is never answered with a refusal.
    if (file.Exists() && windowShowing(file) != nullptr) {
        refuseOpenProject(this);
        return;
    }
    // The question waits for the user while events go on, and the window may be closed and deleted
    // meanwhile. The guarded pointer then turns null, and no member may be touched any more.
    const QPointer<WNDLocalDocuments> self(this);
    if (!DeleteQuestion::Ask(kDeleteQuestion(), kDeleteExplanation(), text("kNo", QStringLiteral("No")),
                             text("kYes", QStringLiteral("Yes")), this))
        return;
    if (!self)
        return;
    // Another window may have opened it while the question waited.
    if (file.Exists() && windowShowing(file) != nullptr) {
        refuseOpenProject(this);
        return;
    }
    const QString notDeleted = text("kNotDeleted", QStringLiteral("Your project could not be deleted."));
    int error = 0;
    switch (ProjectFiles::MoveToTrash(file, &error)) {
    case ProjectFiles::TrashResult::Trashed:
    // A file that vanished before the move counts as deleted: the user wanted it gone, so no
    // message appears.
    case ProjectFiles::TrashResult::Missing:
        break;
    case ProjectFiles::TrashResult::IsFolder:
        message(notDeleted,
                text("kNotAProjectFile",
                     QStringLiteral("The project could not be deleted because it doesn't appear to be the correct file: "))
                    + FileCommands::GetDisplayPath(file),
                this);
        break;
    // Here the system's error code, filled in by MoveToTrash, is turned into words at the end of
    // the explanation.
    case ProjectFiles::TrashResult::Failed:
        message(notDeleted,
                text("kTrashFailed",
                     QStringLiteral("The project could not be deleted because the system reported an error: "))
                    + FileCommands::GetFileSystemErrorMsg(error),
                this);
        break;
    }
    if (self && row < LSTProjects->ListCount())
        LSTProjects->RemoveSingleRow(row);
}
