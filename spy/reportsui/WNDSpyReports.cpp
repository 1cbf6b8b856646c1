/*
 * Runs the report window: a list of sections, a popup of templates, a style sheet field and the
 * page view. Adding or editing a section, or applying a template, leads to CreateReport, which
 * hands the list's rows to a background build and shows the page in reportBuilt. The popup's rows
 * are the working store of the templates: they are filled once from ReportTemplates, changed in
 * place by save, rename and delete, and written back by Close. The four commands at the popup's
 * end are found by counting back from the last row, so the row order made in LoadTemplatesToPopup
 * must stay as it is.
 */
#include "WNDSpyReports.h"

#include "WNDAskReportName.h"
#include "WNDSummerizer.h"

#include <db/DBAnalyze.h>
#include <foundation/MGlobals.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/kCommonStrings.h>
#include <foundation/mLocalization.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/ui/Label.h>
#include <spy/filtersui/WNDFilterWindow.h>
#include <spy/filters/GroupFailure.h>
#include <spy/filtersui/cLibraryListbox.h>
#include <spy/reports/SpyReportBuild.h>
#include <ui/AddRemoveButtons.h>
#include <ui/EnhancedControls.h>
#include <ui/MegaListbox.h>
#include <ui/SpellCheckEditField.h>
#include <ui/TigerButton.h>

#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

namespace {

QPointer<WNDSpyReports> &shared()
{
    static QPointer<WNDSpyReports> instance;
    return instance;
}

constexpr int kMargin = 20;
constexpr int kViewLeft = kMargin + WNDSpyReports::kColumn + 16;

} // namespace

WNDSpyReports *WNDSpyReports::Instance()
{
    if (!shared() || shared()->isClosed())
        shared() = new WNDSpyReports(); // deletes itself when it closes
    return shared();
}

bool WNDSpyReports::hasInstance()
{
    return shared() && !shared()->isClosed();
}

WNDSpyReports::WNDSpyReports(QWidget *parent) : WindowMenuWindow(Document, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setTitle(QStringLiteral("Reports"));
    setClosesOnEscape(true); // as Close does
    // The left column is fixed; the view takes the rest.
    setMinimumSize(kViewLeft + 200, 560);
    resize(kWidth, kHeight);
    // There has to be a current template from the start, because "Save As..." copies it even when
    // none was chosen.
    CurrentReportTemplate = std::make_shared<ReportTemplate>();

    int y = 14;
    lblTemplates = new platform::Label(this);
    lblTemplates->setText(QStringLiteral("Templates:"));
    lblTemplates->setGeometry(kMargin, y, 72, 18);
    popTemplates = new TigerButton(this);
    popTemplates->HasMenu = true;
    popTemplates->text = mLocalization::kCustom();
    popTemplates->setGeometry(kMargin + 76, y, kColumn - 76, 18);
    popTemplates->onUserChange = [this] { popTemplates_UserChange(); };
    popTemplates->onChange = [this] { popTemplates_Change(); };

    y += 28;
    LSTFilters = new MegaListbox(this);
    LSTFilters->setColumnCount(1);
    LSTFilters->setHasHeading(true);
    LSTFilters->setHeading(0, QStringLiteral("Section Title"));
    LSTFilters->setSelectionType(0);
    // Flat: the list control reorders by drag only when not hierarchical, and folder rows have no use yet.
    LSTFilters->setHierarchical(false);
    LSTFilters->setDefaultRowHeight(22);
    LSTFilters->setEnableDragReorder(true);
    LSTFilters->setGeometry(kMargin, y, kColumn, 300);
    LSTFilters->onChange = [this] { LSTFilters_Change(); };
    LSTFilters->onDoubleClick = [this] { LSTFilters_DoubleClick(); };

    y += 300 + 8;
    PushButton2 = new QPushButton(QStringLiteral("Untitled"), this);
    PushButton2->setGeometry(kMargin, y, 90, 22);
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    PushButton1 = new QPushButton(QStringLiteral("Add Folder"), this);
    PushButton1->setGeometry(kMargin + 96, y, 90, 22);
    AddRemoveButtons1 = new AddRemoveButtons(this);
    AddRemoveButtons1->move(kMargin + kColumn - 45, y);
    AddRemoveButtons1->onOpen = [this] {
        AddRemoveButtons1->setAddEnabled(true);
        AddRemoveButtons1->setRemoveEnabled(false);
    };
    AddRemoveButtons1->onAdd = [this] { AddRemoveButtons1_Add(); };
    AddRemoveButtons1->onRemove = [this] { AddRemoveButtons1_Remove(); };

    y += 34;
    chkUseHeader = new EnhancedCheckbox(QStringLiteral("Add Header"), this);
    chkUseHeader->setGeometry(kMargin, y, 140, 20);
    chkUseHeader->onAction = [this] { chkUseHeader_Action(); };
    TBEditHeader = new TigerButton(this);
    TBEditHeader->text = QStringLiteral("Edit...");
    TBEditHeader->setGeometry(kMargin + kColumn - 70, y + 1, 70, 18);
    y += 26;
    chkUseFooter = new EnhancedCheckbox(QStringLiteral("Add Footer"), this);
    chkUseFooter->setGeometry(kMargin, y, 140, 20);
    chkUseFooter->onAction = [this] { chkUseFooter_Action(); };
    TBEditFooter = new TigerButton(this);
    TBEditFooter->text = QStringLiteral("Edit...");
    TBEditFooter->setGeometry(kMargin + kColumn - 70, y + 1, 70, 18);

    y += 30;
    txtStyledText = new SpellCheckEditField(this);
    // By here y is 440 (14 + 28 + 308 + 34 + 26 + 30), so the field gets kHeight - 460 and ends
    // one margin above the bottom of a window of the default height.
    txtStyledText->setGeometry(kMargin, y, kColumn, kHeight - y - kMargin);
    txtStyledText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtStyledText->setText(SpyReport::DefaultStyleSheet());

    m_pane = makeSpyReportPane(this);
    m_pane.widget->setGeometry(kViewLeft, 14, kWidth - kViewLeft - kMargin, kHeight - 14 - kMargin);

    buildStatus = new QWidget(this);
    buildStatus->setAutoFillBackground(true);
    lblBuildStatus = new platform::Label(buildStatus);
    btnStopBuild = new QPushButton(QStringLiteral("Stop"), buildStatus);
    connect(btnStopBuild, &QPushButton::clicked, this, [this] { stopBuilding(); });
    // Takes its place from the page view, so the view must have been made and placed first.
    placeBuildStatus();
    buildStatus->hide();
    runOpen();
}

WNDSpyReports::~WNDSpyReports() = default;

// Lays the strip over the top 30 pixels of the page view. In a view 600 wide the label runs from 8
// to 512 and the button from 516 to 596, which leaves 4 pixels at the right edge.
void WNDSpyReports::placeBuildStatus()
{
    const int width = m_pane.widget->width();
    buildStatus->setGeometry(m_pane.widget->x(), m_pane.widget->y(), width, 30);
    lblBuildStatus->setGeometry(8, 6, width - 8 - 80 - 8, 18);
    btnStopBuild->setGeometry(width - 80 - 4, 4, 80, 22);
}

void WNDSpyReports::resizeEvent(QResizeEvent *event)
{
    WindowMenuWindow::resizeEvent(event);
    // The view and the strip are made late in the constructor, well after its resize(), so both
    // are tested before use.
    if (m_pane.widget)
        m_pane.widget->setGeometry(kViewLeft, 14, width() - kViewLeft - kMargin, height() - 14 - kMargin);
    if (buildStatus)
        placeBuildStatus();
}

// Binds the window to a project and shows it. The templates in the popup are kept from one project
// to the next, while the current template starts anew. A build that is running for the same
// database goes on.
void WNDSpyReports::ShowMe(std::shared_ptr<DBAnalyze> db)
{
    if (db != cDb) {
        // The build reads the database it was made for, which may go with the old binding.
        stopBuilding();
        // Dropped before cDb is replaced: the build holds a plain reference to the database, and
        // cDb may be its last owner.
        m_build.reset();
        m_buildDb = nullptr;
    }
    cDb = std::move(db);
    CurrentReportTemplate = std::make_shared<ReportTemplate>();
    LoadTemplatesToPopup();
    Show();
}

// The build is stopped first, so its callbacks cannot arrive in a closing window, and the
// templates are saved while the popup still holds them, since closing deletes the window.
void WNDSpyReports::Close()
{
    stopBuilding();
    SaveReportTemplates();
    WindowMenuWindow::Close();
}

// ----- sections -----

void WNDSpyReports::AddFilterToList(const FilterDetails &filter)
{
    // The row gets a copy of its own, so editing the section later does not alter the filter
    // passed in, such as one held by the template being applied.
    auto copy = std::make_shared<FilterDetails>(filter);
    LSTFilters->AddRow(copy->FilterName());
    LSTFilters->setCellTag(LSTFilters->ListCount() - 1, 0, QVariant::fromValue(FilterDetailsPtr(copy)));
}

// Turns the rows into sections in list order, which is the order of the page. The title is the
// row's text, and a row that carries no filter is passed over.
QList<SpyReport::Section> WNDSpyReports::sections() const
{
    QList<SpyReport::Section> out;
    for (int row = 0; row < LSTFilters->ListCount(); ++row)
        if (const FilterDetailsPtr filter = LSTFilters->CellTag(row, 0).value<FilterDetailsPtr>())
            out.push_back({LSTFilters->Cell(row, 0), filter});
    return out;
}

void WNDSpyReports::AddRemoveButtons1_Add()
{
    WNDFilterWindow editor(this);
    editor.ShowModalWithin(this);
    if (editor.ButtonPressed == QLatin1String("OK")) {
        auto record = std::make_shared<FilterDetails>(editor.FilterName, true, editor.Columns, editor.MySQL);
        LSTFilters->AddRow(record->Name);
        LSTFilters->setCellTag(LSTFilters->ListCount() - 1, 0, QVariant::fromValue(FilterDetailsPtr(record)));
        CreateReport();
    }
    editor.close();
}

void WNDSpyReports::LSTFilters_DoubleClick()
{
    const int row = LSTFilters->ListIndex();
    if (row < 0)
        return;
    // The tag holds a shared pointer, so this is the row's own record. The changes below reach it
    // without setting the tag again, and just the visible text needs an update.
    const FilterDetailsPtr section = LSTFilters->CellTag(row, 0).value<FilterDetailsPtr>();
    if (!section || section->SQL.isEmpty())
        return;
    WNDFilterWindow editor(this);
    editor.EditFilter(section->SQL, section->myColumns, QString(), section->Name);
    editor.ShowModalWithin(this);
    if (editor.ButtonPressed == QLatin1String("OK") && editor.isEditing) {
        section->SQL = editor.MySQL;
        // The columns are kept as one text: "A" and "B" become "A,B".
        section->myColumns = editor.Columns.join(QLatin1Char(','));
        section->Name = editor.txtFilterName->Text();
        LSTFilters->setCell(row, 0, section->Name);
        CreateReport();
    }
    editor.close();
}

void WNDSpyReports::AddRemoveButtons1_Remove()
{
    const int row = LSTFilters->ListIndex();
    if (row >= 0)
        LSTFilters->RemoveSingleRow(row);
}

void WNDSpyReports::LSTFilters_Change()
{
    AddRemoveButtons1->setRemoveEnabled(LSTFilters->ListIndex() >= 0);
}

void WNDSpyReports::PushButton2_Action()
{
    WNDSummerizer::Instance()->Show();
}

// ----- the page -----

void WNDSpyReports::CreateReport()
{
    // Without a project file the page is made at once from the style sheet alone. A build still
    // running is stopped first, or its page would later replace this one.
    if (!cDb || cDb->DataBaseFile().isNull()) {
        stopBuilding();
        m_page = SpyReport::BuildPage(nullptr, {}, txtStyledText->Text());
        m_pane.view->LoadPage(m_page, platform::FolderItem());
        return;
    }
    // A build belongs to one database, so another database needs a new one. For the same database
    // it is reused, and start() gives up whatever it was still doing.
    if (!m_build || m_buildDb != cDb.get()) {
        m_build = std::make_unique<SpyReportBuild>(*cDb);
        m_buildDb = cDb.get();
    }
    lblBuildStatus->setText(QStringLiteral("Building the report\u2026"));
    // Shown before start(), because with no section to run the finished callback comes inside that
    // call and hides the strip again.
    buildStatus->show();
    buildStatus->raise();
    m_build->start(
        sections(), txtStyledText->Text(),
        [this](int done, int total) {
            lblBuildStatus->setText(QStringLiteral("Building the report: %1 of %2 sections done\u2026").arg(done).arg(total));
        },
        [this](const SpyReportBuild::Result &result) {
            QStringList failures;
            for (const SpyReportBuild::Failure &failure : result.failures)
                failures << QStringLiteral("\u201C%1\u201D: %2").arg(failure.title, spyfilters::failureCause(failure.code, failure.message));
            reportBuilt(result.page, failures, result.uncommitted, result.uncommittedKept);
        });
}

bool WNDSpyReports::building() const
{
    return m_build && m_build->running();
}

// A stopped build delivers nothing, so reportBuilt will not run and the strip has to be hidden
// here. The page loaded last stays in view.
void WNDSpyReports::stopBuilding()
{
    if (m_build)
        m_build->stop();
    if (buildStatus)
        buildStatus->hide();
}

void WNDSpyReports::reportBuilt(const QString &page, const QStringList &failures, const QString &uncommitted,
                                bool uncommittedKept)
{
    // Receives the finished page on the main thread. The page is loaded before the message box
    // opens, so the report is already in place while the user reads what went wrong.
    buildStatus->hide();
    m_page = page;
    m_pane.view->LoadPage(m_page, platform::FolderItem());
    // A project that holds back message boxes gets the page without the explanation.
    if ((failures.isEmpty() && uncommitted.isEmpty()) || !cDb || cDb->inHibitMsgBox())
        return;
    // One box for the whole page: the failed sections add nothing to it.
    QStringList explanation;
    if (!failures.isEmpty())
        explanation << QStringLiteral("These sections could not be built and are left out of the page:") << failures;
    if (!uncommitted.isEmpty() && uncommittedKept)
        explanation << QStringLiteral("The project's latest changes could not be written (%1). They are kept and written "
                                      "at the next save; the report shows the project without them.")
                           .arg(uncommitted);
    else if (!uncommitted.isEmpty())
        explanation << QStringLiteral("The project's latest changes could not be written (%1) and are lost; the report "
                                      "shows the project as it was last saved.")
                           .arg(uncommitted);
    // The headline names the failed sections first: two failures give "2 sections of the report
    // could not be built." even if changes were not written either, which the explanation then
    // adds. The first text is for unwritten changes alone.
    const QString message = failures.isEmpty()
                                ? QStringLiteral("The report was built without the project's latest changes.")
                            : failures.size() == 1 ? QStringLiteral("A section of the report could not be built.")
                                                   : QStringLiteral("%1 sections of the report could not be built.").arg(failures.size());
    platform::Dialogs::messageBox(message, explanation.join(QLatin1Char('\n')), platform::Dialogs::Icon::Caution,
                                  QStringLiteral("OK"), {}, this);
}

void WNDSpyReports::UpdateReport()
{
    CreateReport();
}

// ----- templates -----

ReportTemplatePtr WNDSpyReports::templateAt(int row) const
{
    if (row < 0 || row >= popTemplates->ListCount())
        return nullptr;
    return popTemplates->RowTag(row).value<ReportTemplatePtr>();
}

// Row 0 is the custom entry and row 1 a separator, so templates begin at row 2. The loop ends at
// the first row without a template, which is the separator before the commands.
QList<ReportTemplatePtr> WNDSpyReports::popupTemplates() const
{
    QList<ReportTemplatePtr> out;
    for (int row = 2; ReportTemplatePtr item = templateAt(row); ++row)
        out << item;
    return out;
}

// Five rows close the popup: this separator, Save, Save As, Rename and Delete. With three
// templates there are 10 rows: templates at 2 to 4, the separator at 10 - 5 = 5 and the commands
// at 6 to 9.
int WNDSpyReports::separatorBeforeSave() const
{
    return popTemplates->ListCount() - 5;
}

void WNDSpyReports::LoadTemplatesToPopup()
{
    // Read before the rows are deleted. An empty popup means first use, so the stored templates
    // are loaded; later the popup's own rows are taken, as they may hold changes not yet saved.
    const QList<ReportTemplatePtr> templates = popTemplates->ListCount() > 0 ? popupTemplates() : ReportTemplates::Load();
    popTemplates->DeleteAllRows();
    popTemplates->AddRow(mLocalization::kCustom());
    popTemplates->AddSeparator();
    for (const ReportTemplatePtr &item : templates) {
        popTemplates->AddRow(item->ReportName);
        popTemplates->setRowTag(popTemplates->ListCount() - 1, QVariant::fromValue(item));
    }
    popTemplates->AddSeparator();
    popTemplates->AddRow(kCommonStrings::kSave());
    popTemplates->AddRow(kCommonStrings::kSaveAs());
    popTemplates->AddRow(kCommonStrings::kRename());
    popTemplates->AddRow(kCommonStrings::KDelete());
    popTemplates->setListIndex(0);
}

// Saving, renaming and deleting a template change just the popup and the objects behind it; this
// is the step that hands them over for storage.
void WNDSpyReports::SaveReportTemplates()
{
    ReportTemplates::Save(popupTemplates());
}

void WNDSpyReports::popTemplates_Change()
{
    const int count = popTemplates->ListCount();
    // With fewer rows, count - 4 below would be negative.
    if (count < 4)
        return;
    const bool onTemplate = templateAt(popTemplates->ListIndex()) != nullptr;
    // Delete, Rename and Save need a template to act on. Save As, at count - 3, is left out
    // because it works from the custom entry too.
    for (const int row : {count - 1, count - 2, count - 4}) {
        if (onTemplate)
            popTemplates->EnableRow(row);
        else
            popTemplates->DisableRow(row);
    }
}

// Selects a row as a user's choice would. The old row is noted first, since a command acts on the
// template that was selected before it: with template row 3 selected, choosing Rename ends in
// ReportRename(3). The selected row, both separators and disabled rows are refused.
void WNDSpyReports::chooseTemplateRow(int row)
{
    popTemplates->LastSelectedIndex = popTemplates->ListIndex();
    const int count = popTemplates->ListCount();
    if (row == popTemplates->ListIndex() || row < 0 || row >= count || row == 1 || row == count - 5
        || !popTemplates->RowEnabled(row))
        return;
    popTemplates->SetListIndex(row, false);
    popTemplates->update();
    popTemplates_UserChange();
    popTemplates_Change();
}

// Commands are told by their place at the end of the popup, never by their text, so a template named
// like a command is applied like any other.
void WNDSpyReports::popTemplates_UserChange()
{
    const int row = popTemplates->ListIndex();
    const int count = popTemplates->ListCount();
    if (row < 0 || row == 0)
        return;
    // The selection is already on the command's own row, so the template meant is the one selected
    // before.
    const int last = popTemplates->LastSelectedIndex;
    if (row == count - 3)
        ReportSave(-1);
    else if (row == count - 4)
        ReportSave(last);
    else if (row == count - 1)
        ReportDelete(last);
    else if (row == count - 2)
        ReportRename(last);
    else if (const ReportTemplatePtr chosen = templateAt(row))
        applyTemplate(chosen);
}

// Replaces the window's sections, header and footer with the template's. A section that cannot be
// read is logged, counted from 1, and the others are still added.
void WNDSpyReports::applyTemplate(const ReportTemplatePtr &chosen)
{
    LSTFilters->DeleteAllRows();
    for (int i = 0; i < chosen->filterCount(); ++i) {
        if (const std::shared_ptr<FilterDetails> section = chosen->GetFilter(i))
            AddFilterToList(*section);
        else
            RuntimeExceptionPlus::DebugLog(QStringLiteral("Report template \u201C%1\u201D: section %2 could not be read; left out")
                                               .arg(chosen->ReportName)
                                               .arg(i + 1));
    }
    // Set without their actions, which would each ask for a rebuild; the page is built once, at
    // the end.
    chkUseFooter->SetValueNoAction(chosen->Footer != nullptr);
    chkUseHeader->SetValueNoAction(chosen->Header != nullptr);
    reportFooter = chosen->Footer;
    reportHeader = chosen->Header;
    CurrentReportTemplate = chosen;
    UpdateReport();
}

// Saves the window's state into the template at a popup row, or, for -1, into a new template whose
// name is asked for. Both ways end by moving the selection off the command row.
void WNDSpyReports::ReportSave(int index)
{
    ReportTemplatePtr target;
    QString name;
    WNDAskReportName *sheet = nullptr;
    const int before = popTemplates->LastSelectedIndex;
    if (index != -1) {
        target = templateAt(index);
        if (!target) {
            // Only a template row can be saved into; anything else leaves the popup as it was.
            if (before >= 0 && before < popTemplates->ListCount())
                popTemplates->setListIndex(before);
            return;
        }
        name = target->ReportName;
    } else {
        // Works on a copy, so the current template keeps its own name and sections.
        target = std::make_shared<ReportTemplate>(*CurrentReportTemplate);
        sheet = WNDAskReportName::Instance();
        sheet->ShowMe(this);
        name = sheet->ReportName;
    }
    int added = -1;
    // An empty name, as after Cancel, leaves every template and the popup unchanged.
    if (!name.isEmpty()) {
        // The new sections come from the list's rows, so emptying the template first loses none of
        // them.
        target->ClearFilters();
        for (const SpyReport::Section &section : sections())
            target->AddFilter(std::const_pointer_cast<FilterDetails>(section.filter));
        // Stored when the box is ticked and there is a text, as a copy separate from the window's.
        // Null stands for no header, and applyTemplate then clears the tick.
        target->Header = chkUseHeader->Value() && reportHeader ? std::make_shared<StyledText>(*reportHeader) : nullptr;
        target->Footer = chkUseFooter->Value() && reportFooter ? std::make_shared<StyledText>(*reportFooter) : nullptr;
        target->ReportName = name;
        if (index == -1) {
            // The new row takes the separator's place and pushes it down: with three templates it
            // goes in at row 5 and the separator moves to 6. The template thus joins the unbroken
            // run that popupTemplates reads.
            added = separatorBeforeSave();
            popTemplates->InsertRow(added, name);
            popTemplates->setRowTag(added, QVariant::fromValue(target));
        }
    }
    // Closed once the name has been copied out, as closing deletes the sheet.
    if (sheet)
        sheet->close();
    if (index != -1)
        popTemplates->setListIndex(index);
    else if (added >= 0)
        popTemplates->setListIndex(added);
    else
        // Nothing was made: back to the row chosen before "Save As...", never a separator.
        popTemplates->setListIndex(before >= 0 && before < popTemplates->ListCount() && before != 1
                                           && before != separatorBeforeSave()
                                       ? before
                                       : 0);
}

// Asks before removing the template's row and beeps when the index is no template. Either way the
// custom entry is selected afterwards. The window's sections stay, and CurrentReportTemplate keeps
// a deleted template alive if it was the one applied.
void WNDSpyReports::ReportDelete(int index)
{
    if (templateAt(index)) {
        if (MGlobals::MsgBox(mLocalization::kConfirmDeleteTemplate(), 0, this) == MGlobals::kMsgBoxAction)
            popTemplates->RemoveRow(index);
    } else {
        platform::Desktop::Beep();
    }
    popTemplates->setListIndex(0);
}

void WNDSpyReports::ReportRename(int index)
{
    if (const ReportTemplatePtr target = templateAt(index)) {
        WNDAskReportName *sheet = WNDAskReportName::Instance();
        sheet->ShowMe(this);
        if (!sheet->ReportName.isEmpty()) {
            // The row's tag points to this same object, so the new name is what Close saves; the
            // popup's text is separate and is set next.
            target->ReportName = sheet->ReportName;
            popTemplates->SetList(index, target->ReportName);
        }
        sheet->close();
    }
    // The selection is still on the Rename command, so it goes back to the template, renamed or
    // not.
    if (index >= 0 && index < popTemplates->ListCount())
        popTemplates->setListIndex(index);
}

// Without a header text the tick has nothing to act on: ReportSave also stores a header just when
// both are present.
void WNDSpyReports::chkUseHeader_Action()
{
    if (reportHeader)
        UpdateReport();
}

void WNDSpyReports::chkUseFooter_Action()
{
    if (reportFooter)
        UpdateReport();
}
