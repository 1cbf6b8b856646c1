// The suggestion strip, the title and description, the detail lists and meta-tag options, and the
// page-detail loader.
#include "PaneRules.h"
#include "WNDAnalysisLocal.h"

#include <db/DBAnalyze.h>
#include <db/LinkItem.h>
#include <foundation/FileCommands.h>
#include <foundation/RelativePath.h>
#include <foundation/mURLs.h>
#include <platform/ui/Graphics.h>
#include <ui/WindowHelpers.h>

#include <QFontMetrics>
#include <QImage>

#include <vector>

namespace {

// The order of these captions is the order of PagePanel1's panels, because the strip's action
// turns a button's position into a panel number. "Links" is entry 5 here, becomes button 6 behind
// the "Show: " label, and opens panel 5. A caption added or moved needs the same change in the
// panels.
constexpr const char *kStripCaptions[] = {"Results", "Title", "Description", "Meta Tags",
                                          "Headers", "Links",  "Images",      "Content"};
// Starting limit for the links bar. Splitter3_Split replaces it with that bar's left edge plus 100
// as soon as the bar is moved.
constexpr int kLinksBarMinimum = 475;
constexpr int kIncomingCaptionOffset = 11;

QString elided(const platform::Graphics &g, const QString &text, int width)
{
    // The clamp covers callers that subtract a margin first: a column 20 wide less 27 gives -7,
    // which becomes 0.
    return QFontMetrics(g.font()).elidedText(text, Qt::ElideRight, qMax(0, width));
}

// Column 0 of a link list shows the row tag: the link's display text, or what the user typed.
bool drawAnchorCell(MegaListbox &list, platform::Graphics &g, int row)
{
    // A row at or past the count has no tag to read, so nothing is drawn and the caller gets
    // false.
    if (row >= list.ListCount())
        return false;
    // Centres the text vertically, then moves down to the baseline: row height 20, text height 14
    // and ascent 11 give 3 + 11 = 14.
    const int baseline = (list.DefaultRowHeight() - g.TextHeight()) / 2 + g.TextAscent();
    g.DrawString(elided(g, list.RowTag(row).toString(), list.ColumnWidthActual(0)), 1, baseline);
    return true;
}

// The column under the last press in a list (its double click follows that press).
int pressedColumn(const MegaListbox &list, QPoint press)
{
    return list.ColumnFromXY(press.x(), press.y());
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Suggestion strip

void WNDAnalysisLocal::GBSuggestions_Open()
{
    GBSuggestions->TextSize = 11;
    auto show = std::make_shared<GradientButton>(QStringLiteral("Show: "));
    show->isText = true;
    GBSuggestions->AddButton(show);
    for (const char *caption : kStripCaptions) {
        auto button = std::make_shared<GradientButton>(QString::fromLatin1(caption));
        button->Sticky = true;
        // The count is 1 just while the label is the sole entry, so "Results" is the button that
        // starts pressed.
        if (GBSuggestions->Count() == 1)
            button->setPressed(true);
        GBSuggestions->AddButton(button);
    }
}

void WNDAnalysisLocal::GBSuggestions_ButtonAction(GradientButton &button, int index)
{
    // Index 0 is the "Show: " label, which has no panel; a negative index is no button.
    if (index <= 0)
        return;
    // Makes the strip act like radio buttons: the others are released, and the one just pressed is
    // skipped so that it keeps its own state.
    for (int i = 0; i < GBSuggestions->Count(); ++i) {
        GradientButton *other = GBSuggestions->Button(i);
        if (other != nullptr && other != &button)
            other->setValue(0);
    }
    GBSuggestions->update();
    m_project->ShowAppropriateTips();
    // Takes off the label's place: button 1 ("Results") shows panel 0 and button 8 ("Content")
    // shows panel 7.
    PagePanel1->setValue(index - 1);
}

// ---------------------------------------------------------------------------------------------------
// Title and description

void WNDAnalysisLocal::txtTitle_LostFocus()
{
    const QString text = txtTitle->Text();
    const QString line = PaneRules::TitleWithoutLineBreaks(text);
    // The field is rewritten just when the cleaned line differs, so leaving an untouched title
    // changes nothing.
    if (line != text)
        txtTitle->SetTextNoTextChange(line);
}

void WNDAnalysisLocal::txtTitle_UpdateTextCount(int characters, int words)
{
    txtTitleCount->setText(PaneRules::CounterText(characters, words));
}

// The new text isn't stored here. The page is marked unsaved, and Panes() reads the field when the
// page is stored.
void WNDAnalysisLocal::txtTitle_TextChange()
{
    paneEdited();
}

void WNDAnalysisLocal::txtDescription_UpdateTextCount(int characters, int words)
{
    txtDescriptionCount->setText(PaneRules::CounterText(characters, words));
}

void WNDAnalysisLocal::txtDescription_TextChange()
{
    paneEdited();
}

// ---------------------------------------------------------------------------------------------------
// Meta-tag options

void WNDAnalysisLocal::chkIndex_Action()
{
    paneEdited();
}

void WNDAnalysisLocal::chkLanguage_Action()
{
    paneEdited();
}

void WNDAnalysisLocal::chkFollowAllLinks_Action()
{
    paneEdited();
}

void WNDAnalysisLocal::chkrevisit_Action()
{
    // The days field can be typed in just while the box is ticked. The loader sets the box without
    // this action and so enables the field itself.
    txtRevisit->setEnabled(chkrevisit->Value());
    paneEdited();
}

void WNDAnalysisLocal::popLanguage_UserSelected()
{
    paneEdited();
}

void WNDAnalysisLocal::txtRevisit_TextChange()
{
    paneEdited();
}

// ---------------------------------------------------------------------------------------------------
// Headings, links and images

void WNDAnalysisLocal::LSTHeaders_Open()
{
    // The heading text can be edited; the level in column 1 is shown for reading.
    LSTHeaders->setColumnType(0, platform::Listbox::TypeEditable);
}

void WNDAnalysisLocal::LSTHeaders_CellAction(int, int)
{
    paneEdited();
}

void WNDAnalysisLocal::LSTHeaders_DoubleClick(int)
{
}

void WNDAnalysisLocal::splitLinks_Open()
{
    splitLinks->AvoidControls << StaticText5 << txtOutgoingLinks;
    splitLinks->Minimum = kLinksBarMinimum;
}

void WNDAnalysisLocal::splitLinks_Split()
{
    // Keeps the caption over the right-hand list as the bar moves: a bar at x 500 puts it at 511,
    // with its height in the window unchanged.
    StaticText5->move(splitLinks->x() + kIncomingCaptionOffset, StaticText5->y());
}

void WNDAnalysisLocal::LSTOutgoinglinks_Open()
{
    // Columns 0 (anchor) and 2 (title) can be edited, and these are the two that Panes() reads
    // back. Column 1 holds the link's URL.
    LSTOutgoinglinks->setColumnType(0, platform::Listbox::TypeEditable);
    LSTOutgoinglinks->setColumnType(2, platform::Listbox::TypeEditable);
    // The double click edits the cell under the press that began it.
    LSTOutgoinglinks->onMouseDown = [this](int x, int y) {
        m_outgoingPress = QPoint(x, y);
        return false;
    };
}

void WNDAnalysisLocal::LSTOutgoinglinks_CellAction(int row, int column)
{
    // Column 0 is painted from the row tag and not from the cell, so the tag has to follow the
    // typed text; otherwise the list would go on showing the old anchor.
    if (column == 0 && row >= 0 && row < LSTOutgoinglinks->ListCount())
        LSTOutgoinglinks->setRowTag(row, PaneRules::AnchorRowTag(LSTOutgoinglinks->RowTag(row), LSTOutgoinglinks->Cell(row, 0)));
    paneEdited();
}

bool WNDAnalysisLocal::LSTOutgoinglinks_CellTextPaint(platform::Graphics &g, int row, int column, int, int)
{
    return column == 0 && drawAnchorCell(*LSTOutgoinglinks, g, row);
}

void WNDAnalysisLocal::LSTOutgoinglinks_DoubleClick(int row)
{
    // The event passes a row but no column, so the column comes from the press that onMouseDown
    // recorded.
    const int column = pressedColumn(*LSTOutgoinglinks, m_outgoingPress);
    if (row >= 0 && row < LSTOutgoinglinks->ListCount() && (column == 0 || column == 2))
        LSTOutgoinglinks->EditCell(row, column);
}

void WNDAnalysisLocal::LSTIncomingLinks_CellAction(int row, int column)
{
    if (column == 0 && row >= 0 && row < LSTIncomingLinks->ListCount())
        LSTIncomingLinks->setRowTag(row, PaneRules::AnchorRowTag(LSTIncomingLinks->RowTag(row), LSTIncomingLinks->Cell(row, 0)));
    paneEdited();
}

bool WNDAnalysisLocal::LSTIncomingLinks_CellTextPaint(platform::Graphics &g, int row, int column, int, int)
{
    if (column == 0)
        return drawAnchorCell(*LSTIncomingLinks, g, row);
    // Column 1 alone is left to paint here, with the target path and the go-to arrow; for other
    // columns and for rows past the end the answer is false.
    if (column != 1 || row >= LSTIncomingLinks->ListCount())
        return false;
    const bool selected = LSTIncomingLinks->Selected(row);
    // White text goes with the arrow picture chosen for a selected row; the colour must be set
    // before the text is drawn below.
    if (selected)
        g.setForeColor(QColor(0xFF, 0xFF, 0xFF));
    const platform::Picture &arrow = selected ? GLobals::GoToSelected : GLobals::GoToNormal;
    const int width = LSTIncomingLinks->ColumnWidthActual(1);
    if (!arrow.isNull())
        g.DrawPicture(arrow, width - PaneRules::kGoToStrip, (LSTIncomingLinks->DefaultRowHeight() - 12) / 2);
    const int baseline = (LSTIncomingLinks->GetRowHeight() - g.TextHeight()) / 2 + g.TextAscent();
    // The text starts at 5 and is cut to leave room for the arrow: in a column 200 wide it gets
    // 173, so it ends by 178 and leaves 22 clear on the right.
    g.DrawString(elided(g, LSTIncomingLinks->Cell(row, 1), width - 27), 5, baseline);
    return true;
}

bool WNDAnalysisLocal::LSTIncomingLinks_MouseDown(int x, int y)
{
    // The hit test gets the column's left edge and width together with the horizontal scroll
    // position. Its result is kept for the release, which LSTIncomingLinks_MouseUp handles.
    m_incomingArrowPressed = PaneRules::OnGoToArrow(x, y, LSTIncomingLinks->RowFromXY(x, y),
                                                    LSTIncomingLinks->ColumnFromXY(x, y), LSTIncomingLinks->ColumnLeft(1),
                                                    LSTIncomingLinks->ColumnWidthActual(1),
                                                    LSTIncomingLinks->ScrollPositionX());
    return m_incomingArrowPressed;
}

void WNDAnalysisLocal::LSTIncomingLinks_MouseUp(int x, int y)
{
    // The list reports every release: only one that ends a press on the arrow jumps.
    if (!m_incomingArrowPressed)
        return;
    // Cleared before the checks below, so a release outside the rows cancels the jump and can't
    // leave the flag set for the next release.
    m_incomingArrowPressed = false;
    const int row = LSTIncomingLinks->RowFromXY(x, y);
    const int column = LSTIncomingLinks->ColumnFromXY(x, y);
    if (row < 0 || column < 0)
        return;
    // The tag of cell 0 is the id that fillIncomingLinks put there.
    LSTWebPages->SelectPageById(LSTIncomingLinks->CellTag(row, 0).toLongLong());
}

void WNDAnalysisLocal::LSTImages_Open()
{
    LSTImages->setColumnType(0, platform::Listbox::TypeEditable);
    LSTImages->onMouseDown = [this](int x, int y) {
        m_imagesPress = QPoint(x, y);
        return false;
    };
}

void WNDAnalysisLocal::LSTImages_CellAction(int, int)
{
    paneEdited();
}

void WNDAnalysisLocal::LSTImages_DoubleClick(int row)
{
    // Just the alt text in column 0 opens for editing; a double click on the image name does
    // nothing.
    if (row >= 0 && row < LSTImages->ListCount() && pressedColumn(*LSTImages, m_imagesPress) == 0)
        LSTImages->EditCell(row, 0);
}

void WNDAnalysisLocal::LSTImages_Change()
{
    const int row = LSTImages->ListIndex();
    const platform::FolderItem &site = m_project->SiteFolder();
    // Without a selected image or a usable site folder there is nothing to resolve a path against,
    // so the preview is emptied.
    if (row < 0 || site.isNull() || !FileCommands::FileIsOK(site)) {
        CVPicturePreview->SetPicture(QImage());
        return;
    }
    const QString source = LSTImages->Cell(row, 1);
    // A full URL is fetched by the preview itself; other sources are resolved to a file from the
    // site folder and the file of the loaded page.
    if (mURLs::isFullURL(source)) {
        CVPicturePreview->GetRemoteImage(source);
        return;
    }
    const platform::FolderItem file = PaneRules::ImageFile(site, m_panesFile, source);
    // A missing file and one that does not decode both leave "No Picture".
    const bool usable = !file.isNull() && file.Exists() && !file.IsFolder();
    CVPicturePreview->SetPicture(usable ? QImage(file.NativePath()) : QImage());
}

// ---------------------------------------------------------------------------------------------------
// Edits and the panes' page

bool WNDAnalysisLocal::panesTakeEdits() const
{
    // Edits count just when the panes show the one selected page and no load is pending. If page 7
    // is loaded and the user picks page 9, this is false from the moment TMRSelection starts until
    // the loader has filled the panes for 9. The keyword handlers rely on the same test.
    return m_panesPage > 0 && !TMRSelection.isCounting() && LSTWebPages->SelCount() == 1
        && LSTWebPages->GetSelectedWebPageId() == m_panesPage;
}

void WNDAnalysisLocal::paneEdited()
{
    // Panes that still show another page than the selected one (the loader has not run for the
    // selection yet) take no edits: marking the selection would later store them into it.
    if (panesTakeEdits())
        m_project->SetDocumentUnsaved();
}

bool WNDAnalysisLocal::StorePanes(qint64 pageId)
{
    // The panes can be stored into no page but the one they were loaded from; an id of 0 or less
    // is refused as well.
    if (pageId <= 0 || pageId != m_panesPage)
        return false;
    // Read once, so that the values handed to the project and the ones kept as the new baseline
    // are the same.
    const PageEdits panes = Panes();
    // The project gets both the current values and those last loaded or stored. If it fails, the
    // baseline stays as it was, and a later try still sees the same differences.
    if (!m_project->UpdateDatabaseforURL(pageId, panes, m_panesLoaded))
        return false;
    // What is stored now is the project's value: a later store compares with it.
    m_panesLoaded = panes;
    return true;
}

// Takes a snapshot of the editable controls. The loader uses it for the baseline and StorePanes
// for the current state, so both sides of the comparison are read in the same way.
PageEdits WNDAnalysisLocal::Panes() const
{
    PageEdits edits;
    edits.title = txtTitle->Text();
    edits.description = txtDescription->Text();
    edits.keywords = LStkeywords->GetColumnAsArray(0);
    edits.languageChecked = chkLanguage->Value();
    edits.languageRow = popLanguage->ListIndex();
    // With no row selected the index is negative, and the tag stays empty instead of being read
    // from a row that doesn't exist.
    edits.languageTag = edits.languageRow >= 0 ? popLanguage->RowTag(edits.languageRow).toString() : QString();
    edits.revisitChecked = chkrevisit->Value();
    edits.revisitDays = txtRevisit->Text();
    edits.followLinks = chkFollowAllLinks->Value();
    edits.index = chkIndex->Value();
    // The lists taken from one listbox run in parallel: entry i of the alts and of the names
    // describes the same image. The same holds for heading texts with their ids, and for anchors,
    // ids and titles of links.
    edits.imageAlts = LSTImages->GetColumnAsArray(0);
    edits.imageNames = LSTImages->GetColumnAsArray(1);
    edits.headingTexts = LSTHeaders->GetColumnAsArray(0);
    edits.headingIds = LSTHeaders->GetColumnTagsAsArray(0);
    edits.linkAnchors = LSTOutgoinglinks->GetColumnAsArray(0);
    edits.linkIds = LSTOutgoinglinks->GetColumnTagsAsArray(0);
    edits.linkTitles = LSTOutgoinglinks->GetColumnAsArray(2);
    return edits;
}

// ---------------------------------------------------------------------------------------------------
// Page-detail loader

void WNDAnalysisLocal::clearPanes()
{
    // Reset before the controls are emptied: with no page set, panesTakeEdits() is false, so
    // change events raised by the clearing can't mark a page as unsaved.
    m_panesPage = -1;
    m_panesFile = platform::FolderItem();
    m_panesLoaded = PageEdits();
    LSTHeaders->DeleteAllRows();
    LStkeywords->DeleteAllRows();
    txtTitle->SetTextNoTextChange(QString());
    txtDescription->SetTextNoTextChange(QString());
    LSTImages->DeleteAllRows();
    LSTIncomingLinks->DeleteAllRows();
    LSTOutgoinglinks->DeleteAllRows();
}

void WNDAnalysisLocal::fillIncomingLinks(DBAnalyze &db, const QString &pageURL)
{
    // Guarded: a failure here leaves the rows listed so far, is logged, and the loader goes on.
    PaneRules::RunLogged(QStringLiteral("WNDAnalysisLocal.TMRSelection_Action: incoming links"), [&] {
        const QList<LinkItem> links = db.GetLinksToURL(pageURL, false, db.GetWebsiteFolder());
        const platform::FolderItem &site = m_project->SiteFolder();
        for (const LinkItem &link : links) {
            LSTIncomingLinks->AddRow(link.GetAnchor());
            const int row = LSTIncomingLinks->LastIndex();
            // The id is what a click on the arrow later uses to select the linking page.
            LSTIncomingLinks->setCellTag(row, 0, link.GetID());
            LSTIncomingLinks->setCell(row, 1, RelativePath::CreateRelativePath(site, link.GetURL(), false));
            LSTIncomingLinks->setCell(row, 2, link.GetTitle());
            // The row tag is the text that drawAnchorCell paints in column 0; the cell itself
            // keeps the plain anchor.
            LSTIncomingLinks->setRowTag(row, link.GetDisplayAnchor());
        }
    });
}

// Runs when TMRSelection fires, after the page selection has settled. It empties the panes, then
// either hands a site folder row to the site analysis, blanks the report when there is no single
// page, or fills the panes from the database and starts the page's analysis.
void WNDAnalysisLocal::TMRSelection_Action()
{
    ++m_loaderRuns;
    // The keyword list's selection change would analyse the page on its own while it is refilled.
    LStkeywords->NoChange = true;
    clearPanes();
    const qint64 id = LSTWebPages->GetSelectedWebPageId();
    const int selected = LSTWebPages->SelCount();
    // Apply is offered for a single selected page that has unsaved edits.
    btnApply->SetEnabled(selected == 1 && m_project->UnsavedFiles().contains(id));
    // Stops the tips check still pending from the previous page; it is started again once this
    // page is loaded.
    TMRCheckDoneLoading.setMode(platform::Timer::ModeOff);
    const bool onePage = id >= 1 && selected <= 1;
    PagePanel1->setEnabled(onePage);
    TigerButton1->setEnabled(onePage);
    TBSearchEngines->setEnabled(onePage);
    DBAnalyze *db = m_project->Database();
    const int current = LSTWebPages->ListIndex();
    if (db != nullptr && current >= 0 && LSTWebPages->isSiteFolder(current)) {
        // Each way out of the loader has to release NoChange, or the keyword list would stay mute
        // for the user's own selections.
        LStkeywords->NoChange = false;
        m_project->AnalyzeSiteFolder();
        return;
    }
    // No database, no page or several pages: the panes stay empty and the report is blanked.
    if (db == nullptr || id < 1 || selected > 1) {
        LStkeywords->NoChange = false;
        Report().LoadPage(QString(), platform::FolderItem());
        return;
    }

    for (const QString &keyword : PaneRules::SplitKeywords(db->GetKeywordsForURL(id)))
        LStkeywords->AddRow(keyword);
    LStkeywords->NoChange = false;
    // No keyword is selected now: the picker and results say so (the page is analysed below).
    refreshEnginePicker();
    txtTitle->SetTextNoTextChange(db->GetTitleForURL(id));
    txtDescription->SetTextNoTextChange(db->GetDescriptionForURL(id));

    const PaneRules::MetaOptions options = PaneRules::ReadMetaOptions(
        db->GetMetaTag(id, QStringLiteral("robots")), db->GetMetaTag(id, QStringLiteral("revisit-after")),
        db->GetMetaTag(id, QStringLiteral("content-language")));
    chkIndex->SetValueNoAction(options.index);
    chkFollowAllLinks->SetValueNoAction(options.follow);
    chkrevisit->SetValueNoAction(options.revisit);
    txtRevisit->SetTextNoTextChange(options.revisitDays);
    // The box was set without its action, which is what otherwise enables this field, so stored
    // days need it enabled here.
    if (!options.revisitDays.isEmpty() && !txtRevisit->isEnabled())
        txtRevisit->setEnabled(true);
    chkLanguage->SetValueNoAction(options.language);
    popLanguage->SelectRowTag(options.languageTag);

    QList<qint64> headingIds;
    QStringList levels;
    const QStringList headings = db->GetHeadersForURL(id, headingIds, levels);
    // The list was emptied above, so heading i lands in row i. value(i) gives 0 or an empty text
    // if the ids or levels are shorter than the headings.
    for (int i = 0; i < headings.size(); ++i) {
        LSTHeaders->AddRow(headings.at(i));
        LSTHeaders->setCellTag(i, 0, headingIds.value(i));
        LSTHeaders->setCell(i, 1, levels.value(i));
    }

    QStringList alts;
    const QStringList images = db->GetImagesAndAltsForURL(id, alts);
    for (int i = 0; i < images.size(); ++i) {
        LSTImages->AddRow(alts.value(i));
        LSTImages->setCell(i, 1, images.at(i));
    }

    const QString pageURL = db->GetFoundURLForId(id);
    fillIncomingLinks(*db, pageURL);

    for (const LinkItem &link : db->GetLinksForURL(id)) {
        LSTOutgoinglinks->AddRow(link.GetAnchor());
        const int row = LSTOutgoinglinks->LastIndex();
        LSTOutgoinglinks->setCell(row, 1, link.GetURL());
        LSTOutgoinglinks->setCell(row, 2, link.GetTitle());
        LSTOutgoinglinks->setCellTag(row, 0, link.GetID());
        LSTOutgoinglinks->setRowTag(row, link.GetDisplayAnchor());
    }

    CEContent->setText(db->GetBodyContent(id));
    // Set after the controls are filled: until here the page is -1, and events from the filling
    // count for no page.
    m_panesPage = id;
    m_panesFile = LSTWebPages->GetFolderItemForRow(current);
    // The baseline is read back from the controls and not taken from the database values, so a
    // change a control makes to its text on filling doesn't look like an edit. A control filled
    // after this line would.
    m_panesLoaded = Panes();

    // The empty keyword matches the list, where no row is selected after the refill.
    m_project->AnalyzePage(pageURL, QString(), id);
    TMRCheckDoneLoading.setMode(platform::Timer::ModeMultiple);
}

void WNDAnalysisLocal::TMRCheckDoneLoading_Action()
{
    m_project->ShowAppropriateTips();
    // The timer is started in repeating mode, and switching it off here makes it a single tick per
    // load or keyword selection.
    TMRCheckDoneLoading.setMode(platform::Timer::ModeOff);
}

void WNDAnalysisLocal::TMRUpdateTips_Action()
{
    m_project->UpdateTips();
}

void WNDAnalysisLocal::MBSHTMLViewer_DocumentComplete(const QString &)
{
    m_project->UpdateTips();
}
