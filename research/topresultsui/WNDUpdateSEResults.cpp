/*
 * Builds the sheet, places its controls by hand and connects them to a TopResultsCheck, which does
 * the fetching and parsing. Instance creates the window hidden, ShowMe fills the lists and shows
 * it, and PBCheckNow_Action passes the ticked rows to the check. Progress and the end of a check
 * come back through two callbacks set in the constructor. Cancel, Escape and CloseCurrent all lead
 * to closeEvent, which gives up the shared pointer and aborts the check.
 */
#include "WNDUpdateSEResults.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/kCommonStrings.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <platform/ui/Label.h>
#include <research/scriptsui/cLSTgroups.h>
#include <ui/IconCanvases.h>
#include <ui/MegaListbox.h>
#include <ui/Splitter.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The one window that Instance, Current and CloseCurrent share. QPointer turns null by itself when
// the window is deleted, so a deletion that bypasses closeEvent leaves no dangling pointer.
QPointer<WNDUpdateSEResults> &shared()
{
    static QPointer<WNDUpdateSEResults> instance;
    return instance;
}

QFont sized(int pixels, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

constexpr int kMargin = 20;
// The explanation text ends at 38 + 60 = 98, which leaves 6 pixels above the lists.
constexpr int kListTop = 104;
constexpr int kKeywordWidth = 240;
constexpr int kSplitterWidth = 8;
constexpr int kBottom = 56; // room under the lists for the bar and the buttons
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 26;

} // namespace

WNDUpdateSEResults *WNDUpdateSEResults::Instance()
{
    if (!shared())
        shared() = new WNDUpdateSEResults();
    return shared();
}

WNDUpdateSEResults *WNDUpdateSEResults::Current()
{
    return shared();
}

void WNDUpdateSEResults::CloseCurrent()
{
    // The local pointer is needed because closeEvent clears the shared one while close() is still
    // running.
    if (WNDUpdateSEResults *window = shared())
        window->close();
}

WNDUpdateSEResults::WNDUpdateSEResults(QWidget *parent) : QDialog(parent), m_check(std::make_unique<TopResultsCheck>())
{
    // Deletes the window after an accepted close; callers must not keep the pointer from Instance
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Update Search Engine Results"));
    // CustomizeWindowHint with only the title hint leaves the title bar without its usual buttons,
    // so the user leaves through Cancel or Escape.
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumSize(600, 400);
    resize(kDesignWidth, kDesignHeight);
    setSizeGripEnabled(true);

    cAppIcon1 = new cAppIcon(this);
    cAppIcon1->setGeometry(kMargin, 14, 64, 64);
    Label1 = new platform::Label(this);
    Label1->setFont(sized(13, true));
    Label1->setText(QStringLiteral("Check the top ranking websites for your targeted keywords"));
    StaticText1 = new platform::Label(this);
    StaticText1->setFont(sized(11));
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StaticText1->setText(QStringLiteral(
        "Select the keywords you want to update and then select the search engine you want optimize for and press the "
        "Get Results button. The top ranking websites will be retrieved and analyzed to help you optimize your site for "
        "better rankings."));

    LSTKeywords = new MegaListbox(this);
    LSTKeywords->setObjectName(QStringLiteral("LSTKeywords"));
    LSTKeywords->setColumnCount(2);
    // Column 0 holds the tick box and column 1 the keyword; the handlers below rely on these
    // numbers.
    LSTKeywords->setColumnWidths(QStringLiteral("22,*"));
    LSTKeywords->setHasHeading(true);
    LSTKeywords->setHeading(0, QStringLiteral(" "));
    LSTKeywords->setHeading(1, QStringLiteral("Keywords"));
    LSTKeywords->setColumnType(0, platform::Listbox::TypeCheckbox);
    LSTKeywords->setDefaultRowHeight(22);
    LSTKeywords->UseAlternateRows = true;
    LSTKeywords->EvenColor = QColor(0xED, 0xF3, 0xFE);
    LSTKeywords->OddColor = QColor(0xFF, 0xFF, 0xFF);
    LSTKeywords->drawRowBorders = true;
    LSTKeywords->setScrollBarHorizontal(false);
    LSTKeywords->setTextFont(QStringLiteral("SmallSystem"));
    LSTKeywords->setSelectionType(0);
    LSTKeywords->setColumnsResizable(false);
    LSTKeywords->onCellAction = [this](int, int) { EnableCheckButton(); };
    LSTKeywords->onDoubleClick = [this] { LSTKeywords_DoubleClick(); };

    Splitter1 = new Splitter(this);
    Splitter1->DrawTransparent = true;
    Splitter1->Minimum = kSplitterMargin;
    Splitter1->Maximum = kSplitterMargin;

    LSTSearchEngines = new cLSTgroups(this);
    LSTSearchEngines->setObjectName(QStringLiteral("LSTSearchEngines"));
    LSTSearchEngines->setHasHeading(true);
    LSTSearchEngines->setHeading(0, QStringLiteral("Search Engines"));
    LSTSearchEngines->setDefaultRowHeight(22);
    LSTSearchEngines->drawRowBorders = true;
    LSTSearchEngines->setTextFont(QStringLiteral("SmallSystem"));
    LSTSearchEngines->setSelectionType(0);
    LSTSearchEngines->onExpandRow = [this](int row, bool) { LSTSearchEngines_ExpandRow(row); };
    LSTSearchEngines->onCellAction = [this](int, int) { EnableCheckButton(); };

    PBStatus = new QProgressBar(this);
    PBStatus->setTextVisible(false);
    PBStatus->setRange(0, 100);
    PBStatus->setValue(0);
    PBCancel = new QPushButton(kCommonStrings::kCancel(), this);
    // In a dialog a focused push button becomes the default one; switched off here, so Enter does
    // not move from Get Results to Cancel.
    PBCancel->setAutoDefault(false);
    PBCancel->setFont(sized(12));
    PBCheckNow = new QPushButton(QStringLiteral("Get Results"), this);
    PBCheckNow->setDefault(true);
    PBCheckNow->setFont(sized(12));
    // Stays off until EnableCheckButton finds a tick in both lists.
    PBCheckNow->setEnabled(false);
    connect(PBCancel, &QPushButton::clicked, this, [this] { PBCancel_Action(); });
    connect(PBCheckNow, &QPushButton::clicked, this, [this] { PBCheckNow_Action(); });

    // Dragging the bar never moves the buttons.
    Splitter1->AvoidControls << PBCancel << PBCheckNow;

    setTabOrder(LSTKeywords, StaticText1);
    setTabOrder(StaticText1, LSTSearchEngines);
    setTabOrder(LSTSearchEngines, PBCheckNow);
    setTabOrder(PBCheckNow, PBCancel);

    // Both callbacks capture this window, so the check must not call them once the window is going
    // away; Abort takes care of that.
    m_check->onProgress = [this] { showProgress(); };
    m_check->onCheckEnded = [this] { EnableCheckButton(); };
    // Needs all controls to exist, so it comes last. It also uses up the first layout; the resize
    // event on showing already takes the branch that keeps the splitter's place.
    layoutControls();
}

// Covers a window destroyed without being closed, for example along with its parent. After
// closeEvent the second Abort returns at once.
WNDUpdateSEResults::~WNDUpdateSEResults()
{
    m_check->Abort();
}

// Places everything from the window's current size. At 600 by 463 the lists are 463 - 104 - 56 =
// 303 high, the keywords span 20 to 260, the splitter 260 to 268, and the engines get 600 - 268 -
// 20 = 312.
void WNDUpdateSEResults::layoutControls()
{
    const int w = width();
    const int h = height();
    Label1->setGeometry(96, 14, w - 96 - kMargin, 20);
    StaticText1->setGeometry(96, 38, w - 96 - kMargin, 60);
    const int listHeight = h - kListTop - kBottom;
    if (!m_laidOut) {
        // The first layout; afterwards the bar decides the lists' widths and a resize widens the right one.
        LSTKeywords->setGeometry(kMargin, kListTop, kKeywordWidth, listHeight);
        Splitter1->setGeometry(kMargin + kKeywordWidth, kListTop, kSplitterWidth, listHeight);
        const int left = kMargin + kKeywordWidth + kSplitterWidth;
        LSTSearchEngines->setGeometry(left, kListTop, w - left - kMargin, listHeight);
        m_laidOut = true;
    } else {
        // Takes x and width from the controls themselves, because the user may have dragged the
        // splitter since the last layout.
        LSTKeywords->setGeometry(LSTKeywords->x(), kListTop, LSTKeywords->width(), listHeight);
        Splitter1->setGeometry(Splitter1->x(), kListTop, kSplitterWidth, listHeight);
        const int left = LSTSearchEngines->x();
        // The floor of 40 keeps the width from reaching zero or below when the splitter stands far
        // to the right.
        LSTSearchEngines->setGeometry(left, kListTop, qMax(40, w - left - kMargin), listHeight);
    }
    const int buttonsTop = h - kMargin - kButtonHeight + 4;
    PBCheckNow->setGeometry(w - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    PBCancel->setGeometry(w - kMargin - 2 * kButtonWidth - 10, buttonsTop, kButtonWidth, kButtonHeight);
    // At a width of 600 the bar runs from 20 to 350, Cancel from 370 to 470 and Get Results from
    // 480 to 580.
    PBStatus->setGeometry(kMargin, buttonsTop + 5, w - 3 * kMargin - 2 * kButtonWidth - 10, 16);
}

void WNDUpdateSEResults::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutControls();
}

void WNDUpdateSEResults::ShowMe(messenger &feedback, qint64 pageId, DBAnalyze &db, const QString &, QWidget *parent)
{
    m_check->Open(feedback, db);
    QStringList pageKeywords;
    // A page without keywords yields one empty piece, which matches nothing because empty keywords
    // are skipped below.
    for (const QString &piece : db.GetKeywordsForURL(pageId).split(u','))
        pageKeywords << piece.trimmed();
    LSTKeywords->DeleteAllRows();
    for (const QString &keyword : db.GetDistinctKeywords()) {
        const QString text = keyword.trimmed();
        if (text.isEmpty())
            continue;
        LSTKeywords->AddRow(QString());
        const int row = LSTKeywords->LastIndex();
        LSTKeywords->setCell(row, 1, text);
        // Ticks set here do not enable Get Results; that also takes an engine, and ticking one
        // calls EnableCheckButton.
        if (pageKeywords.contains(text, Qt::CaseInsensitive))
            LSTKeywords->setCellCheck(row, 0, true);
    }
    QStringList countries;
    if (DBInternal *appDB = DBGlobals::MyDB())
        appDB->resultsGetSearchEngineCountries(countries);
    for (const QString &country : std::as_const(countries))
        LSTSearchEngines->AddGroup(country);

    if (parent && parentWidget() != parent) {
        // The flags are passed again because setParent alone would turn the sheet into an embedded
        // child. Changing the parent also hides the widget, so this has to come before show().
        setParent(parent, windowFlags());
        setWindowModality(Qt::WindowModal);
    } else if (!parent) {
        // Modality takes effect only when a window is shown, hence its place before show().
        // Without a parent there is no single window to block, so the whole application is
        // blocked.
        setWindowModality(Qt::ApplicationModal);
    }
    show();
    raise();
    activateWindow();

    // Also reached when there is no internal database. The opener is told and the sheet stays open
    // with an empty engine list.
    if (LSTSearchEngines->ListCount() == 0) {
        feedback.SendMessage(QString(MessageNames::kUpdateSearchEngineScripts), QString());
        return;
    }
    // From the last group up, so the groups above keep their row numbers.
    for (int row = LSTSearchEngines->ListCount() - 1; row >= 0; --row)
        LSTSearchEngines->setExpanded(row, true);
}

// Fills a country's group when it is expanded: the text of the group's row is the country to look
// up.
void WNDUpdateSEResults::LSTSearchEngines_ExpandRow(int row)
{
    DBInternal *appDB = DBGlobals::MyDB();
    if (appDB == nullptr)
        return;
    QStringList names;
    QList<qint64> ids;
    QStringList countries;
    appDB->ResultsGetSearchEngines(names, ids, countries, LSTSearchEngines->Cell(row, 0), QStringLiteral("country"));
    for (int i = 0; i < names.size(); ++i) {
        LSTSearchEngines->AddRow(names.at(i));
        // The row shows only the name, so the database id is stored with it as the tag. value(i)
        // gives 0 instead of failing should ids be shorter than names.
        LSTSearchEngines->setCellTag(LSTSearchEngines->LastIndex(), 0, QString::number(ids.value(i)));
    }
}

// Run after each change it depends on: a tick in either list, a double click on a keyword and the
// end of a check.
void WNDUpdateSEResults::EnableCheckButton()
{
    // One check at a time: a second press would put two queries on the one socket.
    PBCheckNow->setEnabled(!m_check->isChecking() && LSTKeywords->HasACheckedRow(0)
                           && LSTSearchEngines->HasACheckedRow(0));
}

void WNDUpdateSEResults::LSTKeywords_DoubleClick()
{
    // Negative when no row is selected, as after a double click on empty space.
    const int row = LSTKeywords->ListIndex();
    if (row < 0)
        return;
    LSTKeywords->setCellCheck(row, 0, !LSTKeywords->CellCheck(row, 0));
    // Called directly, so the button is right whether or not a tick set from code raises
    // onCellAction.
    EnableCheckButton();
}

void WNDUpdateSEResults::PBCheckNow_Action()
{
    const QStringList keywords = LSTKeywords->GetCheckedRowsAsText(1);
    if (m_check->isChecking())
        return;
    if (keywords.isEmpty()) {
        // Start returns false here but still clears the earlier results; the button keeps its
        // state, since no end of a check would follow to enable it again.
        m_check->Start(keywords, {});
        return;
    }
    // Off for the whole check; onCheckEnded brings it back through EnableCheckButton.
    PBCheckNow->setEnabled(false);
    m_check->Start(keywords, LSTSearchEngines->GetAllSelectedIds());
}

void WNDUpdateSEResults::showProgress()
{
    // The maximum goes first: QProgressBar ignores a value outside its range, so 5 of 6 would be
    // lost while the old maximum was still 2.
    PBStatus->setMaximum(m_check->ProgressMaximum());
    PBStatus->setValue(m_check->ProgressValue());
}

void WNDUpdateSEResults::PBCancel_Action()
{
    close();
}

// Does not call QDialog's handler, which would call reject(), and that closes the window again in
// this class.
void WNDUpdateSEResults::closeEvent(QCloseEvent *event)
{
    // Released now: a request after this makes a fresh window.
    if (shared() == this)
        shared() = nullptr;
    // May run inside the check's own final message, when the receiver closes the window in reply.
    // That works because the deletion after accept() is deferred, so the check still exists when
    // the call returns to it.
    m_check->Abort();
    event->accept();
}
