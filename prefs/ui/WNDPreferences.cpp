/*
 * Runs the one preferences window: three panes behind a toolbar, filled from Preferences by
 * OpenEvent and written back by closeEvent. Folder choices go to Preferences as they are made,
 * while the options and profiles wait for the close. Each profile's settings live in the row tag
 * of LSTProfiles, and the controls beside the list are a working copy of the selected profile
 * only. LSTProfiles_LastSelectedRow packs that copy into the row being left, then
 * LSTProfiles_Change loads the newly selected one; the reverse order would store emptied lists.
 * Rules are edited in a WNDFilterRules sheet, and the window refuses to close until it is
 * answered.
 */
#include "WNDPreferences.h"

#include <prefs/SiteProfile.h>

#include <foundation/FileCommands.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/Resources.h>
#include <foundation/TransportableDictionary.h>
#include <foundation/myResources.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <ui/SystemInfo.h>

#include <QCloseEvent>
#include <QFrame>
#include <QHash>
#include <QPushButton>
#include <QStackedWidget>

// Lets these shared pointers travel in a QVariant, which is how the list rows and cells carry
// their settings and filters as tags.
Q_DECLARE_METATYPE(TransportableItemPtr)
Q_DECLARE_METATYPE(FileFilterPtr)

namespace {

constexpr int kWidth = 630;
// Only the height before a pane is chosen; ResizeWindow replaces it with one that fits the
// controls.
constexpr int kDesignHeight = 528;
constexpr int kSystemFont = 13;
constexpr int kSmallFont = 11;

void fontSize(QWidget *widget, int pixels, bool bold = false)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

platform::Label *label(QWidget *page, const QRect &place, const QString &text, int pixels, bool wrap = false, bool bold = false)
{
    auto *result = new platform::Label(page);
    result->setGeometry(place);
    result->setText(text);
    result->setWordWrap(wrap);
    // Wrapped text starts at the top of its box, so spare height falls below it; a single line is
    // centred to sit level with the control beside it.
    result->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    fontSize(result, pixels, bold);
    return result;
}

platform::CheckBox *checkBox(QWidget *page, const QRect &place, const QString &caption, int pixels, bool on)
{
    auto *box = new platform::CheckBox(caption, page);
    box->setGeometry(place);
    box->setValue(on);
    fontSize(box, pixels);
    return box;
}

void separator(QWidget *page, const QRect &place)
{
    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(place);
}

QPushButton *pushButton(QWidget *page, const QRect &place, const QString &caption)
{
    auto *button = new QPushButton(caption, page);
    button->setGeometry(place);
    button->setAutoDefault(false);
    fontSize(button, kSystemFont);
    return button;
}

// Gives the lists on the Downloading pane one look. The number of headings sets the number of
// columns. In a list with two, column 0 is a narrow blank margin and the text and its tag are in
// column 1, which is why the filter and variable code reads and writes column 1.
MegaListbox *list(QWidget *page, const QRect &place, const QStringList &headings)
{
    auto *box = new MegaListbox(page);
    box->setGeometry(place);
    box->setColumnCount(int(headings.size()));
    box->setHasHeading(true);
    for (int c = 0; c < headings.size(); ++c)
        box->setHeading(c, headings[c]);
    box->disableHeaders = true;
    box->setSelectionType(0);
    box->setDefaultRowHeight(22);
    box->UseAlternateRows = true;
    box->EvenColor = QColor(0xED, 0xF3, 0xFE);
    box->OddColor = QColor(0xFF, 0xFF, 0xFF);
    box->EnableTypeSelection = false;
    box->ShowHelpTag = true; // a text cut by its column shows whole under the pointer
    box->setColumnsResizable(false);
    box->setScrollBarHorizontal(false);
    fontSize(box, kSmallFont);
    if (headings.size() == 2)
        box->setColumnWidths(QStringLiteral("20"));
    return box;
}

// The pair takes its own 45 x 22 points when it opens: it keeps the design's right edge and top, and the
// design's bottom counts for fitting the window's height.
AddRemoveButtons *addRemove(QWidget *page, const QRect &place)
{
    auto *buttons = new AddRemoveButtons(page);
    buttons->setGeometry(place);
    // Added up by hand because QRect::bottom() and right() are one less than position plus size.
    // For QRect(125, 482, 56, 26) the values are 508 and 181.
    buttons->setProperty("designBottom", place.y() + place.height());
    buttons->setProperty("designRight", place.x() + place.width());
    return buttons;
}

void keepDesignRight(AddRemoveButtons *buttons)
{
    // Needs the final width, so it is called from onOpen and not while building. With a right edge
    // of 181 and a width of 45 the buttons move to x = 136, flush with the list above them.
    buttons->move(buttons->property("designRight").toInt() - buttons->width(), buttons->y());
}

// A row without a tag gives a null pointer, so callers must test the result.
TransportableItemPtr tagOf(const MegaListbox &list, int row)
{
    return list.RowTag(row).value<TransportableItemPtr>();
}

} // namespace

// ----- the toolbar -----

TBPreferences::TBPreferences(QWidget *parent) : platform::Toolbar(parent)
{
    // The order here is the pane number: Show(pane) picks the item by position, and useScaledIcons
    // pairs its file names with the items the same way. The name is what TBPreferences1_Action
    // compares, so a changed name must be changed there too.
    const struct
    {
        platform::ToolButton *TBPreferences::*member;
        const char *name;
        const char *caption;
        const char *icon;
    } items[] = {{&TBPreferences::TBGeneral, "TBGeneral", "General", "GeneralPreferences.png"},
                 {&TBPreferences::TBDownloading, "TBDownloading", "Downloading Websites", "import.tif"},
                 {&TBPreferences::TBFTP, "TBFTP", "FTP Downloads", "Globe-Settings.png"}};
    for (const auto &item : items) {
        auto button = std::make_unique<platform::ToolButton>();
        button->Name = QString::fromLatin1(item.name);
        button->Style = platform::ToolButton::StyleToggleButton;
        button->Enabled = true;
        button->Caption = QString::fromLatin1(item.caption);
        button->HelpTag = QString();
        button->Icon = picture(QString::fromLatin1(item.icon));
        // General starts pressed to match page 0, which buildControls makes current.
        button->Pushed = item.member == &TBPreferences::TBGeneral;
        // Append takes ownership of the button; the member only keeps a pointer to it.
        this->*item.member = &Append(std::move(button));
        // Items of a window's toolbar take no keyboard focus, so no focus frame shows on them.
        if (QWidget *shown = widgetForAction((this->*item.member)->action()))
            shown->setFocusPolicy(Qt::NoFocus);
    }
    QFont captions = font();
    captions.setPixelSize(12);
    setFont(captions);
}

QImage TBPreferences::picture(const QString &fileName)
{
    // Shared by every toolbar for the life of the process, so reopening the window reads no file
    // again. A picture that couldn't be loaded is kept as a null image and isn't tried again
    // either.
    static QHash<QString, QImage> kept;
    const auto found = kept.constFind(fileName);
    if (found != kept.constEnd())
        return *found;
    const QImage image(Resources::GetResourceFolder().Child(fileName).NativePath());
    kept.insert(fileName, image);
    return image;
}

void TBPreferences::useScaledIcons(float scalingFactor)
{
    if (scalingFactor <= 1)
        return;
    const char *names[] = {"general64.png", "globe downlaod64.png", "cloud download64.png"};
    for (int i = 0; i < 3; ++i) {
        if (platform::ToolButton *item = Item(i)) {
            QImage icon = picture(QString::fromLatin1(names[i]));
            // With a ratio of 2 an image 64 pixels wide is drawn 32 points wide, so it stays sharp
            // on a dense screen. The ratio is set on a copy, and the cached picture keeps its own.
            icon.setDevicePixelRatio(2);
            item->Icon = icon;
            item->refresh();
        }
    }
}

// ----- the window -----

QPointer<WNDPreferences> WNDPreferences::s_instance;

// s_instance is a QPointer, so it turns null by itself when the closed window is deleted, and the
// next call builds a new one. Callers shouldn't keep the returned pointer beyond that.
WNDPreferences *WNDPreferences::Instance()
{
    if (!s_instance) {
        s_instance = new WNDPreferences(); // deletes itself when it closes
        // The base class is named because Show(int) of this class hides the Show() without
        // arguments.
        s_instance->platform::Window::Show();
    }
    return s_instance;
}

// Asks without creating, unlike Instance().
bool WNDPreferences::hasInstance()
{
    return !s_instance.isNull();
}

WNDPreferences::WNDPreferences(QWidget *parent) : WindowMenuWindow(Document, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setTitle(QStringLiteral("Preferences"));
    setClosesOnEscape(true);
    // Must come before the sizes below, which need the toolbar and m_content to exist.
    buildControls();
    // close() goes through closeEvent, so the menu command stores the settings, or is refused by
    // an open rule sheet, just like the title bar button.
    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        close();
        return true;
    });
    // The design's size, on the main screen; Show then fits the height to the pane.
    const int toolbar = TBPreferences1->sizeHint().height();
    setFixedSize(kWidth, toolbar + kDesignHeight);
    m_content->setGeometry(0, toolbar, kWidth, kDesignHeight);
    TBPreferences1->setGeometry(0, 0, kWidth, toolbar);
}

WNDPreferences::~WNDPreferences() = default;

// Creates the controls with positions relative to their page and wires their events. Nothing is
// read from Preferences here: the values given are placeholders until OpenEvent. What depends on a
// selected profile starts disabled, and LSTProfiles_Change enables it.
void WNDPreferences::buildControls()
{
    TBPreferences1 = new TBPreferences(this);
    TBPreferences1->setObjectName(QStringLiteral("TBPreferences1"));
    TBPreferences1->onAction = [this](platform::ToolButton &item) { TBPreferences1_Action(item); };
    TBPreferences1->onOpen = [this] { TBPreferences1->useScaledIcons(GeneralAppMethods::ScalingFactor(this)); };
    m_content = new QWidget(this);
    PagePanel1 = new QStackedWidget(m_content);
    PagePanel1->setGeometry(0, 0, kWidth, kDesignHeight);
    // The loop variable is a reference to the pointer, so the new pages land in m_pages. Their
    // order must match the indexes used in TBPreferences1_Action.
    for (QWidget *&page : m_pages) {
        page = new QWidget(PagePanel1);
        PagePanel1->addWidget(page);
    }

    QWidget *general = m_pages[0];
    Label7 = label(general, QRect(20, 20, 224, 20), QStringLiteral("Competitor Analysis"), kSystemFont, false, true);
    chkGetFullPageSize = checkBox(general, QRect(20, 52, 247, 20), QStringLiteral("Get full page size"), kSystemFont, false);
    Label4 = label(general, QRect(39, 84, 571, 43),
                   QStringLiteral("Downloads all external files when getting competitor websites to accurately compare load time. This will "
                                  "cause getting competitor details to take longer."),
                   kSmallFont, true);
    separator(general, QRect(20, 123, 590, 4));
    chkCheckforUpdateOnOpen = checkBox(general, QRect(20, 139, 279, 20), QStringLiteral("Check for update on open"), kSystemFont, false);

    QWidget *downloading = m_pages[1];
    Label1 = label(downloading, QRect(20, 14, 590, 61),
                   QStringLiteral("Create profiles to control how your websites are downloaded. You can prevent certain directories or pages "
                                  "from being downloaded as well as strip variables that shouldn't be considered a separate page. The default "
                                  "file name lets you specify what you use as the default page that is being display. If nothing is "
                                  "specified, index.html will be used."),
                   kSmallFont, true);
    lblWebsiteDirLocation = new cCondensesLabel(downloading);
    lblWebsiteDirLocation->setGeometry(20, 88, 498, 20);
    lblWebsiteDirLocation->textFont = QStringLiteral("System");
    PushButton1 = pushButton(downloading, QRect(530, 88, 80, 20), QStringLiteral("Choose..."));
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    separator(downloading, QRect(20, 120, 590, 4));
    LSTProfiles = list(downloading, QRect(20, 136, 161, 334), {QStringLiteral("Profiles")});
    LSTProfiles->setColumnType(0, platform::Listbox::TypeEditable);
    // The first two handlers are a pair: one gets the row that is left and saves the controls into
    // it, the other loads the row that is now selected.
    LSTProfiles->onLastSelectedRow = [this](int row) { return LSTProfiles_LastSelectedRow(row); };
    LSTProfiles->onChange = [this] { LSTProfiles_Change(); };
    LSTProfiles->onCellAction = [this](int row, int column) { LSTProfiles_CellAction(row, column); };
    AddRemoveButtons1 = addRemove(downloading, QRect(125, 482, 56, 26));
    // Profiles can be added with nothing selected, so this pair starts enabled. The pairs for
    // filters and variables start disabled, since their rows belong to a profile.
    AddRemoveButtons1->onOpen = [this] {
        keepDesignRight(AddRemoveButtons1);
        AddRemoveButtons1->setAddEnabled(true);
        AddRemoveButtons1->setRemoveEnabled(true);
    };
    AddRemoveButtons1->onAdd = [this] { AddRemoveButtons1_Add(); };
    AddRemoveButtons1->onRemove = [this] { AddRemoveButtons1_Remove(); };
    LSTFileFilters = list(downloading, QRect(193, 136, 181, 145), {QStringLiteral(" "), QStringLiteral("Filters")});
    LSTFileFilters->onChange = [this] { LSTFileFilters_Change(); };
    LSTFileFilters->onDoubleClick = [this] { LSTFileFilters_DoubleClick(); };
    AddRemoveButtons2 = addRemove(downloading, QRect(318, 290, 56, 26));
    AddRemoveButtons2->onOpen = [this] {
        keepDesignRight(AddRemoveButtons2);
        AddRemoveButtons2->setRemoveEnabled(false);
        AddRemoveButtons2->setAddEnabled(false);
    };
    AddRemoveButtons2->onAdd = [this] { AddRemoveButtons2_Add(); };
    AddRemoveButtons2->onRemove = [this] { AddRemoveButtons2_Remove(); };
    LSTVariables = list(downloading, QRect(193, 324, 181, 146), {QStringLiteral(" "), QStringLiteral("Strip Variables")});
    LSTVariables->setColumnType(1, platform::Listbox::TypeEditable);
    LSTVariables->onChange = [this] { LSTVariables_Change(); };
    AddRemoveButtons3 = addRemove(downloading, QRect(318, 482, 56, 26));
    AddRemoveButtons3->onOpen = [this] {
        keepDesignRight(AddRemoveButtons3);
        AddRemoveButtons3->setRemoveEnabled(false);
        AddRemoveButtons3->setAddEnabled(false);
    };
    AddRemoveButtons3->onAdd = [this] { AddRemoveButtons3_Add(); };
    AddRemoveButtons3->onRemove = [this] { AddRemoveButtons3_Remove(); };
    Label2 = label(downloading, QRect(386, 136, 151, 20), QStringLiteral("Default file name:"), kSmallFont);
    txtSiteDefaultFileName = new platform::TextField(downloading);
    txtSiteDefaultFileName->setGeometry(386, 162, 224, 22);
    txtSiteDefaultFileName->setText(QStringLiteral("index.html"));
    txtSiteDefaultFileName->setEnabled(false);
    fontSize(txtSiteDefaultFileName, kSmallFont);
    // One file name: a separator is refused as it is typed or pasted.
    connect(txtSiteDefaultFileName, &QLineEdit::textEdited, this, [this](const QString &text) { defaultFileNameEdited(text); });
    chkRelinkFiles = checkBox(downloading, QRect(386, 196, 224, 20), QStringLiteral("Relink media files and scripts"), kSmallFont, true);
    chkRelinkFiles->setEnabled(false);
    Label3 = label(downloading, QRect(386, 221, 224, 81),
                   QStringLiteral("Media files such as images and videos, as well as scripts, CSS and non-html pages will be re-linked using "
                                  "full URLs so you can properly preview pages locally."),
                   kSmallFont, true);

    QWidget *ftp = m_pages[2];
    Label6 = label(ftp, QRect(20, 14, 590, 32),
                   QStringLiteral("Select a location to save your downloaded website files to when downloading from an FTP server."),
                   kSmallFont, true);
    lblFTPDirLocation = new cCondensesLabel(ftp);
    lblFTPDirLocation->setGeometry(20, 50, 498, 20);
    lblFTPDirLocation->textFont = QStringLiteral("System");
    PushButton2 = pushButton(ftp, QRect(530, 50, 80, 20), QStringLiteral("Choose..."));
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    separator(ftp, QRect(20, 82, 590, 4));
    chkFTPWebpageFilesOnly = checkBox(ftp, QRect(20, 98, 246, 20), QStringLiteral("Download web page files only"), kSystemFont, false);
    Label5 = label(ftp, QRect(20, 130, 590, 76),
                   QStringLiteral("Only downloading web page files can greatly speed up the time it takes a website to download from your FTP "
                                  "server, however it won't be possible to preview your web page files or images. As well, you can only "
                                  "publish to the original FTP server."),
                   kSmallFont, true);
    PagePanel1->setCurrentIndex(0);
}

// ----- panes -----

void WNDPreferences::Show(int pane)
{
    // Takes the same path as a click, so the page, the pressed button and the height stay in step.
    // A pane number for which the toolbar has no item is ignored.
    if (platform::ToolButton *item = TBPreferences1->Item(pane))
        TBPreferences1_Action(*item);
}

int WNDPreferences::currentPane() const
{
    return PagePanel1->currentIndex();
}

int WNDPreferences::contentHeight() const
{
    return m_content->height();
}

void WNDPreferences::TBPreferences1_Action(platform::ToolButton &item)
{
    // Hidden during the switch so that the new page isn't seen at the old height.
    PagePanel1->setVisible(false);
    if (item.Name == QLatin1String("TBGeneral"))
        PagePanel1->setCurrentIndex(0);
    else if (item.Name == QLatin1String("TBDownloading"))
        PagePanel1->setCurrentIndex(1);
    else if (item.Name == QLatin1String("TBFTP"))
        PagePanel1->setCurrentIndex(2);
    // The items are toggle buttons, so clicking the current one would release it. Releasing all
    // and then pressing the chosen one leaves exactly one pressed.
    for (int i = 0; i < TBPreferences1->Count(); ++i)
        TBPreferences1->Item(i)->setPushed(false);
    item.setPushed(true);
    ResizeWindow();
    PagePanel1->setVisible(true);
}

// Fits the window to the lowest control of the current page plus a margin of 20. General ends at
// 139 + 20 = 159, which gives 179; Downloading ends at 482 + 26 = 508, which gives 528. The page
// must already be current when this is called.
void WNDPreferences::ResizeWindow()
{
    int bottom = 0;
    // Only direct children count, not the inner parts of a list or button. A control without the
    // designBottom property yields 0 and its own geometry decides; for the add and remove buttons
    // the recorded 508 wins over the 504 they reach at a height of 22.
    for (const QWidget *control : PagePanel1->currentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        bottom = std::max({bottom, control->geometry().y() + control->geometry().height(), control->property("designBottom").toInt()});
    const int height = bottom + 20;
    // The top edge stays where it is; the bottom edge moves, at once.
    const int toolbar = TBPreferences1->height();
    m_content->setGeometry(0, toolbar, kWidth, height);
    PagePanel1->setGeometry(0, 0, kWidth, height);
    // The size is fixed, so the user can't resize the window and this call is what changes its
    // height.
    setFixedSize(kWidth, toolbar + height);
    AddRemoveButtons3->Refresh();
    AddRemoveButtons2->Refresh();
    AddRemoveButtons1->Refresh();
    update();
}

// ----- folders and options -----

void WNDPreferences::chooseFolder(const char *key, cCondensesLabel *label, platform::FolderItem &shown)
{
    // The dialog is given the current folder. shown refers to m_websiteFolder or m_ftpFolder, so
    // the assignment below also sets where the next dialog starts.
    const platform::FolderItem folder =
        platform::Dialogs::chooseFolder(QStringLiteral("Select a location to save downloaded websites to..."), shown, this);
    // No folder was chosen: label, member and preference all stay as they were.
    if (folder.isNull())
        return;
    shown = folder;
    label->setText(FileCommands::GetDisplayPath(folder));
    label->setToolTip(label->Text());
    Preferences::setFolderItemValue(QString::fromLatin1(key), folder);
}

void WNDPreferences::PushButton1_Action()
{
    chooseFolder(PreferenceKeys::kWebsiteDirLocation, lblWebsiteDirLocation, m_websiteFolder);
}

void WNDPreferences::PushButton2_Action()
{
    chooseFolder(PreferenceKeys::kFTPDirLocation, lblFTPDirLocation, m_ftpFolder);
}

// Fills the controls from Preferences, the counterpart of closeEvent. A key read here has to be
// written there, or by chooseFolder for the two folders.
void WNDPreferences::OpenEvent()
{
    loadProfiles();
    chkCheckforUpdateOnOpen->setValue(Preferences::BooleanValue(QString::fromLatin1(PreferenceKeys::kCheckVersion), PreferenceKeys::kCheckVersionDefault));
    chkGetFullPageSize->setValue(Preferences::BooleanValue(QString::fromLatin1(PreferenceKeys::kGetFullPageSize), false));
    chkFTPWebpageFilesOnly->setValue(Preferences::BooleanValue(QString::fromLatin1(PreferenceKeys::kFTPWebPageFilesOnly), false));
    const struct
    {
        platform::FolderItem (*fallback)();
        const char *key;
        cCondensesLabel *label;
        // A reference, so assigning f.shown in the loop changes the window's own member even
        // though the table is const.
        platform::FolderItem &shown;
    } folders[] = {{myResources::GetDefaultDownloadedWebsiteFolder, PreferenceKeys::kWebsiteDirLocation, lblWebsiteDirLocation, m_websiteFolder},
                   {myResources::GetDefaultFTPWebsiteFolder, PreferenceKeys::kFTPDirLocation, lblFTPDirLocation, m_ftpFolder}};
    for (const auto &f : folders) {
        const platform::FolderItem fallback = f.fallback();
        const platform::FolderItem folder = Preferences::FolderItemValue(QString::fromLatin1(f.key), fallback);
        // A stored folder that is gone, or is no longer a folder, is not shown; the label stays as
        // it was and the stored preference isn't touched.
        if (!folder.isNull() && folder.IsFolder()) {
            f.shown = folder;
            f.label->setText(FileCommands::GetDisplayPath(folder));
            f.label->setToolTip(f.label->Text());
        }
    }
}

// Returns true while a rule sheet is open, and brings that sheet to the front so the user sees
// what is waiting. Otherwise it returns false.
bool WNDPreferences::CancelQuit()
{
    if (!m_filterDialog)
        return false;
    m_filterDialog->raise();
    m_filterDialog->activateWindow();
    return true;
}

void WNDPreferences::closeEvent(QCloseEvent *event)
{
    if (m_filterDialog) {
        // The rule sheet is answered first, as the window waits for it.
        event->ignore();
        return;
    }
    // Comes before Save() because it puts the profile being edited into Preferences; saved the
    // other way round, the last edits would miss the file.
    storeProfiles();
    Preferences::setBooleanValue(QString::fromLatin1(PreferenceKeys::kGetFullPageSize), chkGetFullPageSize->Value());
    Preferences::setBooleanValue(QString::fromLatin1(PreferenceKeys::kFTPWebPageFilesOnly), chkFTPWebpageFilesOnly->Value());
    Preferences::setBooleanValue(QString::fromLatin1(PreferenceKeys::kCheckVersion), chkCheckforUpdateOnOpen->Value());
    // Written now, so that a crash or a kill keeps them; a failure is told at quit, which saves again.
    Preferences::Save();
    WindowMenuWindow::closeEvent(event);
}

// ----- profiles -----

void WNDPreferences::loadProfiles()
{
    LSTProfiles->DeleteAllRows();
    // A missing value or one of another type casts to null, and the list then simply stays empty.
    const auto table = std::dynamic_pointer_cast<TransportableDictionary>(
        Preferences::ObjectValue(QString::fromLatin1(PreferenceKeys::kSiteProfiles)));
    if (!table)
        return;
    for (int i = 0; i < table->Count(); ++i) {
        const QString name = table->Key(i);
        LSTProfiles->AddRow(name);
        const int row = LSTProfiles->LastIndex();
        LSTProfiles->setCellTag(row, 0, name); // the accepted name, for refusing a rename
        // A profile without readable settings still gets its row, but no tag. LSTProfiles_Change
        // takes that as nothing to show and leaves the fields disabled.
        if (auto settings = SiteProfiles::SettingsOf(table->Value(name)))
            LSTProfiles->setRowTag(row, QVariant::fromValue(TransportableItemPtr(settings)));
    }
}

// Packs the filters, variables, default file name and relink option on screen into new settings
// and hangs them on the given row. It must run while the controls still show that row's profile.
// Nothing reaches Preferences until storeProfiles.
bool WNDPreferences::LSTProfiles_LastSelectedRow(int row)
{
    // Also catches the -1 that AddRemoveButtons1_Remove puts into LastRow, so a removed profile is
    // not written anywhere.
    if (row < 0 || row >= LSTProfiles->ListCount())
        return false;
    // A variable name still being typed belongs to the profile that is left.
    if (platform::TextField *editor = LSTVariables->ActiveCell())
        emit editor->editingFinished();
    std::vector<FileFilterPtr> filters;
    // The filter object in the cell's tag is what gets stored; the cell's text is only its display
    // form. Row order is kept.
    for (int r = 0; r < LSTFileFilters->ListCount(); ++r)
        if (auto filter = LSTFileFilters->CellTag(r, 1).value<FileFilterPtr>())
            filters.push_back(std::move(filter));
    QStringList variables;
    for (int r = 0; r < LSTVariables->ListCount(); ++r)
        variables << LSTVariables->Cell(r, 1);
    QString defaultName = txtSiteDefaultFileName->Text();
    // These two stand for the current and the parent folder and can't name a file. They are
    // checked here and not while typing, because a name such as ".page" has to pass through "."
    // first.
    if (defaultName == QLatin1String(".") || defaultName == QLatin1String("..")) {
        platform::Desktop::Beep();
        defaultName = QString::fromLatin1(SiteProfiles::kIndexHtml);
    }
    LSTProfiles->setRowTag(row, QVariant::fromValue(TransportableItemPtr(
                                    SiteProfiles::MakeSettings(filters, variables, defaultName, chkRelinkFiles->Value()))));
    return false;
}

void WNDPreferences::LSTProfiles_Change()
{
    const int row = LSTProfiles->ListIndex();
    // Adding depends only on a selected row, while the name field and relink box also need
    // settings to show.
    AddRemoveButtons2->setAddEnabled(row >= 0);
    AddRemoveButtons3->setAddEnabled(row >= 0);
    // Everything is emptied and disabled before the tests below, so each early return leaves no
    // trace of the previous profile's filters and variables.
    LSTFileFilters->DeleteAllRows();
    LSTVariables->DeleteAllRows();
    AddRemoveButtons2->setRemoveEnabled(false);
    AddRemoveButtons3->setRemoveEnabled(false);
    txtSiteDefaultFileName->setEnabled(false);
    chkRelinkFiles->setEnabled(false);
    if (row < 0)
        return;
    const auto settings = std::dynamic_pointer_cast<TransportableDictionary>(tagOf(*LSTProfiles, row));
    if (!settings)
        return;
    const SiteProfileSettings profile = SiteProfiles::ReadSettings(LSTProfiles->Cell(row, 0), settings);
    txtSiteDefaultFileName->setText(profile.defaultFileName);
    // setText doesn't emit textEdited, so the last accepted name has to be set by hand. Otherwise
    // a refused key would bring back the name of another profile.
    m_lastDefaultFileName = profile.defaultFileName;
    chkRelinkFiles->setValue(profile.relinkFiles);
    for (const FileFilterPtr &filter : profile.filters)
        AddFileFilter(filter, -1);
    for (const QString &variable : profile.variables)
        LSTVariables->AddRow(QString(), variable);
    txtSiteDefaultFileName->setEnabled(true);
    chkRelinkFiles->setEnabled(true);
}

void WNDPreferences::LSTProfiles_CellAction(int row, int column)
{
    if (column != 0 || row < 0 || row >= LSTProfiles->ListCount())
        return;
    const QString name = LSTProfiles->Cell(row, 0);
    // Compares without regard to case and skips the row itself, so changing "shop" to "Shop" is
    // allowed. Renaming "Blog" to "shop" while "Shop" exists puts "Blog" back from the cell's tag.
    for (int r = 0; r < LSTProfiles->ListCount(); ++r) {
        if (r != row && LSTProfiles->Cell(r, 0).compare(name, Qt::CaseInsensitive) == 0) {
            // Two names alike would leave one profile when the window stores them.
            LSTProfiles->setCell(row, 0, LSTProfiles->CellTag(row, 0).toString());
            platform::Desktop::Beep();
            platform::Dialogs::messageBox(QStringLiteral("A profile named \"%1\" already exists.").arg(name),
                                          QStringLiteral("Choose another name for this profile."), platform::Dialogs::Icon::Caution,
                                          QStringLiteral("OK"), {}, this);
            return;
        }
    }
    // The accepted name becomes the one a later refused rename returns to.
    LSTProfiles->setCellTag(row, 0, name);
}

void WNDPreferences::AddRemoveButtons1_Add()
{
    // The existing names are passed in so that the new one doesn't clash with them.
    const QString name = SiteProfiles::FreeProfileName(LSTProfiles->GetColumnAsArray(0));
    LSTProfiles->AddRow(name);
    const int row = LSTProfiles->LastIndex();
    // Set before editing starts, because the first rename may already be refused and then needs a
    // name to go back to.
    LSTProfiles->setCellTag(row, 0, name);
    LSTProfiles->EditCell(row, 0);
    if (platform::TextField *editor = LSTProfiles->ActiveCell()) {
        // Selects the whole name, so the first key typed replaces it.
        editor->setSelStart(0);
        editor->setSelLength(1000);
    }
}

void WNDPreferences::AddRemoveButtons1_Remove()
{
    const int row = LSTProfiles->ListIndex();
    if (row < 0) {
        platform::Desktop::Beep();
        return;
    }
    // The removed profile's working copy goes with it: no store-back into the row that takes its place.
    LSTProfiles->LastRow = -1;
    LSTProfiles->RemoveSingleRow(row);
    // With no profile left to select, the right-hand side is cleared directly; otherwise it would
    // go on showing the removed profile's filters and variables.
    if (LSTProfiles->ListCount() == 0)
        LSTProfiles_Change();
}

// Row -1 appends; another value rewrites that row after an edit. Text and tag are set together, as
// the text is derived from the filter and LSTProfiles_LastSelectedRow reads only the tag.
void WNDPreferences::AddFileFilter(const FileFilterPtr &filter, int row)
{
    if (row == -1) {
        LSTFileFilters->AddRow(QString());
        row = LSTFileFilters->LastIndex();
    }
    LSTFileFilters->setCell(row, 1, filter->GetDisplayString());
    LSTFileFilters->setCellTag(row, 1, QVariant::fromValue(filter));
}

void WNDPreferences::LSTFileFilters_Change()
{
    AddRemoveButtons2->setRemoveEnabled(LSTFileFilters->ListIndex() >= 0);
}

void WNDPreferences::LSTFileFilters_DoubleClick()
{
    // A double click can also land where no row is selected.
    if (LSTFileFilters->ListIndex() < 0)
        return;
    openFilterDialog(LSTFileFilters->ListIndex());
}

void WNDPreferences::AddRemoveButtons2_Add()
{
    // -1 asks for a new rule instead of an edit.
    openFilterDialog(-1);
}

// Opens the sheet for a new rule (-1) or for the rule in the given row, and returns while it is
// still open. The result is handled in the lambda connected to finished(). The change lands in
// LSTFileFilters only and joins the profile when its row is left or the window closes.
void WNDPreferences::openFilterDialog(int editedRow)
{
    // One sheet at a time, since m_filterDialog can track only one.
    if (m_filterDialog)
        return;
    FileFilterPtr edited = editedRow >= 0 ? LSTFileFilters->CellTag(editedRow, 1).value<FileFilterPtr>() : nullptr;
    if (editedRow >= 0 && !edited)
        return;
    auto *dialog = new WNDFilterRules(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // While this is set, closeEvent and CancelQuit hold the window open.
    m_filterDialog = dialog;
    if (edited) {
        dialog->popCondition->setListIndex(edited->Condition);
        dialog->popFilter->setListIndex(edited->Filter);
        // Also fires textChanged, so the sheet's OK button follows the text put in.
        dialog->txtCondition->setText(edited->ConditionText);
    }
    // The window waits for the sheet: its answer is read once it has finished.
    connect(dialog, &QDialog::finished, this, [this, dialog, edited, editedRow](int) {
        const int condition = dialog->popCondition->ListIndex();
        const int filter = dialog->popFilter->ListIndex();
        const QString text = dialog->txtCondition->Text();
        if (edited) {
            // The row number was taken when the sheet opened, so it is checked against the list as
            // it is now.
            if (dialog->OK && editedRow < LSTFileFilters->ListCount()) {
                // The existing object is changed in place and its row redrawn, so the rule keeps
                // its position in the list.
                edited->Condition = condition;
                edited->Filter = filter;
                edited->ConditionText = text;
                AddFileFilter(edited, editedRow);
            }
        } else if (!text.isEmpty()) {
            AddFileFilter(std::make_shared<FileFilter>(filter, condition, text), -1);
        }
        // Releases the window, which can be closed again from here on.
        m_filterDialog = nullptr;
    });
    // Unlike exec(), open() doesn't wait, so the handler above has to be connected first and code
    // after this line would run before the answer.
    dialog->open();
}

void WNDPreferences::AddRemoveButtons2_Remove()
{
    if (LSTFileFilters->ListIndex() < 0) {
        platform::Desktop::Beep();
        return;
    }
    // Takes the rule out of the working list only; the profile's stored settings follow when its
    // row is left.
    LSTFileFilters->RemoveSingleRow(LSTFileFilters->ListIndex());
}

void WNDPreferences::LSTVariables_Change()
{
    AddRemoveButtons3->setRemoveEnabled(LSTVariables->ListIndex() >= 0);
}

// Starts with a sample name, opened for editing and fully selected so that typing replaces it. The
// row exists from the start, so the name counts even if it is left unchanged.
void WNDPreferences::AddRemoveButtons3_Add()
{
    LSTVariables->AddRow(QString(), QStringLiteral("variable"));
    LSTVariables->EditCell(LSTVariables->LastIndex(), 1);
    if (platform::TextField *editor = LSTVariables->ActiveCell()) {
        editor->setSelStart(0);
        editor->setSelLength(1100);
    }
}

void WNDPreferences::AddRemoveButtons3_Remove()
{
    if (LSTVariables->ListIndex() < 0) {
        platform::Desktop::Beep();
        return;
    }
    LSTVariables->RemoveSingleRow(LSTVariables->ListIndex());
}

// Undoes an edit that brings in a slash, a backslash or a null character, by going back to the
// last accepted name. The whole edit is refused, not just the character. It handles textEdited,
// which setText doesn't emit, so restoring the name can't call it again.
void WNDPreferences::defaultFileNameEdited(const QString &text)
{
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text.contains(QChar(0))) {
        platform::Desktop::Beep();
        // Moves the cursor back by what the edit added. With "index.html" and a slash typed after
        // "index", the cursor is at 6 and the text grew from 10 to 11, so it returns to 5. It is
        // worked out before setText, which moves the cursor to the end.
        const int cursor = std::max(0, txtSiteDefaultFileName->cursorPosition() - int(text.size() - m_lastDefaultFileName.size()));
        txtSiteDefaultFileName->setText(m_lastDefaultFileName);
        txtSiteDefaultFileName->setCursorPosition(std::min(cursor, int(m_lastDefaultFileName.size())));
        return;
    }
    m_lastDefaultFileName = text;
}

void WNDPreferences::storeProfiles()
{
    // A name still being typed counts, checked as if Return had been pressed.
    if (platform::TextField *editor = LSTProfiles->ActiveCell())
        emit editor->editingFinished();
    // Deselecting makes the list report the row that is left, and that puts the controls' contents
    // into its tag. Without it the loop below would store the selected profile as it was before
    // the latest edits.
    LSTProfiles->setListIndex(-1);
    // Built from nothing, so removed profiles and old names vanish from the stored value.
    auto table = std::make_shared<TransportableDictionary>();
    for (int row = 0; row < LSTProfiles->ListCount(); ++row) {
        auto entry = std::make_shared<TransportableDictionary>();
        if (auto settings = std::dynamic_pointer_cast<TransportableDictionary>(tagOf(*LSTProfiles, row)))
            entry->setValue(QString::fromLatin1(SiteProfiles::kSiteFilters), settings);
        // The entry is stored even when it holds no settings, so a profile that was only named is
        // still there next time. loadProfiles unpacks the same nesting: profile name, then the
        // settings under kSiteFilters.
        table->setValue(LSTProfiles->Cell(row, 0), entry);
    }
    Preferences::setObjectValue(QString::fromLatin1(PreferenceKeys::kSiteProfiles), table);
}
