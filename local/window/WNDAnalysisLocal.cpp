// The local analysis window: its settings, its controls with their design values and bindings, the
// edge locks that place them on a resize, and the engine's view of the window.
#include "WNDAnalysisLocal.h"

#include <ui/WindowFrame.h>

#include <foundation/messagenames.h>
#include <local/ui/WNDLoadingProgress.h>
#include <local/ui/WNDUpdateFromSavedTags.h>
#include <platform/ui/MenuItem.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// A guarded pointer: it turns null by itself when the window is deleted on close, so the next
// Instance() call builds a new window instead of handing out a dangling one.
QPointer<WNDAnalysisLocal> WNDAnalysisLocal::s_instance;

namespace {

// The page panel's place in the window: its pages' controls are designed in window coordinates.
constexpr int kPanelLeft = 378;
// place() subtracts this and kPanelLeft from the coordinates of controls on the detail pages; the
// same two constants position the panel, so a control keeps its window position if the panel's
// origin is changed.
constexpr int kPanelTop = 23;
constexpr int kPanelWidth = 831;
constexpr int kPanelHeight = 296;
// The pages by index: 0 search results, 1 title, 2 description, 3 meta tags, 4 headers, 5 links, 6
// images, 7 page source. The creation code uses these indexes, and panelResized() loops over this
// count.
constexpr int kPages = 8;

WNDAnalysisLocal::ReportViewFactory &reportViewFactory()
{
    // Created on the first call and empty until setReportViewFactory() fills it;
    // _CreateControls1() tests it before calling it.
    static WNDAnalysisLocal::ReportViewFactory factory;
    return factory;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Page panel and report pane

LocalPagePanel::LocalPagePanel(int pages, QWidget *parent) : QStackedWidget(parent), platform::Control(this)
{
    for (int i = 0; i < pages; ++i) {
        // Each page becomes a direct child of the panel. place() depends on that: it recognises a
        // detail control by its parent's parent being the panel.
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("PagePanel1.page%1").arg(i));
        addWidget(page);
    }
}

LocalReportPane::LocalReportPane(QWidget *parent) : QWidget(parent), platform::Control(this)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void LocalReportPane::setView(QWidget *view)
{
    // Adding the view to the layout also makes it a child of the pane, which then owns it.
    m_view = view;
    layout()->addWidget(view);
}

// ---------------------------------------------------------------------------------------------------
// Creation

void WNDAnalysisLocal::setReportViewFactory(ReportViewFactory factory)
{
    // Read while a window builds its controls, so a factory set later affects only windows created
    // after that.
    reportViewFactory() = std::move(factory);
}

// The engine is created first and gets the window before Layout() and CreateControls() have run.
// Layout() makes the content widget that the controls are parented to, bindEvents() needs the
// finished controls, and the frame is remembered last, once CreateControls() has set the design
// size as the starting one.
WNDAnalysisLocal::WNDAnalysisLocal(QWidget *parent)
    : BorderWindow(Document, parent), m_project(std::make_unique<LocalProject>(*this))
{
    Layout();
    CreateControls();
    bindEvents();
    AddMenuHandlers();
    RememberFrame(QStringLiteral("WNDAnalysisLocal"), [this] { return contentTop(); });
}

WNDAnalysisLocal::~WNDAnalysisLocal()
{
    // The page list's load and the engine's worker call back into the window: stop them first.
    TMRSelection.setMode(platform::Timer::ModeOff);
    TMRCheckDoneLoading.setMode(platform::Timer::ModeOff);
    TMRUpdateTips.setMode(platform::Timer::ModeOff);
    // The dialog would otherwise die with the window's other children, after m_project, whose
    // database it was given in ShowSavedTagsDialog().
    if (m_savedTags)
        delete m_savedTags.data();
    // The controls call back into the window and its engine: hiding ends an open cell editor and the
    // focus while both exist, and the controls go before the engine (the base would delete them after).
    hide();
    // Deleting the content widget deletes the lists, the panel with its pages, and the report
    // pane, as they are its descendants.
    delete m_content;
    m_content = nullptr;
    // The toolbar is a child of the window and not of m_content, so it needs its own delete before
    // the engine goes.
    delete TBLocalAnalysis1;
    TBLocalAnalysis1 = nullptr;
    m_project.reset();
}

// Creates and shows the window on the first call, or on the first one after it was closed;
// otherwise returns the existing window without showing or raising it again. The window has no
// parent and no owning pointer: WA_DeleteOnClose frees it, so callers must not delete it or keep
// the raw pointer past a close.
WNDAnalysisLocal *WNDAnalysisLocal::Instance()
{
    if (!s_instance) {
        s_instance = new WNDAnalysisLocal();
        s_instance->setAttribute(Qt::WA_DeleteOnClose);
        s_instance->Show();
    }
    return s_instance.data();
}

// Asks without the side effect of Instance(), which would open a window.
bool WNDAnalysisLocal::hasInstance()
{
    return !s_instance.isNull();
}

void WNDAnalysisLocal::Layout()
{
    // Qt shows its modified mark in place of "[*]" while windowModified is set; SetTitle() appends
    // the same placeholder for that reason.
    setTitle(QStringLiteral("Orvanta[*]"));
    setMinimizeButton(true);
    setMaximizeButton(true);
    // No full-screen button: a plain document window with close, minimise and maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // The menu bar shows in the window; the toolbar under it; the design's content area below both.
    m_content = WindowFrame::makeContent(this, QSize(kDesignWidth, kDesignHeight));
    // The baseline for the first resize: placeChrome() compares the content's new size with this
    // one and passes both to the edge locks, so it must match the size the controls were designed
    // for.
    m_contentSize = QSize(kDesignWidth, kDesignHeight);
}

int WNDAnalysisLocal::contentTop() const
{
    return WindowFrame::contentTop(this, TBLocalAnalysis1);
}

void WNDAnalysisLocal::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
    // Measured only now because contentTop() looks at the toolbar, which _CreateControls1() has
    // just made.
    const int top = contentTop();
    setMinimumSize(kMinimumWidth, kMinimumHeight + top);
    setMaximumSize(32000, 32000);
    // The height above the content is added, so the content area itself starts at the design size.
    resize(kDesignWidth, kDesignHeight + top);
    // A hidden widget gets its resize event only when it is shown, so the first placing is done by
    // hand.
    placeChrome();
}

// Sets a control's design position and records which edges it is locked to; the locks work from
// there on later resizes. txtTitle, designed at (505, 44), sits on a detail page and so lands at
// (505 - 378, 44 - 23) = (127, 21) in its page.
void WNDAnalysisLocal::place(QWidget *control, int left, int top, int width, int height, unsigned locks)
{
    // A detail page's controls are designed in window coordinates: make them the page's own.
    QWidget *parent = control->parentWidget();
    // The null test is needed because the page list and the suggestion strip are placed before the
    // panel exists. The panel itself passes through here too, but its parent is the content
    // widget, so its coordinates stay as they are.
    if (PagePanel1 != nullptr && parent != nullptr && parent->parentWidget() == PagePanel1) {
        left -= kPanelLeft;
        top -= kPanelTop;
    }
    control->setGeometry(left, top, width, height);
    m_locks.setLocks(control, locks);
}

// The shared starting look. It sets values some lists change afterwards, such as selection type 0,
// which LSTWebPages and LStkeywords replace with 1, so it has to run before a list's own settings.
void WNDAnalysisLocal::applyListLook(MegaListbox &list)
{
    list.EvenColor = QColor(0xED, 0xF3, 0xFE);
    list.OddColor = QColor(0xFF, 0xFF, 0xFF);
    list.SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
    list.SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);
    list.SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
    list.drawRowBorders = true;
    list.setHasHeading(true);
    list.setScrollBarVertical(true);
    list.setTextFont(QStringLiteral("SmallSystem"));
    list.setSelectionType(0);
    list.setEnableDrag(false);
    list.EnableTypeSelection = false;
    list.AddMenuHandler(QStringLiteral("EditSelectAll"), [&list] { return list._EditSelectAll_Action(); });
}

namespace {

platform::Label *makeLabel(QWidget *parent, const QString &text, bool small = false)
{
    auto *label = new platform::Label(parent);
    label->setText(text);
    label->setTextFont(small ? QStringLiteral("SmallSystem") : QStringLiteral("System"));
    return label;
}

// The spelling items of a text field, bound to its own spelling handlers.
void bindSpellingItems(SpellCheckEditField &field)
{
    for (const char *name : {"EditSpelling", "SpellingCheckSpelling", "SpellingSpelling"}) {
        const QString item = QString::fromLatin1(name);
        // The item's name is captured by value because the local string ends with each pass of the
        // loop; the field is captured by reference and has to outlive its handler.
        field.AddMenuHandler(item, [&field, item] { return field.MenuAction(item); });
    }
}

void setListColumns(MegaListbox &list, const QStringList &headings, const QString &widths)
{
    list.setColumnCount(int(headings.size()));
    for (int i = 0; i < headings.size(); ++i)
        list.setHeading(i, headings[i]);
    // An empty text leaves the list's widths alone, as for the single column of LSTTitleStats.
    if (!widths.isEmpty())
        list.setColumnWidths(widths);
}

} // namespace

void WNDAnalysisLocal::_CreateControls0()
{
    QWidget *c = m_content;

    // cSiteAnalysis is the engine's advisor (LocalProject), made with the engine.

    LSTWebPages = new ListWebPage(c);
    LSTWebPages->setObjectName(QStringLiteral("LSTWebPages"));
    place(LSTWebPages, 0, -1, 207, 521, LockLeft | LockTop | LockBottom);
    applyListLook(*LSTWebPages);
    LSTWebPages->setColumnCount(1);
    LSTWebPages->setHeading(0, QStringLiteral("Web Pages"));
    LSTWebPages->setHierarchical(true);
    LSTWebPages->setSelectionType(1);
    LSTWebPages->setDefaultRowHeight(24);
    LSTWebPages->UseGradient = true;
    LSTWebPages->UseAlternateRows = false;
    LSTWebPages->scaleFactor = 1.0f;
    LSTWebPages->setEnabled(false);

    GBSuggestions = new GradientCanvas(c);
    GBSuggestions->setObjectName(QStringLiteral("GBSuggestions"));
    place(GBSuggestions, 378, -1, 831, 24, LockLeft | LockTop | LockRight);
    GBSuggestions->TopColor = QColor(0x9D, 0x9D, 0x9D);
    GBSuggestions->StartColor = QColor(0xCB, 0xD2, 0xDD);
    GBSuggestions->EndColor = QColor(0xB8, 0xC1, 0xD0);
    GBSuggestions->TextFont = QStringLiteral("System");

    PagePanel1 = new LocalPagePanel(kPages, c);
    PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    // Locked on all four edges, so the panel changes size with the content in both directions, and
    // applyLocks() then passes the change on to the pages.
    place(PagePanel1, kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight, LockLeft | LockTop | LockRight | LockBottom);
    PagePanel1->setValue(0);
    PagePanel1->setEnabled(false);
    // All eight pages get the design size below, and m_panelSize records it, so the first
    // panelResized() measures its change from the size the controls were placed in.
    m_panelSize = QSize(kPanelWidth, kPanelHeight);
    for (int i = 0; i < kPages; ++i)
        PagePanel1->page(i)->setGeometry(0, 0, kPanelWidth, kPanelHeight);
    QWidget *results = PagePanel1->page(0);
    QWidget *titlePage = PagePanel1->page(1);
    QWidget *descriptionPage = PagePanel1->page(2);
    QWidget *metaPage = PagePanel1->page(3);
    QWidget *headersPage = PagePanel1->page(4);
    QWidget *linksPage = PagePanel1->page(5);
    QWidget *imagesPage = PagePanel1->page(6);
    // Kept in a member because _CreateControls1() puts the source editor and its two scroll bars
    // on this page.
    m_contentPage = PagePanel1->page(7);

    txtTitle = new SpellCheckEditField(titlePage);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    place(txtTitle, 505, 44, 688, 54, LockLeft | LockRight);
    txtTitle->setFrameShape(QFrame::StyledPanel);
    txtTitle->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #FFFFFF; color: #000000; }"));
    txtTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtTitle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bindSpellingItems(*txtTitle);

    StaticText1 = makeLabel(titlePage, QStringLiteral("Current Title:"));
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    place(StaticText1, 394, 44, 99, 20, LockNone);
    StaticText1->setAlignment(Qt::AlignRight | Qt::AlignTop);

    txtDescription = new SpellCheckEditField(descriptionPage);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    place(txtDescription, 539, 44, 654, 119, LockLeft | LockRight);
    txtDescription->setFrameShape(QFrame::StyledPanel);
    txtDescription->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #FFFFFF; color: #000000; }"));
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bindSpellingItems(*txtDescription);

    StaticText3 = makeLabel(descriptionPage, QStringLiteral("Current Description:"));
    StaticText3->setObjectName(QStringLiteral("StaticText3"));
    place(StaticText3, 398, 44, 142, 20, LockNone);

    LSTHeaders = new MegaListbox(headersPage);
    LSTHeaders->setObjectName(QStringLiteral("LSTHeaders"));
    place(LSTHeaders, 378, 23, 831, 296, LockLeft | LockTop | LockRight | LockBottom);
    applyListLook(*LSTHeaders);
    setListColumns(*LSTHeaders, {QStringLiteral("Header"), QStringLiteral("Level")}, QStringLiteral("80%"));
    LSTHeaders->setDefaultRowHeight(20);
    LSTHeaders->disableHeaders = true;
    LSTHeaders->UseAlternateRows = true;

    LSTOutgoinglinks = new MegaListbox(linksPage);
    LSTOutgoinglinks->setObjectName(QStringLiteral("LSTOutgoinglinks"));
    place(LSTOutgoinglinks, 378, 62, 412, 257, LockLeft | LockTop | LockBottom);

    txtOutgoingLinks = makeLabel(linksPage, QStringLiteral("Outgoing links;"), true);
    txtOutgoingLinks->setObjectName(QStringLiteral("txtOutgoingLinks"));
    place(txtOutgoingLinks, 385, 35, 195, 20, LockNone);

    LSTIncomingLinks = new MegaListbox(linksPage);
    LSTIncomingLinks->setObjectName(QStringLiteral("LSTIncomingLinks"));
    place(LSTIncomingLinks, 795, 62, 413, 257, LockLeft | LockTop | LockRight | LockBottom);
    // Both link lists get the same columns. Their order is a rule other code counts on: the anchor
    // text edited in column 0 becomes the row's tag, and the incoming list's go-to arrow is tested
    // against column 1.
    for (MegaListbox *list : {LSTOutgoinglinks, LSTIncomingLinks}) {
        applyListLook(*list);
        setListColumns(*list, {QStringLiteral("Anchor Text"), QStringLiteral("URL"), QStringLiteral("Title")},
                       QStringLiteral("200"));
        list->setColumnsResizable(true);
        list->setDefaultRowHeight(20);
        list->disableHeaders = true;
        list->ShowHelpTag = true;
        list->UseAlternateRows = true;
        list->AutoHideScrollBarLion = true;
    }

    StaticText5 = makeLabel(linksPage, QStringLiteral("Incoming links;"), true);
    StaticText5->setObjectName(QStringLiteral("StaticText5"));
    place(StaticText5, 801, 35, 195, 20, LockNone);

    LSTImages = new MegaListbox(imagesPage);
    LSTImages->setObjectName(QStringLiteral("LSTImages"));
    place(LSTImages, 378, 23, 507, 296, LockLeft | LockTop | LockRight | LockBottom);
    applyListLook(*LSTImages);
    setListColumns(*LSTImages, {QStringLiteral("Alt Text"), QStringLiteral("Image")}, QStringLiteral("200"));
    LSTImages->setScrollBarHorizontal(true);
    LSTImages->setDefaultRowHeight(20);
    LSTImages->disableHeaders = false;
    LSTImages->UseAlternateRows = true;
    LSTImages->AutoHideScrollBarLion = true;

    CVPicturePreview = new cPreviewCanvas(imagesPage);
    CVPicturePreview->setObjectName(QStringLiteral("CVPicturePreview"));
    place(CVPicturePreview, 890, 23, 319, 294, LockTop | LockRight | LockBottom);

    splitLinks = new Splitter(linksPage);
    splitLinks->setObjectName(QStringLiteral("splitLinks"));
    // The splitter covers the gap between the lists: the left one ends at 378 + 412 = 790 and the
    // right one starts at 795.
    place(splitLinks, 790, 35, 6, 291, LockTop | LockBottom);
    splitLinks->Minimum = 0;
    splitLinks->Maximum = 75;
    splitLinks->DrawTransparent = true;

    StaticText6 = makeLabel(metaPage, QStringLiteral("days"));
    StaticText6->setObjectName(QStringLiteral("StaticText6"));
    place(StaticText6, 723, 90, 33, 20, LockNone);

    txtRevisit = new SpellCheckEditField(metaPage);
    txtRevisit->setObjectName(QStringLiteral("txtRevisit"));
    place(txtRevisit, 685, 90, 32, 22, LockNone);
    txtRevisit->setFrameShape(QFrame::StyledPanel);
    txtRevisit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtRevisit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtRevisit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Qt's default margin is 4; with 2 a line of text fits better into the 22-point height of this
    // one-line field.
    txtRevisit->document()->setDocumentMargin(2);
    // In step with chkrevisit, which starts unchecked a few lines below.
    txtRevisit->setEnabled(false);
    bindSpellingItems(*txtRevisit);
    // At most two characters, digits only (the "##" mask): other typed characters go no further.
    txtRevisit->installEventFilter(this);

    chkrevisit = new EnhancedCheckbox(QStringLiteral("Search engines should revisit page every:"), metaPage);
    chkrevisit->setObjectName(QStringLiteral("chkrevisit"));
    place(chkrevisit, 398, 90, 286, 20, LockNone);

    chkFollowAllLinks = new EnhancedCheckbox(QStringLiteral("Tell search engines to follow all links"), metaPage);
    chkFollowAllLinks->setObjectName(QStringLiteral("chkFollowAllLinks"));
    place(chkFollowAllLinks, 398, 62, 358, 20, LockNone);

    chkIndex = new EnhancedCheckbox(QStringLiteral("Tell search engines to index this page"), metaPage);
    chkIndex->setObjectName(QStringLiteral("chkIndex"));
    place(chkIndex, 398, 35, 358, 20, LockNone);

    chkLanguage = new EnhancedCheckbox(QStringLiteral("Set webpage language:"), metaPage);
    chkLanguage->setObjectName(QStringLiteral("chkLanguage"));
    place(chkLanguage, 761, 35, 174, 20, LockNone);
    for (EnhancedCheckbox *box : {chkrevisit, chkFollowAllLinks, chkIndex, chkLanguage})
        box->SetValueNoAction(false);

    popLanguage = new EnhancedPopup(metaPage);
    popLanguage->setObjectName(QStringLiteral("popLanguage"));
    place(popLanguage, 761, 62, 180, 20, LockNone);

    TBSearchEngines = new TigerButton(results);
    TBSearchEngines->setObjectName(QStringLiteral("TBSearchEngines"));
    place(TBSearchEngines, 387, 30, 178, 16, LockNone);
    TBSearchEngines->setCaption(QStringLiteral("Select Keyword"));
    TBSearchEngines->HasMenu = true;
    TBSearchEngines->AlignCaption = 2;
    TBSearchEngines->setEnabled(false);

    LSTSEResults = new ListSEResults(results);
    LSTSEResults->setObjectName(QStringLiteral("LSTSEResults"));
    place(LSTSEResults, 378, 52, 830, 265, LockLeft | LockTop | LockRight | LockBottom);
    applyListLook(*LSTSEResults);
    // Ten headings, split at the tabs because some of them contain blanks; nine widths, so Date
    // Checked gets none of its own.
    setListColumns(*LSTSEResults,
                   QStringLiteral("URL\tRank\tSearch Engine\tTitle\tKeywords\tDescription\tPage Size\tHTTP Status\t"
                                  "Sitemap Priorty\tDate Checked")
                       .split(u'\t'),
                   QStringLiteral("200,50,200,200,200,90,90,90,90"));
    LSTSEResults->setColumnsResizable(true);
    LSTSEResults->setScrollBarHorizontal(true);
    LSTSEResults->setFrameShape(QFrame::NoFrame);
    LSTSEResults->setDefaultRowHeight(22);
    LSTSEResults->disableHeaders = true;
    LSTSEResults->ShowHelpTag = true;
    LSTSEResults->UseAlternateRows = true;

    LSTTitleStats = new listStats(titlePage);
    LSTTitleStats->setObjectName(QStringLiteral("LSTTitleStats"));
    place(LSTTitleStats, 378, 175, 830, 151, LockLeft | LockTop | LockRight | LockBottom);
    applyListLook(*LSTTitleStats);
    setListColumns(*LSTTitleStats, {QStringLiteral("Title Stats")}, QString());
    LSTTitleStats->setHierarchical(true);
    LSTTitleStats->setDefaultRowHeight(22);
    LSTTitleStats->UseAlternateRows = true;
    LSTTitleStats->setVisible(false);
}

void WNDAnalysisLocal::_CreateControls1()
{
    QWidget *c = m_content;

    CEContent = new CustomEditField(m_contentPage);
    CEContent->setObjectName(QStringLiteral("CEContent"));
    place(CEContent, 378, 23, 815, 280, LockLeft | LockTop | LockRight | LockBottom);
    CEContent->setReadOnly(false);
    CEContent->setDisplayLineNumbers(true);
    CEContent->setLineNumbersTextFont(QStringLiteral("System"));
    CEContent->setLineNumbersTextSize(9);
    CEContent->setLineNumbersColor(QColor(0x88, 0x88, 0x88));
    CEContent->setGutterBackgroundColor(QColor(0xEE, 0xEE, 0xEE));
    CEContent->setGutterSeparationLineColor(QColor(0x88, 0x88, 0x88));
    CEContent->setBorder(true);
    CEContent->setBorderColor(QColor(0x88, 0x88, 0x88));
    CEContent->setBackColor(QColor(0xFF, 0xFF, 0xFF));
    CEContent->setTextColor(QColor(0, 0, 0));
    CEContent->setCaretColor(QColor(0, 0, 0));
    CEContent->setTextSelectionColor(QColor(0, 0, 0));
    CEContent->setThickInsertionPoint(true);
    CEContent->AutoIndentNewLines = true;
    CEContent->HighlightMatchingBrackets = true;
    CEContent->HighlightMatchingBracketsMode = 0;
    CEContent->BracketHighlightColor = QColor(0xFF, 0xFF, 0x00);
    CEContent->AutoCloseBrackets = false;
    CEContent->EnableAutocomplete = false;
    CEContent->AutocompleteAppliesStandardCase = true;
    CEContent->setEnableLineFoldings(false);
    CEContent->setDisplayInvisibleCharacters(false);
    CEContent->setDisplayDirtyLines(false);
    CEContent->setDirtyLinesColor(QColor(0xFF, 0x99, 0x99));
    CEContent->ClearHighlightedRangesOnTextChange = true;
    CEContent->HighlightBlocksOnMouseOverGutter = true;
    CEContent->RightScrollMargin = 150;
    CEContent->setLeftMarginOffset(4);
    CEContent->setDisplayRightMarginMarker(false);
    CEContent->setTabWidth(0);
    CEContent->setTextFont(QStringLiteral("System"));
    CEContent->setTextSize(0);
    for (const char *name : {"EditSelectAll", "EditCopy", "EditClear", "EditCut", "EditPaste", "EditUndo"}) {
        const QString item = QString::fromLatin1(name);
        CEContent->AddMenuHandler(item, [this, item] { return CEContent->MenuAction(item); });
    }

    // The loop runs over the addresses of the two members so that it can both create each bar and
    // tell by address which one it is. Range and value are set here, before bindEvents() connects
    // valueChanged, so no handler runs during creation.
    for (QScrollBar **bar : {&verticalSB, &horizontalSB}) {
        const bool vertical = bar == &verticalSB;
        *bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, m_contentPage);
        (*bar)->setObjectName(vertical ? QStringLiteral("verticalSB") : QStringLiteral("horizontalSB"));
        (*bar)->setTracking(true);
        (*bar)->setSingleStep(1);
        (*bar)->setPageStep(20);
        (*bar)->setRange(0, 0);
        (*bar)->setValue(0);
    }
    // The bars frame the editor: it ends at 378 + 815 = 1193, where the vertical bar starts, and
    // at 23 + 280 = 303, where the horizontal one does. The vertical bar is 279 high and stops one
    // point above the other.
    place(verticalSB, 1193, 23, 16, 279, LockTop | LockRight | LockBottom);
    place(horizontalSB, 378, 303, 815, 16, LockLeft | LockRight | LockBottom);

    Splitter4 = new Splitter(PagePanel1->page(6));
    Splitter4->setObjectName(QStringLiteral("Splitter4"));
    // Covers the seam in the images page: the list ends at 378 + 507 = 885, the preview starts at
    // 890, and the splitter spans 883 to 890.
    place(Splitter4, 883, 23, 7, 296, LockTop | LockRight | LockBottom);
    Splitter4->Minimum = 300;
    Splitter4->Maximum = 75;
    Splitter4->DrawTransparent = true;

    for (platform::Label **label : {&txtTitleCount, &txtDescriptionCount}) {
        const bool title = label == &txtTitleCount;
        *label = makeLabel(PagePanel1->page(title ? 1 : 2), QStringLiteral("Characters:"), true);
        (*label)->setObjectName(title ? QStringLiteral("txtTitleCount") : QStringLiteral("txtDescriptionCount"));
        (*label)->setTextColor(QColor(0x67, 0x67, 0x67));
    }
    place(txtTitleCount, 506, 100, 346, 20, LockLeft | LockTop);
    place(txtDescriptionCount, 539, 165, 346, 20, LockLeft | LockTop);

    TigerButton1 = new TigerButton(PagePanel1->page(0));
    TigerButton1->setObjectName(QStringLiteral("TigerButton1"));
    place(TigerButton1, 577, 30, 128, 16, LockLeft | LockTop);
    TigerButton1->setCaption(QStringLiteral("Get Competitors..."));
    TigerButton1->HasMenu = false;
    TigerButton1->AlignCaption = 2;
    TigerButton1->setEnabled(false);

    LStkeywords = new LSTLocalKeywordListing(c);
    LStkeywords->setObjectName(QStringLiteral("LStkeywords"));
    place(LStkeywords, 206, -1, 172, 521, LockLeft | LockTop | LockBottom);
    applyListLook(*LStkeywords);
    setListColumns(*LStkeywords, {QStringLiteral("Keywords")}, QStringLiteral("100%"));
    LStkeywords->setSelectionType(1);
    LStkeywords->setDefaultRowHeight(22);
    LStkeywords->ShowHelpTag = true;
    LStkeywords->UseAlternateRows = true;
    LStkeywords->UseGradient = true;
    LStkeywords->installEventFilter(this);

    Splitter1 = new Splitter(c);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Straddles the border between the page list, which ends at 207, and the keyword list, which
    // starts at 206; the splitter spans 201 to 212. It is created after both lists, and Qt stacks
    // a later sibling above earlier ones, so the mouse reaches it first.
    place(Splitter1, 201, -15, 11, 535, LockTop | LockBottom);
    Splitter1->Minimum = 75;
    Splitter1->Maximum = 400;
    Splitter1->DrawTransparent = true;

    ProgressBar1 = new QProgressBar(c);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    place(ProgressBar1, 706, 527, 189, 20, LockRight | LockBottom);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);

    // Parented to the window, not to the content area: placeChrome() sets it above m_content.
    TBLocalAnalysis1 = new TBLocalAnalysis(this);
    TBLocalAnalysis1->setObjectName(QStringLiteral("TBLocalAnalysis1"));

    Splitter3 = new Splitter(c);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));
    place(Splitter3, 372, -15, 11, 535, LockTop | LockBottom);
    Splitter3->Minimum = 0;
    Splitter3->Maximum = 550;
    Splitter3->DrawTransparent = true;

    SplitContent = new Splitter(c);
    SplitContent->setObjectName(QStringLiteral("SplitContent"));
    place(SplitContent, 378, 317, 831, 8, LockLeft | LockRight | LockBottom);
    SplitContent->Minimum = 0;
    SplitContent->Maximum = 0;
    SplitContent->DrawTransparent = false;

    btnApply = new cTexturedButton(c);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    place(btnApply, 1094, 527, 95, 22, LockRight | LockBottom);
    btnApply->Caption = QStringLiteral("Apply");

    btnApplyAll = new cTexturedButton(c);
    btnApplyAll->setObjectName(QStringLiteral("btnApplyAll"));
    place(btnApplyAll, 987, 527, 95, 22, LockRight | LockBottom);
    btnApplyAll->Caption = QStringLiteral("Apply All");
    for (cTexturedButton *button : {btnApply, btnApplyAll})
        button->setEnablePress(true);

    // The three timers start switched off and only get their periods, in milliseconds, here; their
    // handlers are bound later in bindEvents().
    TMRSelection.setMode(platform::Timer::ModeOff);
    TMRSelection.setPeriod(250);

    CBAdd = new canvasbutton(c);
    CBAdd->setObjectName(QStringLiteral("CBAdd"));
    place(CBAdd, 329, 531, 16, 16, LockBottom);
    CBRemove = new canvasbutton(c);
    CBRemove->setObjectName(QStringLiteral("CBRemove"));
    place(CBRemove, 350, 531, 16, 16, LockBottom);
    for (canvasbutton *button : {CBAdd, CBRemove}) {
        button->setUseGraphics(true);
        button->preventRetinaScaling = true;
        button->setEnablePress(true);
    }

    TMRCheckDoneLoading.setMode(platform::Timer::ModeOff);
    TMRCheckDoneLoading.setPeriod(10);
    TMRUpdateTips.setMode(platform::Timer::ModeOff);
    TMRUpdateTips.setPeriod(200);

    m_reportPane = new LocalReportPane(c);
    m_reportPane->setObjectName(QStringLiteral("MBSHTMLViewer"));
    place(m_reportPane, 378, 325, 831, 194, LockLeft | LockRight | LockBottom);
    // The factory may be unset or may return null; both end in the built-in HTMLViewer.
    // MBSHTMLViewer is set only in that case, which is why the code further down tests it before
    // use.
    QWidget *view = reportViewFactory() ? reportViewFactory()(m_reportPane) : nullptr;
    if (view == nullptr) {
        MBSHTMLViewer = new HTMLViewer(m_reportPane);
        view = MBSHTMLViewer;
    }
    // The cast finds the ReportView side of whatever widget was supplied. A factory must therefore
    // return a widget that also implements ReportView: Report() dereferences the result without a
    // test of its own, and the assert below is compiled out of release builds.
    m_report = dynamic_cast<ReportView *>(view);
    Q_ASSERT(m_report != nullptr);
    m_reportPane->setView(view);
    // The view answers the Edit menu itself while it has the focus.

    // The bottom bar's Reports and SEO Details buttons.
    PushButton1 = new QPushButton(QStringLiteral("Reports"), c);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton2 = new QPushButton(QStringLiteral("SEO Details"), c);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    place(PushButton1, 20, 527, 90, 22, LockLeft | LockBottom);
    place(PushButton2, 115, 527, 90, 22, LockLeft | LockBottom);

    // Keyboard focus order among the window's controls, then within the detail pages.
    setTabOrder(MBSHTMLViewer ? static_cast<QWidget *>(MBSHTMLViewer) : m_reportPane, LSTWebPages);
    // Each call puts its second widget right after the first, so the calls must stay in chain
    // order: report, page list, keywords, detail panel.
    setTabOrder(LSTWebPages, LStkeywords);
    setTabOrder(LStkeywords, PagePanel1);
    setTabOrder(TBSearchEngines, LSTSEResults);
    setTabOrder(LSTSEResults, TigerButton1);
    setTabOrder(txtTitle, txtTitleCount);
    setTabOrder(chkIndex, chkLanguage);
    setTabOrder(chkLanguage, chkFollowAllLinks);
    setTabOrder(chkFollowAllLinks, popLanguage);
    setTabOrder(popLanguage, chkrevisit);
    setTabOrder(chkrevisit, txtRevisit);
    setTabOrder(LSTOutgoinglinks, LSTIncomingLinks);
    setTabOrder(LSTImages, CVPicturePreview);
    setTabOrder(CEContent, verticalSB);
    setTabOrder(verticalSB, horizontalSB);
}

// ---------------------------------------------------------------------------------------------------
// Bindings

void WNDAnalysisLocal::bindEvents()
{
    // These handlers hold a plain pointer to the window, which is why the destructor deletes the
    // controls while the window's members still exist.
    LSTWebPages->onSelectPage = [this](const QString &text, qint64 id) { LSTWebPages_SelectPage(text, id); };
    LSTWebPages->onGetButtonCaption = [this](int row) { return LSTWebPages_GetButtonCaption(row); };
    LSTWebPages->onAddPageToDB = [this](const platform::FolderItem &file, bool flag) {
        return LSTWebPages_AddPageToDB(file, flag);
    };
    LSTWebPages->onLastSelectedRow = [this](int row) { return LSTWebPages_LastSelectedRow(row); };
    LSTWebPages->onLoadingWebsiteComplete = [this] { LSTWebPages_LoadingWebsiteComplete(); };
    LSTWebPages->onDroppedOnRow = [this](int row, platform::DragItem &item) { LSTWebPages_DroppedOnRow(row, item); };
    LSTWebPages->onDoneLoadingFilesStillInThread = [this] { LSTWebPages_DoneLoadingFilesStillInThread(); };
    LSTWebPages->onMultipleRowsSelected = [this] { LSTWebPages_MultipleRowsSelected(); };
    // The list asks the window for its progress sheet, so a progressSheetFactory set on the window
    // serves the list as well.
    LSTWebPages->sheetFactory = [this] { return NewProgressSheet(); };

    Splitter1->onOpen = [this] { Splitter1_Open(); };
    Splitter1->onCustomPaint = [this](platform::Graphics &g) { Splitter1_CustomPaint(g); };
    Splitter1->onAdjustMinMax = [this](int x, int y) { Splitter1_AdjustMinMax(x, y); };
    Splitter1->onSplit = [this] { Splitter1_Split(); };

    LStkeywords->onCellAction = [this](int row, int column) { LStkeywords_CellAction(row, column); };
    LStkeywords->onChange = [this] { LStkeywords_Change(); };
    LStkeywords->onOpen = [this] { LStkeywords_Open(); };
    LStkeywords->onKeyDown = [this](const QString &key) { return LStkeywords_KeyDown(key); };

    CBAdd->onOpen = [this] { CBAdd_Open(); };
    CBAdd->onAction = [this] { CBAdd_Action(); };
    CBRemove->onOpen = [this] { CBRemove_Open(); };
    CBRemove->onAction = [this] { CBRemove_Action(); };

    Splitter3->onOpen = [this] { Splitter3_Open(); };
    Splitter3->onSplit = [this] { Splitter3_Split(); };
    Splitter3->onCustomPaint = [this](platform::Graphics &g) { Splitter3_CustomPaint(g); };
    Splitter3->onAdjustMinMax = [this](int x, int y) { Splitter3_AdjustMinMax(x, y); };

    TBLocalAnalysis1->onAction = [this](platform::ToolButton &item) { TBLocalAnalysis1_Action(item); };
    TBLocalAnalysis1->onOpen = [this] { TBLocalAnalysis1_Open(); };

    GBSuggestions->onOpen = [this] { GBSuggestions_Open(); };
    GBSuggestions->onButtonAction = [this](GradientButton &button, int index) { GBSuggestions_ButtonAction(button, index); };

    TBSearchEngines->onChange = [this] { TBSearchEngines_Change(); };
    TigerButton1->onAction = [this] { TigerButton1_Action(); };

    txtTitle->onLostFocus = [this] { txtTitle_LostFocus(); };
    txtTitle->onUpdateTextCount = [this](int characters, int words) { txtTitle_UpdateTextCount(characters, words); };
    txtTitle->onTextChange = [this] { txtTitle_TextChange(); };
    txtDescription->onUpdateTextCount = [this](int characters, int words) {
        txtDescription_UpdateTextCount(characters, words);
    };
    txtDescription->onTextChange = [this] { txtDescription_TextChange(); };

    chkIndex->onAction = [this] { chkIndex_Action(); };
    chkLanguage->onAction = [this] { chkLanguage_Action(); };
    chkFollowAllLinks->onAction = [this] { chkFollowAllLinks_Action(); };
    popLanguage->onOpen = [this] { popLanguage_Open(); };
    popLanguage->onUserSelected = [this] { popLanguage_UserSelected(); };
    chkrevisit->onAction = [this] { chkrevisit_Action(); };
    txtRevisit->onTextChange = [this] { txtRevisit_TextChange(); };

    LSTHeaders->onCellAction = [this](int row, int column) { LSTHeaders_CellAction(row, column); };
    LSTHeaders->onOpen = [this] { LSTHeaders_Open(); };
    LSTHeaders->onDoubleClickRow = [this](int row) { LSTHeaders_DoubleClick(row); };

    splitLinks->onSplit = [this] { splitLinks_Split(); };
    splitLinks->onOpen = [this] { splitLinks_Open(); };

    LSTOutgoinglinks->onOpen = [this] { LSTOutgoinglinks_Open(); };
    LSTOutgoinglinks->onCellAction = [this](int row, int column) { LSTOutgoinglinks_CellAction(row, column); };
    LSTOutgoinglinks->onCellTextPaint = [this](platform::Graphics &g, int row, int column, int x, int y) {
        return LSTOutgoinglinks_CellTextPaint(g, row, column, x, y);
    };
    LSTOutgoinglinks->onDoubleClickRow = [this](int row) { LSTOutgoinglinks_DoubleClick(row); };

    LSTIncomingLinks->onCellAction = [this](int row, int column) { LSTIncomingLinks_CellAction(row, column); };
    LSTIncomingLinks->onCellTextPaint = [this](platform::Graphics &g, int row, int column, int x, int y) {
        return LSTIncomingLinks_CellTextPaint(g, row, column, x, y);
    };
    LSTIncomingLinks->onMouseDown = [this](int x, int y) { return LSTIncomingLinks_MouseDown(x, y); };
    LSTIncomingLinks->onMouseUp = [this](int x, int y) { LSTIncomingLinks_MouseUp(x, y); };

    LSTImages->onChange = [this] { LSTImages_Change(); };
    LSTImages->onOpen = [this] { LSTImages_Open(); };
    LSTImages->onCellAction = [this](int row, int column) { LSTImages_CellAction(row, column); };
    LSTImages->onDoubleClickRow = [this](int row) { LSTImages_DoubleClick(row); };

    CEContent->onOpen = [this] { CEContent_Open(); };
    CEContent->onUseBackgroundColorForLine = [this](int line, QColor &color) {
        return CEContent_UseBackgroundColorForLine(line, color);
    };
    connect(verticalSB, &QScrollBar::valueChanged, this, [this] { verticalSB_ValueChanged(); });
    connect(horizontalSB, &QScrollBar::valueChanged, this, [this] { horizontalSB_ValueChanged(); });

    SplitContent->onOpen = [this] { SplitContent_Open(); };
    SplitContent->onSplit = [this] { SplitContent_Split(); };

    // Bound only for the built-in viewer. The completion flag is ignored, and the handler gets the
    // address the viewer shows at that moment.
    if (MBSHTMLViewer != nullptr)
        MBSHTMLViewer->onDocumentComplete = [this](bool) { MBSHTMLViewer_DocumentComplete(MBSHTMLViewer->url().toString()); };

    btnApplyAll->onAction = [this] { btnApplyAll_Action(); };
    btnApply->onAction = [this] { btnApply_Action(); };
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    // The plain QPushButtons have no onOpen field, so their open handlers are called directly,
    // once the controls and the button bindings above are in place.
    PushButton1_Open();
    PushButton2_Open();

    TMRSelection.onAction = [this](platform::Timer &) { TMRSelection_Action(); };
    TMRCheckDoneLoading.onAction = [this](platform::Timer &) { TMRCheckDoneLoading_Action(); };
    TMRUpdateTips.onAction = [this](platform::Timer &) { TMRUpdateTips_Action(); };
}

// ---------------------------------------------------------------------------------------------------
// Placing: the toolbar and content under the menu bar, the edge locks on a resize

void WNDAnalysisLocal::placeChrome()
{
    // Called for each resize event and once from CreateControls(). WindowFrame::place() returns
    // the content's new size, and when that is unchanged the edge locks are not applied.
    const QSize now = WindowFrame::place(this, TBLocalAnalysis1, m_content);
    if (now != m_contentSize) {
        const QSize old = m_contentSize;
        m_contentSize = now;
        // Event_Resizing() runs before the locks move anything, and only when the height differs:
        // from 1209x550 to 1300x550 just the locks are applied.
        if (now.height() != old.height())
            Event_Resizing();
        applyLocks(m_content, old, now);
    }
}

// Moves the locked children of one container by the change from oldSize to newSize. For the
// content area this may resize the detail panel, whose pages then come back here as containers of
// their own; the test for m_content ends the recursion there.
void WNDAnalysisLocal::applyLocks(QWidget *container, QSize oldSize, QSize newSize)
{
    m_locks.apply(container, oldSize, newSize);
    if (container == m_content && PagePanel1->size() != m_panelSize)
        panelResized();
}

void WNDAnalysisLocal::panelResized()
{
    const QSize old = m_panelSize;
    m_panelSize = PagePanel1->size();
    // A stacked widget sizes only its current page by itself. All eight are sized here, hidden
    // ones too, so that a page shown later already has its controls in place.
    for (int i = 0; i < kPages; ++i) {
        QWidget *page = PagePanel1->page(i);
        page->setGeometry(0, 0, m_panelSize.width(), m_panelSize.height());
        applyLocks(page, old, m_panelSize);
    }
}

void WNDAnalysisLocal::resizeEvent(QResizeEvent *event)
{
    // The content is placed before Event_Resized(), so that handler sees the controls at their new
    // geometry.
    BorderWindow::resizeEvent(event);
    placeChrome();
    Event_Resized();
}

// Installed on the keyword list and the revisit field. Returning true swallows the key; anything
// else goes to the base class.
bool WNDAnalysisLocal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The window's KeyDown sees the keyword list's keys before the list (the only focus it acts on),
        // and lets every key go on.
        if (watched == LStkeywords) {
            // Stored before Event_KeyDown() because that call carries only the key's text.
            m_keyModifiers = key->modifiers();
            // The key is named "=" by its code, since with a modifier such as Ctrl held
            // key->text() need not be the plain character.
            Event_KeyDown(key->key() == Qt::Key_Equal ? QStringLiteral("=") : key->text());
        } else if (watched == txtRevisit) {
            const QString text = key->text();
            // Backspace gives a control character and the arrow keys give no text, so neither
            // counts as typed and both reach the field, as do Ctrl shortcuts.
            const bool typed = !text.isEmpty() && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier);
            if (typed) {
                // Selected characters are about to be replaced, so they do not count. In "30" with
                // the "0" selected one character is kept and a digit is let in; with no selection
                // two are kept and the key is swallowed.
                const int kept = int(txtRevisit->Text().size()) - txtRevisit->SelLength();
                if (!text[0].isDigit() || kept >= 2)
                    return true;
            }
        }
    }
    return BorderWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// Messages

bool WNDAnalysisLocal::SendMessage(const QString &name, const QVariant &value)
{
    // The engine gets the message first, and its answer is what the caller receives; the timer
    // start below does not change it.
    const bool handled = m_project->SendMessage(name, value);
    // New keywords reanalyse the page: the report tables follow once it is shown.
    if (MessageNames::matches(name, MessageNames::kNewKeywords))
        TMRCheckDoneLoading.setMode(platform::Timer::ModeMultiple);
    return handled;
}

// ---------------------------------------------------------------------------------------------------
// The engine's view of the window

void WNDAnalysisLocal::ClearPageList()
{
    LSTWebPages->DeleteAllRows();
}

void WNDAnalysisLocal::StartLoadingSiteFolder(const platform::FolderItem &folder)
{
    LSTWebPages->AddSiteFolder(folder);
}

int WNDAnalysisLocal::SelectedRow() const
{
    return LSTWebPages->ListIndex();
}

int WNDAnalysisLocal::SelectedRowCount() const
{
    return LSTWebPages->SelCount();
}

qint64 WNDAnalysisLocal::SelectedPageId() const
{
    return LSTWebPages->GetSelectedWebPageId();
}

QString WNDAnalysisLocal::SelectedRowText() const
{
    // ListIndex() is negative when no row is selected; the text is empty then.
    const int row = LSTWebPages->ListIndex();
    return row < 0 ? QString() : LSTWebPages->Cell(row, 0);
}

// Collects the selection in list order, top to bottom. The site row comes along with both its site
// flag and its folder flag set, and folder rows carry id 0, so a caller after pages has to look at
// the flags.
QList<PageRow> WNDAnalysisLocal::SelectedRows() const
{
    QList<PageRow> rows;
    for (int row = 0; row < LSTWebPages->ListCount(); ++row) {
        if (!LSTWebPages->Selected(row))
            continue;
        const cPageItem item = LSTWebPages->GetPageItem(row);
        rows << PageRow{item.GetFolderitem(), item.id, item.isSiteFolder, item.fileType == 1};
    }
    return rows;
}

void WNDAnalysisLocal::SelectRow(int row)
{
    // A row beyond the end clears the selection: with 5 rows, 4 selects the last one and 5 becomes
    // -1.
    LSTWebPages->setListIndex(row < LSTWebPages->ListCount() ? row : -1);
}

void WNDAnalysisLocal::SetPageListEnabled(bool enabled)
{
    LSTWebPages->setEnabled(enabled);
}

void WNDAnalysisLocal::SetTitle(const QString &title)
{
    setTitle(title + QStringLiteral("[*]"));
}

void WNDAnalysisLocal::SetModified(bool modified)
{
    setWindowModified(modified);
}

void WNDAnalysisLocal::SetApplyEnabled(bool enabled)
{
    btnApply->SetEnabled(enabled);
}

void WNDAnalysisLocal::SetApplyAllEnabled(bool enabled)
{
    btnApplyAll->SetEnabled(enabled);
}

// A queued call runs from the event loop, after the engine's call has returned. With the window as
// its context it is dropped if the window is deleted before that.
void WNDAnalysisLocal::CloseWindow()
{
    // Called from the end of a run the window itself may be closing for: close after the call returns.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

// Each call gives the caller a new sheet to own. A set progressSheetFactory wins over the built-in
// sheet, which gets this window as parent.
std::unique_ptr<ProgressSheet> WNDAnalysisLocal::NewProgressSheet()
{
    if (progressSheetFactory)
        return progressSheetFactory();
    return std::make_unique<WNDLoadingProgress>(this);
}

ReportView &WNDAnalysisLocal::Report()
{
    return *m_report;
}

double WNDAnalysisLocal::ScaleFactor() const
{
    // Taken from the window at each call, because the ratio can change when the window moves to a
    // screen of another density.
    return devicePixelRatioF();
}

QString WNDAnalysisLocal::SelectedSuggestionCaption() const
{
    return GBSuggestions->GetSelectedButtonCaption();
}

bool WNDAnalysisLocal::OptionKeyDown() const
{
    // Queries the keyboard itself: keyboardModifiers() would give the state as of the last event
    // Qt handled, which may be out of date here.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

void WNDAnalysisLocal::ShowSavedTagsDialog()
{
    // One dialog per window, made on first use and kept in m_savedTags for later calls.
    if (!m_savedTags)
        m_savedTags = new WNDUpdateFromSavedTags(this);
    // ShowME() takes the database by reference, so it must exist; without a database nothing is
    // shown. The window passes itself as the dialog's messenger, so messages sent to that receiver
    // arrive in SendMessage().
    if (m_project->Database() != nullptr)
        m_savedTags->ShowME(*m_project->Database(), m_project->SiteFolder(), this);
}

void WNDAnalysisLocal::CloseSavedTagsDialog()
{
    if (m_savedTags)
        m_savedTags->close();
}
