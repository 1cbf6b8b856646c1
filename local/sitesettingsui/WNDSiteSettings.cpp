/*
 * Runs the floating settings window of one project: it shows values read from the project and from
 * its site folder, and writes them back on request. load fills the controls and then snapshots
 * them in m_shown; hasUnUpdatedValues compares the controls with that snapshot, and closing,
 * quitting or switching project asks first when they differ. Update goes through
 * SiteSettingsStore, after which each file's baseline moves forward if that file was written.
 * Apply to Entire Site is a separate background run, which holds its own reference to the project
 * in m_applyingFor from start to finish. Message boxes run a nested event loop, so code after one
 * rechecks that the window still exists.
 */
#include "WNDSiteSettings.h"

#include <db/DBAnalyze.h>
#include <foundation/FileCommands.h>
#include <foundation/FileTypes1.h>
#include <foundation/Preferences.h>
#include <foundation/Resources.h>
#include <local/icons/Favicon.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/ui/Screens.h>
#include <ui/SystemInfo.h>
#include <ui/mGraphics.h>

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

// closeEvent stores the active tab under this key and OpenEvent reads it back, so both must use
// the same text.
const QString kTabIndexKey = QStringLiteral("WNDSiteSettings_TabIndex");

// The page panel stands at (-1, 22); its pages' controls are placed in window coordinates.
QRect onPage(int left, int top, int width, int height)
{
    // Undoes the panel's offset, so positions can be written as seen in the window. For example,
    // (20, 33) becomes (21, 11) on the page, and the panel at (-1, 22) brings it back to (20, 33).
    // If the panel is moved, these two numbers have to move with it.
    return QRect(left + 1, top - 22, width, height);
}

// Makes a strip one pixel wide whose grey runs linearly from grey1 in the top row to grey2 in the
// bottom one. With 249, 217 and a height of 23, row 0 is 249, row 11 is 249 - 32 * 11 / 22 = 233,
// and row 22 is 217. The max keeps a height of 1 from dividing by zero.
platform::Picture verticalGradient(int grey1, int grey2, int height)
{
    platform::Picture picture(1, height);
    for (int y = 0; y < height; ++y) {
        const int grey = grey1 + (grey2 - grey1) * y / std::max(1, height - 1);
        picture.image().setPixel(0, y, qRgb(grey, grey, grey));
    }
    return picture;
}

void smallFont(QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(11);
    widget->setFont(font);
}

// The line is kept in no member: its parent widget owns it and deletes it, as Qt does for every
// child widget.
void separator(QWidget *parent, const QRect &place)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(place);
}

platform::Label *label(QWidget *parent, const QRect &place, const QString &text, bool small = true)
{
    auto *result = new platform::Label(parent);
    result->setGeometry(place);
    result->setText(text);
    if (small)
        smallFont(result);
    return result;
}

TigerButton *drawnButton(QWidget *parent, const QRect &place, const QString &caption)
{
    auto *button = new TigerButton(parent);
    button->setGeometry(place);
    button->AlignCaption = 2;
    button->text = caption;
    return button;
}

// Gives both lists the same look and behaviour. Column types, widths and options differ between
// the two, so buildControls sets those after this call.
void setUpList(SiteSettingsList &list, const QStringList &headings)
{
    list.setColumnCount(static_cast<int>(headings.size()));
    list.setHasHeading(true);
    for (int c = 0; c < headings.size(); ++c)
        list.setHeading(c, headings[c]);
    list.setDefaultRowHeight(24);
    list.UseAlternateRows = true;
    list.EvenColor = QColor(0xED, 0xF3, 0xFE);
    list.OddColor = QColor(0xFF, 0xFF, 0xFF);
    list.SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
    list.SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);
    list.SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
    list.drawRowBorders = true;
    list.ShowHelpTag = true;
    list.setColumnsResizable(false);
    list.setScrollBarHorizontal(false);
    list.EnableTypeSelection = false;
}

} // namespace

// A QPointer turns null by itself when the window is deleted, so after a close Instance makes a
// new window instead of returning a dangling pointer.
QPointer<WNDSiteSettings> WNDSiteSettings::s_instance;

// Notes the pressed column before the base class handles the press. The double-click handlers get
// only a row, and ask pressedColumn() whether the click was in the column they edit.
bool SiteSettingsList::MouseDown(int x, int y)
{
    m_pressedColumn = ColumnFromXY(x, y);
    return MegaListbox::MouseDown(x, y);
}

WNDSiteSettings *WNDSiteSettings::Instance()
{
    if (!s_instance) {
        // A top-level window that deletes itself when it closes (Qt::WA_DeleteOnClose).
        s_instance = new WNDSiteSettings();
    }
    return s_instance;
}

bool WNDSiteSettings::hasInstance()
{
    return !s_instance.isNull();
}

// Builds the controls first, because the callbacks given to the applier afterwards use the
// progress bar, the status label and the apply button.
WNDSiteSettings::WNDSiteSettings(QWidget *parent) : WindowMenuWindow(Floating, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Tool);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setTitle(QStringLiteral("Site Settings"));
    setFixedSize(292, 402);
    RememberFrame(QStringLiteral("WNDSiteSettings")); // its place; the size is fixed
    buildControls();
    // A maximum of -1 means the pages are not counted yet. It is clamped to 0, and since the bar's
    // minimum is 0 too, Qt shows the busy animation for the range 0 to 0. The value is clamped to
    // the same range, so it cannot exceed a maximum that is still 0.
    m_applier.onProgress = [this](int maximum, int value) {
        PBApplyProg->setVisible(true);
        // The bar runs busy until the count is known.
        PBApplyProg->setMaximum(std::max(0, maximum));
        PBApplyProg->setValue(std::clamp(value, 0, std::max(0, maximum)));
    };
    // Closes a run in a fixed order: hide the bar, commit the project, show the status, release
    // the project, and tell the user last. The box comes at the end because it waits for an
    // answer, and by then the button works again and m_applyingFor is empty.
    m_applier.onFinished = [this](const QString &finished) {
        PBApplyProg->setValue(PBApplyProg->maximum());
        PBApplyProg->repaint();
        PBApplyProg->setVisible(false);
        // The pages' records reach the file before the status says anything: a failed commit is told.
        QString status = finished;
        // Starts from the pages whose recording failed one by one; a failed commit below sets it
        // as well, since then none of the run's records can be counted on.
        bool unrecorded = !m_applier.iterator().NotRecorded().isEmpty();
        if (m_applyingFor) {
            // The project's own boxes are held back during the commit and the earlier setting is
            // put back afterwards, so a failure is told once, in the status and the box below.
            const bool inhibited = m_applyingFor->inHibitMsgBox();
            m_applyingFor->setInHibitMsgBox(true);
            // A failed commit is reported here when at least one page was written; with none
            // written there are no page records to lose.
            if (!m_applyingFor->CommitDB() && m_applier.iterator().PagesWritten() > 0) {
                const QString cause = m_applyingFor->LastFailureMessage();
                status += QStringLiteral("; the %1 pages written could not be recorded in the project: %2")
                              .arg(m_applier.iterator().PagesWritten())
                              .arg(cause);
                unrecorded = true;
            }
            m_applyingFor->setInHibitMsgBox(inhibited);
        }
        // The label has the bar's small room: the pages that were not read or written are counted there and
        // named in a message.
        const qsizetype failed = m_applier.iterator().NotRead().size() + m_applier.iterator().NotWritten().size();
        // Pages not updated take precedence over pages not recorded, and the full status appears
        // when there is neither. One unread page and two unwritten ones give "3 pages not
        // updated"; the tooltip keeps the complete text in each case.
        lblAppleStatus->setText(failed > 0 ? QStringLiteral("Settings applied\n%1 %2 not updated")
                                                 .arg(failed)
                                                 .arg(failed == 1 ? QStringLiteral("page") : QStringLiteral("pages"))
                                : unrecorded ? QStringLiteral("Pages written\nnot all recorded")
                                             : status);
        lblAppleStatus->setToolTip(status);
        // The bar is a child of a tab page and the label a child of the window, so the bar's
        // corner is mapped to window coordinates before the label is put in its place.
        lblAppleStatus->move(PBApplyProg->mapTo(this, QPoint(0, 0)) - QPoint(0, 1));
        lblAppleStatus->setVisible(true);
        lblAppleStatus->raise();
        PBApplytoSite->setEnabled(true);
        m_applyingFor.reset();
        // At a quit that asks nobody, no one is there to answer a box.
        if ((failed > 0 || unrecorded) && !quittingWithoutAsking())
            platform::Dialogs::messageBox(failed > 0 ? QStringLiteral("Some pages were not updated.")
                                                     : QStringLiteral("The pages were written, but the project could not record them all."),
                                          status, platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
    };
    // This callback runs on the walk's thread, so recordPage must stay clear of the widgets. It
    // works on the project held in m_applyingFor and hands any cause back as text.
    m_applier.iterator().onPageWritten = [this](const platform::FolderItem &page, const QByteArray &content,
                                                const mAnalyze::PageRewrite &rewrite) { return recordPage(page, content, rewrite); };
}

WNDSiteSettings::~WNDSiteSettings()
{
    // The walk uses the project: stop it before the members go.
    m_applier.timer().setMode(platform::Timer::ModeOff);
    if (m_applier.isRunning()) {
        // The timer is already off, so no tick can report an end to a window that is being
        // destroyed. StopThread asks the walk to end and Wait blocks until it has, because its
        // callback captures this window.
        m_applier.iterator().StopThread();
        m_applier.iterator().Wait();
    }
}

// Creates the controls at fixed places and connects their actions; no project is needed yet, since
// load fills in the values later. The pages are built in the order Domain, Robots, Sitemap, Code,
// and that order has to match the tab table in Tabs1_Open.
void WNDSiteSettings::buildControls()
{
    PagePanel1 = new QStackedWidget(this);
    // The panel covers y 22 to 367, under the tab strip and above the Update button at 370, which
    // therefore stays in view on every tab. onPage relies on this origin.
    PagePanel1->setGeometry(-1, 22, 293, 345);
    QWidget *pages[4];
    for (QWidget *&page : pages) {
        page = new QWidget(PagePanel1);
        PagePanel1->addWidget(page);
    }

    // Domain.
    QWidget *domain = pages[0];
    label(domain, onPage(20, 33 + 2, 56, 20), QStringLiteral("Domain:"));
    txtDomain = new platform::TextField(domain);
    txtDomain->setGeometry(onPage(73, 33, 200, 22));
    smallFont(txtDomain);
    separator(domain, onPage(20, 67, 253, 8));
    label(domain, onPage(20, 80, 115, 20), QStringLiteral("Preferred domain:"));
    const auto radio = [domain](const QRect &place, const QString &text) {
        auto *button = new QRadioButton(text, domain);
        button->setGeometry(place);
        smallFont(button);
        return button;
    };
    rdoDomainNone = radio(onPage(21, 105, 252, 20), QStringLiteral("Don't set a preferred domain"));
    rdoDomainWWW = radio(onPage(20, 137, 252, 20), QStringLiteral("Use the www version of your website"));
    rdoDomainNonWWW = radio(onPage(21, 169, 252, 20), QStringLiteral("Do not use www version of your website"));
    rdoDomainNone->setChecked(true);
    separator(domain, onPage(20, 201, 253, 8));
    chkUseNotFoundURL = new platform::CheckBox(QString(), domain);
    chkUseNotFoundURL->setGeometry(onPage(20, 216, 21, 20));
    Label3 = label(domain, onPage(42, 217, 230, 20), QStringLiteral("Forward 404 not found pages to:"));
    popWebpages = new popWebsiteFiles(domain);
    popWebpages->setGeometry(onPage(20, 242, 252, 20));
    smallFont(popWebpages);
    popWebpages->setEnabled(false);
    separator(domain, onPage(20, 274, 253, 8));
    // Small preview of the favicon, 16 by 16; CVFavIcon_Paint scales and centres the picture in
    // it.
    CVFavIcon = new platform::Canvas(domain);
    CVFavIcon->setGeometry(onPage(20, 294, 16, 16));
    CVFavIcon->onPaint = [this](platform::Graphics &g) { CVFavIcon_Paint(g); };
    PBSelectFavicon = drawnButton(domain, onPage(48, 294, 224, 22), QStringLiteral("Select Image for Favicon..."));
    PBSelectFavicon->onAction = [this] { PBSelectFavicon_Action(); };
    // This box is kept hidden and serves as storage: load puts the file's value in it and
    // CurrentValues reads it back, so the option travels through the window unchanged.
    chkHideDirectoryListings = new platform::CheckBox(QStringLiteral("Prevent directory listings"), domain);
    chkHideDirectoryListings->setGeometry(onPage(20, 328, 252, 20));
    chkHideDirectoryListings->setVisible(false);
    // The label is the box's caption; the box enables the page popup.
    Label3->onMouseDown = [this](int, int) {
        chkUseNotFoundURL->setValue(!chkUseNotFoundURL->Value());
        return true;
    };
    // The popup follows the box, so a page can be chosen only while forwarding is on. The chosen
    // row stays when the box is unticked, and hasUnUpdatedValues then ignores it.
    chkUseNotFoundURL->onAction = [this] { popWebpages->setEnabled(chkUseNotFoundURL->Value()); };

    // Robots.
    QWidget *robots = pages[1];
    label(robots, onPage(20, 33, 269, 20), QStringLiteral("Do not index these pages:"));
    LSTBlockedPages = new SiteSettingsList(robots);
    LSTBlockedPages->setGeometry(onPage(20, 65, 253, 213));
    setUpList(*LSTBlockedPages, {QStringLiteral("Path"), QStringLiteral("Bot")});
    // The two widths add up to the list's 253 pixels; with the horizontal scroll bar off, a wider
    // sum would put part of the second column out of reach.
    LSTBlockedPages->setColumnWidths(QStringLiteral("130,123"));
    LSTBlockedPages->setColumnType(0, platform::Listbox::TypeEditable);
    LSTBlockedPages->setColumnElide(0, Qt::ElideMiddle);
    LSTBlockedPages->setColumnType(1, platform::Listbox::TypeEditable);
    LSTBlockedPages->setColumnOptions(
        1, std::make_shared<MegaListOptions>(std::make_shared<QStringList>(SiteSettingsStore::AgentOptions())));
    // A double click opens the editor in the path column alone. The row check covers a double
    // click that hits no row, and pressedColumn() comes from the MouseDown that preceded it.
    LSTBlockedPages->onDoubleClickRow = [this](int row) {
        if (row >= 0 && LSTBlockedPages->pressedColumn() == 0)
            LSTBlockedPages->doEditCell(row, 0);
    };
    AddRemoveButtons1 = new AddRemoveButtons(robots);
    AddRemoveButtons1->setGeometry(onPage(219, 289, 54, 24));
    AddRemoveButtons1->onAdd = [this] { AddRemoveButtons1_Add(); };
    AddRemoveButtons1->onRemove = [this] { AddRemoveButtons1_Remove(); };

    // Sitemap.
    QWidget *sitemap = pages[2];
    label(sitemap, onPage(20, 33, 253, 20), QStringLiteral("XML sitemaps:"));
    LSTSitemaps = new SiteSettingsList(sitemap);
    LSTSitemaps->setGeometry(onPage(20, 65, 253, 213));
    setUpList(*LSTSitemaps, {QStringLiteral("Sitemap Location")});
    LSTSitemaps->setColumnType(0, platform::Listbox::TypeEditable);
    LSTSitemaps->setColumnElide(0, Qt::ElideMiddle); // addresses differ at their ends
    LSTSitemaps->onDoubleClickRow = [this](int row) {
        if (row >= 0 && LSTSitemaps->pressedColumn() == 0)
            LSTSitemaps->doEditCell(row, 0);
    };
    AddRemoveButtons2 = new AddRemoveButtons(sitemap);
    AddRemoveButtons2->setGeometry(onPage(219, 289, 54, 24));
    AddRemoveButtons2->onAdd = [this] { AddRemoveButtons2_Add(); };
    AddRemoveButtons2->onRemove = [this] { AddRemoveButtons2_Remove(); };

    // Header & Footer Code.
    QWidget *code = pages[3];
    auto *intro = label(code, onPage(24, 28, 248, 33),
                        QStringLiteral("Add code to the header and footer sections of your entire website below."));
    intro->setWordWrap(true);
    label(code, onPage(24, 60, 268, 20), QStringLiteral("Header Code/Google Analytics:"), false);
    txtHeaderCode = new platform::TextArea(code);
    txtHeaderCode->setGeometry(onPage(20, 84, 253, 90));
    label(code, onPage(20, 186, 100, 20), QStringLiteral("Footer Code:"), false);
    txtFooterCode = new platform::TextArea(code);
    txtFooterCode->setGeometry(onPage(20, 211, 253, 90));
    for (platform::TextArea *area : {txtHeaderCode, txtFooterCode}) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QFont font = area->font();
        font.setPixelSize(13); // the regular system font
        area->setFont(font);
        // Tab moves on to the next control instead of putting a tab character into the code.
        area->setTabChangesFocus(true);
    }
    // Hidden until the first progress report of a run. The minimum of 0 set here is what lets a
    // maximum of 0 show as busy later.
    PBApplyProg = new QProgressBar(code);
    PBApplyProg->setGeometry(onPage(20, 313, 104, 20));
    PBApplyProg->setTextVisible(false);
    PBApplyProg->setRange(0, 100);
    PBApplyProg->setValue(0);
    PBApplyProg->setVisible(false);
    PBApplytoSite = drawnButton(code, onPage(136, 312, 136, 22), QStringLiteral("Apply to Entire Site"));
    PBApplytoSite->onAction = [this] { PBApplytoSite_Action(); };
    PBApplytoSite->setToolTip(QStringLiteral("Writes the header and footer code into every page of the site folder now."));
    separator(code, onPage(20, 345, 252, 3));
    // The status belongs to no page: it stays in view on every tab once a walk has ended.
    lblAppleStatus = label(this, QRect(24, 336, 112, 27), QStringLiteral("<>"));
    lblAppleStatus->setWordWrap(true);
    lblAppleStatus->setVisible(false);

    Tabs1 = new Tabs(this);
    Tabs1->setGeometry(0, 0, 336, 23);
    Tabs1->showHelpTags = true;
    Tabs1->onOpen = [this] { Tabs1_Open(); };
    Tabs1->onTabAction = [this](TabData &tab) { Tabs1_TabAction(tab); };

    PBUpdate = drawnButton(this, QRect(173, 370, 100, 22), QStringLiteral("Update"));
    PBUpdate->onAction = [this] { UpdateOwner(); };
    PBUpdate->setToolTip(QStringLiteral("Saves these settings and writes those of robots.txt, .htaccess and favicon.ico that changed into the site folder."));
}

// Draws the tab backgrounds for the four picture slots and appends the four tabs. Each tab carries
// its label and its page index as options, which Tabs1_TabAction reads when the tab is chosen.
void WNDSiteSettings::Tabs1_Open()
{
    Tabs1->TabWidth = 26;
    Tabs1->DontShowArrow = true;
    const platform::Picture normal = verticalGradient(249, 217, 23);
    Tabs1->TabBack = verticalGradient(249, 217, 23);
    platform::Picture edge(1, 23);
    edge.image().fill(qRgb(166, 166, 166));
    const platform::Picture selected = verticalGradient(236, 200, 23);
    platform::Picture over = normal;
    // A deep copy of the pixels, so that darkening the picture for the pressed look cannot reach
    // the normal one, which is used for its own slot below.
    over.image() = normal.image().copy();
    mGraphics::MakeMouseDownPic(over);
    Tabs1->MakeTabPictures(0, selected, selected, edge);
    Tabs1->MakeTabPictures(1, normal, normal, edge);
    Tabs1->MakeTabPictures(2, over, over, edge);
    Tabs1->MakeTabPictures(3, over, over, edge);
    // Picks the 32 pixel icons on a scaled screen and the 16 pixel ones otherwise; the number
    // becomes part of the resource name, as in tab-robots-32.png.
    const int size = GeneralAppMethods::ScalingFactor() > 1 ? 32 : 16;
    const struct
    {
        const char *label;
        const char *icon;
    } tabs[] = {{"Domain", "domain"}, {"Robots", "robots"}, {"Sitemap", "sitemap"}, {"Header & Footer Code", "code"}};
    // Counts up with the table, so the first row opens page 0 and the last one page 3. Reordering
    // the table without reordering the pages in buildControls would open the wrong page.
    int index = 0;
    for (const auto &t : tabs) {
        auto tab = std::make_shared<TabData>();
        tab->LabelAlign = 1;
        tab->AddCustomPicture(platform::Picture(Resources::GetPNGPicture(QStringLiteral("tab-%1-%2.png").arg(QLatin1String(t.icon)).arg(size))));
        tab->AddTabOption(QStringLiteral("label"), QString::fromLatin1(t.label));
        tab->AddTabOption(QStringLiteral("Index"), index++);
        Tabs1->AppendTab(tab);
    }
}

void WNDSiteSettings::Tabs1_TabAction(TabData &tab)
{
    PagePanel1->setCurrentIndex(tab.GetTabOption(QStringLiteral("Index")).toInt());
    m_tabLabel = tab.GetTabOption(QStringLiteral("label")).toString();
    showTitle();
}

// Gives the name used in the title and in the questions: the site folder's name, or else the
// project file's name without its last suffix, so a file called shop.v2.db gives "shop.v2". It is
// empty without a project, which showTitle takes as a sign to show the tab's label alone.
QString WNDSiteSettings::projectName() const
{
    if (!cDB)
        return {};
    // As the project's window is named: after its site folder.
    if (!SiteFolder.isNull() && !SiteFolder.Name().isEmpty())
        return SiteFolder.Name();
    return QFileInfo(cDB->DataBaseFile().NativePath()).completeBaseName();
}

void WNDSiteSettings::showTitle()
{
    // The project is named: the window follows the project in front, and Update writes into this one. Where
    // the tab's label and the name do not both fit the title bar, the name alone: the tab shows its own label.
    const QString name = projectName();
    const QString full = m_tabLabel + QStringLiteral(" \u2013 ") + name;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    // The width is measured in the bold title font, since measuring in the window's normal font
    // would let a title through that is then cut off. Without a project the label stands alone;
    // with one, the name wins when both do not fit.
    setTitle(name.isEmpty() ? m_tabLabel : QFontMetrics(font).horizontalAdvance(full) <= titleRoom() ? full : name);
}

int WNDSiteSettings::titleRoom() const
{
    return width() - kTitleButtonsRoom;
}

void WNDSiteSettings::OpenEvent()
{
    // The place is back already (RememberFrame).
    int index = Preferences::IntegerValue(kTabIndexKey, 0);
    // The stored index may not match a tab, so anything outside the range opens the first one:
    // with four tabs, both -1 and 4 become 0.
    if (index < 0 || index >= Tabs1->TabCount())
        index = 0;
    if (Tabs1->TabCount() > 0)
        Tabs1->SelectTab(Tabs1->GetTab(index), true, true);
}

// Answers true when the window has to stay because a run is going on, and has then told the user
// so. The flag changes just the wording of the message.
bool WNDSiteSettings::refusesToClose(bool quitting)
{
    if (!m_applier.isRunning())
        return false;
    platform::Dialogs::messageBox(QStringLiteral("Your website is being updated."),
                                  QStringLiteral("The header and footer code for your website is being updated. Please wait until "
                                                 "this is complete in order to %1.")
                                      .arg(quitting ? QStringLiteral("quit") : QStringLiteral("close this window")),
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
    return true;
}

// True stops the quit. The running walk is checked first, so the user is not asked about unsaved
// values while the quit is refused anyway. When nobody may be asked it never objects, and
// closeEvent does the saving.
bool WNDSiteSettings::CancelQuit()
{
    if (quittingWithoutAsking())
        return false;
    return refusesToClose(true) || (hasUnUpdatedValues() && askToUpdate());
}

// Handles three situations: a quit that may not ask ends the run and keeps the values, a running
// walk refuses the close, and an ordinary close with changes asks. The tab index is stored once
// the close goes ahead, not when it is refused.
void WNDSiteSettings::closeEvent(QCloseEvent *event)
{
    if (quittingWithoutAsking()) {
        // Nobody can answer: the walk ends and what was typed stays in the project, as "Don't Update" keeps it.
        endApplyForQuit();
        keepInProject();
    } else if (refusesToClose(quitAgreed())) {
        event->ignore();
        return;
    } else if (!quitAgreed() && hasUnUpdatedValues()) {
        // A quit agreed to asked already. A quit without asking that comes during the question cancels it
        // and closes the window again afterwards.
        const QPointer<WNDSiteSettings> self(this);
        // The question runs an event loop in which the window may be deleted. The guard is tested
        // before any member is used again, and a window that is gone ends here as a refused close
        // does.
        if (askToUpdate() || !self) {
            event->ignore();
            return;
        }
    }
    Preferences::setIntegerValue(kTabIndexKey, Tabs1->ActiveTabIndex());
    WindowMenuWindow::closeEvent(event);
}

// Compares the controls with the values last loaded or stored. The comparison of rows minds their
// order, unlike the one Update makes for robots.txt. Without a project or a snapshot there is
// nothing to lose, so the answer is false.
bool WNDSiteSettings::hasUnUpdatedValues() const
{
    if (!cDB || !m_shown)
        return false;
    if (m_faviconPicked)
        return true; // in the project already, but not yet in favicon.ico
    const SiteSettingsStore::Values now = CurrentValues();
    const SiteSettingsStore::Values &shown = *m_shown;
    return now.headerCode != shown.headerCode || now.footerCode != shown.footerCode || now.domain != shown.domain
        || now.preferredDomain != shown.preferredDomain || now.forward404 != shown.forward404
        || (now.forward404 && now.page404 != shown.page404) || now.blockedPages != shown.blockedPages
        || now.sitemaps != shown.sitemaps;
}

// Answers true when the caller must stop: the user cancelled, the window closed during the
// question, or the chosen action failed. False means the values were updated or kept and the
// caller may go on. Note that this is the reverse of what update and keepInProject return.
bool WNDSiteSettings::askToUpdate(bool reactivate)
{
    // A cell still being edited counts, as if Return had been pressed.
    for (SiteSettingsList *list : {LSTBlockedPages, LSTSitemaps})
        if (platform::TextField *editor = list->ActiveCell())
            emit editor->editingFinished();
    platform::Dialogs::Request request;
    request.message = QStringLiteral("Would you like to update your site settings?");
    request.explanation = QStringLiteral(
        "You have changed site settings of %1 that have not been updated. If you don't update them, no file of your "
        "website is changed: the domain and the header and footer code are still stored in Orvanta, and the other "
        "changes are dropped.")
                              .arg(projectName());
    request.icon = platform::Dialogs::Icon::Caution;
    request.actionCaption = QStringLiteral("&Update");
    request.alternateCaption = QStringLiteral("&Don't Update");
    request.cancelCaption = QStringLiteral("&Cancel");
    request.parent = this;
    const QPointer<WNDSiteSettings> self(this);
    const platform::Dialogs::Button answer = platform::Dialogs::ask(request).button;
    // Tested before any member is touched. True is returned here as well, so callers check their
    // own guard before they use the window again.
    if (!self || isClosed())
        return true;
    switch (answer) {
    case platform::Dialogs::Button::Action:
        return !update();
    case platform::Dialogs::Button::Alternate:
        return !keepInProject();
    default:
        // The window stays, and is the one the next key (Ctrl+W) goes to, not the one the desktop put in front
        // when the box closed.
        if (reactivate) {
            // Follow passes false for reactivate, so a project window that has just come to the
            // front is not pushed behind this one after Cancel.
            raise();
            activateWindow();
        }
        return true;
    }
}

// Stores the head code, the footer code and the domain in the project without writing a site file,
// then commits. True also when nothing had changed. On failure m_shown stays as it was, so the
// same values still count as unsaved and can be tried again.
bool WNDSiteSettings::keepInProject()
{
    if (!hasUnUpdatedValues())
        return true;
    const SiteSettingsStore::Values now = CurrentValues();
    // At a quit that asks nobody a failure of the project's file is told by no box.
    const bool inhibited = cDB->inHibitMsgBox();
    if (quittingWithoutAsking())
        cDB->setInHibitMsgBox(true);
    const bool kept = SiteSettingsStore::KeepInProject(*cDB, now, *m_shown) && cDB->CommitDB();
    // The cause is read before anything else uses the project, while it still belongs to the store
    // or the commit above.
    const QString cause = cDB->LastFailureMessage();
    cDB->setInHibitMsgBox(inhibited);
    if (!kept) {
        if (!quittingWithoutAsking())
            platform::Dialogs::messageBox(QStringLiteral("Your site settings could not be kept in the project."), cause,
                                          platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return false;
    }
    // The snapshot moves forward for the three kept values and no others. Changed robots rows,
    // sitemaps or a 404 page still differ from it, because they were not stored anywhere.
    m_shown->headerCode = now.headerCode;
    m_shown->footerCode = now.footerCode;
    m_shown->domain = now.domain;
    return true;
}

// Ends a run when there is no one to ask. The timer goes off first so that no tick reports the end
// on its own; the walk is then stopped and waited for, and a single Tick by hand leads to
// onFinished, which commits and shows no box during such a quit.
void WNDSiteSettings::endApplyForQuit()
{
    if (!m_applier.isRunning())
        return;
    m_applier.timer().setMode(platform::Timer::ModeOff); // the one end is the Tick below
    m_applier.iterator().StopThread();
    m_applier.iterator().Wait();
    // The end of the run: the pages written so far are recorded and committed.
    m_applier.Tick();
}

void WNDSiteSettings::resetControls()
{
    LSTBlockedPages->DeleteAllRows();
    LSTSitemaps->DeleteAllRows();
    rdoDomainNone->setChecked(true);
    popWebpages->DeleteAllRows();
    txtDomain->setText(QString());
    chkUseNotFoundURL->setValue(false);
    chkHideDirectoryListings->setValue(false);
}

// Shows the settings of a project and returns true when the window now shows that project. It
// returns false when another project's run is in progress, or when the user chose to stay with the
// unsaved values of the project shown.
bool WNDSiteSettings::ShowMe(std::shared_ptr<DBAnalyze> db, const platform::FolderItem &folder)
{
    if (m_applier.isRunning() && db != m_applyingFor) {
        platform::Dialogs::messageBox(QStringLiteral("Your website is being updated."),
                                      QStringLiteral("The header and footer code of the open project is being put into its pages. "
                                                     "Please wait until this is complete before showing the settings of another project."),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        Show();
        return false;
    }
    // Opening the settings again for the same project brings the window forward without loading,
    // because a load would overwrite what the user has typed.
    if (db == cDB && db && hasUnUpdatedValues()) {
        Show();
        return true;
    }
    if (hasUnUpdatedValues()) {
        const QPointer<WNDSiteSettings> self(this);
        // True means the switch is off. The window is brought forward again if it still exists,
        // with the old project and its values in place.
        if (askToUpdate()) {
            if (self && !isClosed())
                Show();
            return false;
        }
        // Even when the question allows the switch, the boxes that update or keepInProject may
        // show can outlive the window, so it is checked once more before load.
        if (!self)
            return false;
    }
    const QStringList notRead = load(std::move(db), folder);
    Show();
    // Told once the opening click is done: the box's loop must not run under the window that asked for
    // the settings, which the user may close meanwhile.
    tellNotRead(notRead);
    tellUnfinishedRun();
    return true;
}

// Reminds the user of a run that was cut short, using the mark Start leaves in the project until a
// walk reaches its end. The label appears at once, while the question is queued so that the
// caller's click finishes first.
void WNDSiteSettings::tellUnfinishedRun()
{
    if (!cDB || !cDB->SiteCodeRunUnfinished() || m_applier.isRunning())
        return;
    const QString explanation = QStringLiteral(
        "The last \u201CApply to Entire Site\u201D of %1 was ended before it had put the header and footer code into "
        "every page, so some pages may lack it. Finish puts the code into the pages that lack it; the pages that hold "
        "it already are left as they are.").arg(projectName());
    lblAppleStatus->setText(QStringLiteral("Not applied to\nevery page"));
    lblAppleStatus->setToolTip(explanation);
    lblAppleStatus->move(PBApplyProg->mapTo(this, QPoint(0, 0)) - QPoint(0, 1)); // where a run's end status stands
    lblAppleStatus->setVisible(true);
    lblAppleStatus->raise();
    const DBAnalyze *const project = cDB.get(); // never dereferenced: the project shown when the box is due
    QMetaObject::invokeMethod(this, [this, project, explanation] {
        // Time has passed since the call was queued, so every condition is tested again: the
        // window may be hidden or closed, show another project, or have started a run that makes
        // the question pointless.
        if (!isVisible() || isClosed() || cDB.get() != project || !cDB->SiteCodeRunUnfinished() || m_applier.isRunning())
            return;
        platform::Dialogs::Request request;
        request.message = QStringLiteral("Apply to Entire Site did not finish.");
        request.explanation = explanation;
        request.icon = platform::Dialogs::Icon::Caution;
        request.actionCaption = QStringLiteral("&Finish");
        request.cancelCaption = QStringLiteral("&Later");
        request.parent = this;
        const QPointer<WNDSiteSettings> self(this);
        const platform::Dialogs::Button answer = platform::Dialogs::ask(request).button;
        // The same doubt applies after the box. Finish must not start a run on a project other
        // than the one the question named.
        if (!self || isClosed() || cDB.get() != project)
            return;
        if (answer == platform::Dialogs::Button::Action) {
            // Finishing is an ordinary run over the whole site with the codes now in the two
            // fields; pages that hold both codes already are counted as unchanged and not written.
            PBApplytoSite_Action();
        } else {
            // Later: the palette is where the next key goes (Ctrl+W), not the window the desktop put in front.
            raise();
            activateWindow();
        }
    }, Qt::QueuedConnection);
}

// Queues one box that lists the refused files. The entries come without a full stop, so the join
// adds ".\n" between them and the last one gets its stop from the closing text. The list is
// captured by value because the caller's copy is gone when the box appears.
void WNDSiteSettings::tellNotRead(const QStringList &notRead)
{
    if (!notRead.isEmpty())
        QMetaObject::invokeMethod(this, [this, notRead] {
            if (isVisible())
                platform::Dialogs::messageBox(QStringLiteral("Some of your site settings could not be read."),
                                              notRead.join(QStringLiteral(".\n")) + QStringLiteral(".\n\nUpdate leaves these files as they are."),
                                              platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        }, Qt::QueuedConnection);
}

// Switches the window to the project whose window came to the front. It does so quietly: nothing
// happens while the window is hidden, a quit is under way, a run is going on or another box waits.
void WNDSiteSettings::Follow(QObject *projectWindow, std::shared_ptr<DBAnalyze> db, const platform::FolderItem &folder)
{
    // Windows coming to the front as others close at a quit change nothing.
    if (!db || !isVisible() || isClosed() || quitAgreed() || quittingWithoutAsking())
        return;
    // Coming back to the shown project forgets the refusal, so the next switch to the other
    // project asks again.
    if (db == cDB) {
        m_followDeclined = nullptr;
        return;
    }
    // Not while the walk writes the shown project's pages, nor over a box that waits.
    if (m_applier.isRunning() || db.get() == m_followDeclined || QApplication::activeModalWidget() != nullptr)
        return;
    // Both the project's window and this one are guarded, since either can be destroyed while the
    // question is open.
    const QPointer<QObject> owner(projectWindow);
    const QPointer<WNDSiteSettings> self(this);
    if (hasUnUpdatedValues() && askToUpdate(false)) {
        // Remembers which project was declined; otherwise each activation of its window would
        // repeat the question. The pointer serves for comparison and is not followed.
        if (self)
            m_followDeclined = db.get();
        return;
    }
    // The project's window may have closed while the question waited: its database is gone with it.
    if (!self || isClosed() || !owner)
        return;
    m_followDeclined = nullptr;
    tellNotRead(load(std::move(db), folder));
    tellUnfinishedRun();
}

// Replaces the project shown and fills every control from it, returning what could not be read for
// tellNotRead. The order matters: the controls are reset before rows are added, the page list is
// filled before a page is selected, and the snapshot is taken last. Callers settle unsaved values
// beforehand, because they are overwritten here.
QStringList WNDSiteSettings::load(std::shared_ptr<DBAnalyze> db, const platform::FolderItem &folder)
{
    // A run's end status speaks of the project it ran for; another project's state is its own mark
    // (tellUnfinishedRun), or nothing.
    if (db != cDB)
        lblAppleStatus->setVisible(false);
    cDB = std::move(db);
    SiteFolder = folder;
    resetControls();
    // Without a project or a site folder the pages and the Update button are disabled, and the
    // branch at the end drops the baselines and the favicon of the project shown before.
    const bool usable = cDB && !SiteFolder.isNull();
    PBUpdate->setEnabled(usable);
    PagePanel1->setEnabled(usable);
    QStringList notRead; // robots.txt and .htaccess when there and refused unread
    if (usable) {
        popWebpages->listSiteFiles(cDB.get());
        const SiteSettingsStore::Values values = SiteSettingsStore::Load(*cDB, SiteFolder);
        // These two baselines record what the files held at load. CurrentValues hands them back to
        // Update, which writes the difference, so they must come from the same load as the rows on
        // screen.
        m_robotsAsLoaded = values.robotsAsLoaded;
        m_htaccessAsLoaded = values.htaccessAsLoaded;
        m_faviconPicked = false;
        Favicon = values.favicon.isNull() ? nullptr : std::make_shared<platform::Picture>(values.favicon);
        if (Favicon && values.favicon.hasAlphaChannel()) {
            QImage &mask = Favicon->Mask().image();
            for (int y = 0; y < values.favicon.height(); ++y)
                for (int x = 0; x < values.favicon.width(); ++x) {
                    // The mask holds transparency as grey, the reverse of alpha: an opaque pixel
                    // with alpha 255 gives 0 (black), a clear one with alpha 0 gives 255 (white),
                    // and alpha 64 gives 191.
                    const int grey = 255 - qAlpha(values.favicon.pixel(x, y));
                    mask.setPixel(x, y, qRgb(grey, grey, grey));
                }
        }
        CVFavIcon->update();
        txtHeaderCode->setText(values.headerCode);
        txtFooterCode->setText(values.footerCode);
        txtDomain->setText(values.domain);
        for (const SiteSettingsStore::BlockedPage &row : values.blockedPages)
            LSTBlockedPages->AddRow(row.path, row.agent);
        for (const QString &sitemap : values.sitemaps)
            LSTSitemaps->AddRow(sitemap);
        // 1 stands for the www version and 2 for the one without it; CurrentValues maps the
        // buttons back to the same numbers, so both places have to change together.
        switch (values.preferredDomain) {
        case 1:
            rdoDomainWWW->setChecked(true);
            break;
        case 2:
            rdoDomainNonWWW->setChecked(true);
            break;
        default:
            rdoDomainNone->setChecked(true);
            break;
        }
        chkHideDirectoryListings->setValue(values.hideDirectoryListings);
        notRead = values.notRead;
        if (!values.forward404) {
            popWebpages->setEnabled(false);
        } else {
            chkUseNotFoundURL->setValue(true);
            // A page the project does not list keeps a row of its own, so Update writes it again.
            if (!popWebpages->SelectPage(values.page404)) {
                popWebpages->AddRow(values.page404);
                popWebpages->setListIndex(popWebpages->ListCount() - 1);
            }
            popWebpages->setEnabled(true);
        }
    } else {
        m_robotsAsLoaded.reset();
        m_htaccessAsLoaded.reset();
        m_faviconPicked = false;
        Favicon.reset();
        CVFavIcon->update();
    }
    // The snapshot is read back from the controls, not copied from the loaded values. If a control
    // returns a text slightly differently from how it was set, that does not count as a change by
    // the user.
    m_shown = CurrentValues();
    showTitle();
    return notRead;
}

// Collects what the controls hold now, in the form SiteSettingsStore takes. The favicon is not
// part of it: update passes that separately and m_faviconPicked tracks it.
SiteSettingsStore::Values WNDSiteSettings::CurrentValues() const
{
    SiteSettingsStore::Values values;
    values.headerCode = txtHeaderCode->Text();
    values.footerCode = txtFooterCode->Text();
    values.domain = txtDomain->Text();
    values.preferredDomain = rdoDomainNone->isChecked() ? 0 : rdoDomainNonWWW->isChecked() ? 2 : rdoDomainWWW->isChecked() ? 1 : 0;
    values.hideDirectoryListings = chkHideDirectoryListings->Value();
    values.forward404 = chkUseNotFoundURL->Value();
    // Without a selected row the page is empty. If the box is ticked at the same time, Update
    // refuses with the message to choose a page and writes nothing.
    values.page404 = popWebpages->ListIndex() >= 0 ? popWebpages->Text() : QString();
    for (int r = 0; r < LSTBlockedPages->ListCount(); ++r)
        values.blockedPages.append({LSTBlockedPages->Cell(r, 0), LSTBlockedPages->Cell(r, 1)});
    for (int r = 0; r < LSTSitemaps->ListCount(); ++r)
        values.sitemaps << LSTSitemaps->Cell(r, 0);
    values.robotsAsLoaded = m_robotsAsLoaded;
    values.htaccessAsLoaded = m_htaccessAsLoaded;
    return values;
}

void WNDSiteSettings::UpdateOwner()
{
    update();
}

// Writes the settings out and returns whether the store accepted them. True does not mean that
// every file was written: a single failed file is told in the message and keeps its old baseline,
// so the next Update tries it again.
bool WNDSiteSettings::update()
{
    if (!cDB) {
        platform::Desktop::Beep();
        return false;
    }
    const SiteSettingsStore::Values values = CurrentValues();
    const SiteSettingsStore::Outcome outcome =
        SiteSettingsStore::Update(cDB.get(), SiteFolder, values, m_faviconPicked ? Favicon.get() : nullptr);
    if (outcome.written)
        cDB->CommitDB();
    // Compares by the same native path the store puts into failedFiles, which is built from the
    // same folder and name. A refused update counts as not written for all files.
    const auto wrote = [&](const char *name) {
        return outcome.written && !outcome.failedFiles.contains(SiteFolder.Child(QString::fromLatin1(name)).NativePath());
    };
    if (wrote(".htaccess"))
        m_htaccessAsLoaded = SiteSettingsStore::HtaccessSettingsOf(values);
    if (wrote("favicon.ico"))
        m_faviconPicked = false;
    // The file now holds the rows, unless it could not be written: then the next Update tries the same changes.
    // Where a row became other rows (an agent given a group of its own), the list shows what the file holds.
    const QString robots = SiteFolder.Child(QStringLiteral("robots.txt")).NativePath();
    if (outcome.written && !outcome.failedFiles.contains(robots)) {
        // Reads the file again because saved rows can differ from typed ones. A row
        // "pagename.html" is saved as "/pagename.html"; the two lists then differ, and the list on
        // screen is rebuilt to show the file's form.
        m_robotsAsLoaded = SiteSettingsStore::LoadRobots(SiteFolder);
        if (!SiteSettingsStore::SameRows(m_robotsAsLoaded->blockedPages, values.blockedPages)) {
            LSTBlockedPages->DeleteAllRows();
            for (const SiteSettingsStore::BlockedPage &row : m_robotsAsLoaded->blockedPages)
                LSTBlockedPages->AddRow(row.path, row.agent);
        } else {
            // The same rows, perhaps in another order: the baseline takes over the order on screen
            // and the list is left alone, selection included.
            m_robotsAsLoaded->blockedPages = values.blockedPages;
        }
        m_robotsAsLoaded->sitemaps = values.sitemaps;
    }
    // Updated: what was written, or told as not written, is no longer the user's to lose.
    if (outcome.written)
        m_shown = CurrentValues();
    if (!outcome.message.isEmpty()) {
        // The store's messages carry a headline, then a carriage return, then the explanation. The
        // first one splits them, so "Choose the page for 404 not found pages." becomes the box's
        // heading and the rest its text.
        const qsizetype split = outcome.message.indexOf(QLatin1Char('\r'));
        platform::Dialogs::messageBox(outcome.message.left(split), outcome.message.mid(split + 1), platform::Dialogs::Icon::Caution,
                                      QStringLiteral("OK"), {}, this);
    }
    return outcome.written;
}

void WNDSiteSettings::AddRemoveButtons1_Add()
{
    LSTBlockedPages->AddRow(SiteSettingsStore::NewBlockedPath(), SiteSettingsStore::NewBlockedAgent());
}

// The list index is -1 when no row is selected, and the button then does nothing. The row leaves
// the list here and its rule leaves robots.txt at the next Update.
void WNDSiteSettings::AddRemoveButtons1_Remove()
{
    if (LSTBlockedPages->ListIndex() >= 0)
        LSTBlockedPages->RemoveSingleRow(LSTBlockedPages->ListIndex());
}

void WNDSiteSettings::AddRemoveButtons2_Add()
{
    LSTSitemaps->AddRow(SiteSettingsStore::NewSitemapRow(txtDomain->Text()));
}

void WNDSiteSettings::AddRemoveButtons2_Remove()
{
    if (LSTSitemaps->ListIndex() >= 0)
        LSTSitemaps->RemoveSelectedRows();
}

// Stores the picked image in the project at once, but leaves favicon.ico to the next Update. That
// is why m_faviconPicked counts as an unsaved change even though the project has the picture
// already.
void WNDSiteSettings::PBSelectFavicon_Action()
{
    const platform::FolderItem file = platform::Dialogs::chooseOpenFile(
        FileTypes1::Image().filter(), QStringLiteral("Select Favicon"), {}, this,
        QStringLiteral("Select an image for your favicon..."));
    if (file.isNull() || isClosed())
        return; // cancelled, or the window was closed meanwhile (its project's window closed it)
    // Favicon before the double colon is the imported helper and not the member of the same name:
    // C++ skips data members when it looks up a name in that position. The plain uses below mean
    // the member.
    const Favicon::Picked picked = Favicon::ReadPickedFile(file.NativePath());
    // No picture and no error text ends the action quietly; with an error text the user is told.
    // The former favicon stays in both cases.
    if (!picked.picture) {
        if (!picked.error.isEmpty())
            platform::Dialogs::messageBox(picked.error, {}, platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return;
    }
    Favicon = picked.picture;
    m_faviconPicked = true;
    if (cDB) {
        // The picture is encoded as PNG in memory, since the project stores the favicon as bytes
        // and not as a file.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Favicon->composed().save(&buffer, "PNG");
        cDB->SaveFaviconData(png);
        cDB->CommitDB();
    }
    CVFavIcon->repaint();
}

void WNDSiteSettings::CVFavIcon_Paint(platform::Graphics &g)
{
    if (!Favicon)
        return;
    const std::shared_ptr<platform::Picture> shown = mGraphics::ScaleAspectRatio(Favicon, CVFavIcon->width(), CVFavIcon->height());
    if (!shown)
        return;
    // Centres the scaled picture, which keeps its proportions and so may leave room on two sides.
    // One of 16 by 8 in the 16 by 16 canvas is drawn at (0, 4).
    g.DrawPicture(*shown, (CVFavIcon->width() - shown->Width()) / 2, (CVFavIcon->height() - shown->Height()) / 2);
}

// Starts the run with the codes as typed. The button stays disabled until onFinished enables it
// again, or until the failure branch does when no walk began.
void WNDSiteSettings::PBApplytoSite_Action()
{
    if (!cDB || m_applier.isRunning())
        return;
    PBApplytoSite->setEnabled(false);
    // Set before Start, because the walk may write its first page right away and recordPage looks
    // here for the project. The shared pointer also keeps the project alive until the run ends,
    // even if the window's own reference changes.
    m_applyingFor = cDB;
    if (!m_applier.Start(*cDB, txtHeaderCode->Text(), txtFooterCode->Text())) {
        PBApplytoSite->setEnabled(true);
        m_applyingFor.reset();
        // The status keeps what it said of the project: nothing was written.
        if (const QString why = m_applier.StartFailure(); !why.isEmpty())
            platform::Dialogs::messageBox(
                QStringLiteral("Apply to Entire Site did not start."),
                QStringLiteral("The project %1 could not record that the header and footer code is being put into its pages "
                               "(%2), so no page was changed: a run ended before its end could not be told. Make room on "
                               "the disk that holds the project, or make its file writable, and try again.")
                    .arg(projectName(), why),
                platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return;
    }
    // Hidden only once the run has started, so a failed start leaves the earlier status readable.
    lblAppleStatus->setVisible(false);
    if (m_shown) {
        // The run stored both codes in the project.
        m_shown->headerCode = txtHeaderCode->Text();
        m_shown->footerCode = txtFooterCode->Text();
    }
}

// Records one written page in the project and returns an empty text on success, or else the cause,
// which the applier collects for the message at the end of the run.
QString WNDSiteSettings::recordPage(const platform::FolderItem &page, const QByteArray &content,
                                    const mAnalyze::PageRewrite &rewrite)
{
    if (!m_applyingFor)
        return {};
    // Clears an older failure first, so that the cause read below belongs to this page and not to
    // an earlier one.
    m_applyingFor->ClearLastFailure();
    // A page the project cannot record is named in the one box at the run's end, not in a box of its own.
    const bool inhibited = m_applyingFor->inHibitMsgBox();
    m_applyingFor->setInHibitMsgBox(true);
    const bool recorded = SiteSettingsStore::RecordWrittenPage(*m_applyingFor, page, content, &rewrite);
    m_applyingFor->setInHibitMsgBox(inhibited);
    if (recorded)
        return {};
    const QString cause = m_applyingFor->LastFailureMessage();
    // The store can also answer false without a database failure, for example when no stored
    // address matches the page. The cause is then empty, and this text explains it instead.
    return cause.isEmpty() ? QStringLiteral("the page is not in the project") : cause;
}
