// The keyword list, the competitor results panel, the language popup and the page-source pane.
#include "MetaLanguages.h"
#include "PageSourceDefinition.h"
#include "WNDAnalysisLocal.h"

#include <db/DBAnalyze.h>
#include <foundation/FileCommands.h>
#include <foundation/Resources.h>
#include <platform/Desktop.h>
#include <platform/RecordSet.h>
#include <platform/ui/Keys.h>

#include <QScrollBar>

namespace {

canvasbutton::PicturePtr resourcePicture(const char *name)
{
    // Held by shared pointer so that one loaded picture can serve several states of a button.
    return std::make_shared<platform::Picture>(Resources::GetPNGPicture(QString::fromLatin1(name)));
}

void setButtonPictures(canvasbutton &button, const char *standby, const char *pressed)
{
    const canvasbutton::PicturePtr up = resourcePicture(standby);
    const canvasbutton::PicturePtr down = resourcePicture(pressed);
    // The plain and the V states share the same two pictures, so the button looks alike in both.
    button.setStandbyPicture(up);
    button.setVStandbyPicture(up);
    button.setPressedPicture(down);
    button.setVPressedPicture(down);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Keyword list

void WNDAnalysisLocal::LStkeywords_Open()
{
    LStkeywords->setColumnType(0, platform::Listbox::TypeEditable);
}

void WNDAnalysisLocal::LStkeywords_Change()
{
    const int row = LStkeywords->ListIndex();
    // Runs before the analysis because it selects the first engine for the new keyword and clears
    // the results of the previous one.
    refreshEnginePicker();
    // With no row selected KeywordRowText gives an empty keyword, and the page is analysed without
    // one.
    if (m_project->Database() != nullptr)
        m_project->AnalyzePage(SelectedRowText(), KeywordRowText(row), SelectedPageId());
    TMRCheckDoneLoading.setMode(platform::Timer::ModeMultiple);
}

// Rebuilds the picker for the selected keyword. It ends with the engines listed and the first one
// chosen, or with a single disabled row that says why there are none. The loader calls it
// directly, since the list's own change event is held back there.
void WNDAnalysisLocal::refreshEnginePicker()
{
    TBSearchEngines->DeleteAllRows();
    LSTSEResults->DeleteAllRows();
    const int row = LStkeywords->ListIndex();
    DBAnalyze *db = m_project->Database();
    bool engines = false;
    if (row >= 0 && db != nullptr) {
        QList<qint64> ids;
        const QStringList names = db->ourWebsiteGetSearchEnginesCheckedForKeyword(LStkeywords->Cell(row, 0), ids);
        // The engine id travels as the row's tag, which SelectedEngineId() reads back; it has to
        // be there before a row is selected.
        for (int i = 0; i < names.size(); ++i)
            TBSearchEngines->AddRow(names.at(i), ids.value(i));
        if (!names.isEmpty()) {
            engines = true;
            TBSearchEngines->setListIndex(0); // fills the results list at once
        }
    }
    // The disabled row is a message and is never selected here, so the results list stays empty.
    if (row < 0) {
        TBSearchEngines->setCaption(QStringLiteral("Select Keyword"));
        TBSearchEngines->AddRow(QStringLiteral("Select a keyword to see competitors"));
        TBSearchEngines->DisableRow(0);
    } else if (!engines) {
        TBSearchEngines->setCaption(QStringLiteral("No Competitors"));
        TBSearchEngines->AddRow(QStringLiteral("No competitors found for keyword"));
        TBSearchEngines->DisableRow(0);
    }
    // The title statistics belonged to the keyword shown before.
    LSTTitleStats->DeleteAllRows();
}

void WNDAnalysisLocal::LStkeywords_CellAction(int, int)
{
    DBAnalyze *db = m_project->Database();
    if (db == nullptr || !panesTakeEdits())
        return;
    // An edited keyword is written and committed at once, unlike the other panes, which wait for
    // StorePanes. The whole list is stored as one text: "tea" and "green tea" become "tea,green
    // tea".
    db->UpdateMetaTagByType(m_panesPage, QStringLiteral("keywords"), LStkeywords->GetColumnAsArray(0).join(u','));
    db->CommitDB();
    m_project->SetDocumentUnsaved();
}

bool WNDAnalysisLocal::LStkeywords_KeyDown(const QString &key)
{
    // A removal needs a selected row and panes that show the selected page. The result stays false
    // whether or not a row was removed.
    if (key == QString(QChar(platform::Key::Backspace)) && LStkeywords->ListIndex() >= 0 && panesTakeEdits())
        removeSelectedKeyword();
    return false;
}

// Callers check first that a row is selected and that the panes take edits. The database isn't
// touched here: the shorter list is picked up by Panes() at the next store.
void WNDAnalysisLocal::removeSelectedKeyword()
{
    LStkeywords->RemoveSingleRow(LStkeywords->ListIndex());
    m_project->SetDocumentUnsaved();
}

void WNDAnalysisLocal::CBAdd_Open()
{
    setButtonPictures(*CBAdd, "plus-button.png", "plus-button-down.png");
}

void WNDAnalysisLocal::CBAdd_Action()
{
    // A page whose panes are not loaded yet takes no keyword: it would land in the other page's list.
    if (SelectedPageId() >= 1 && !panesTakeEdits()) {
        platform::Desktop::Beep();
        return;
    }
    m_project->CreateNewKeyword();
}

void WNDAnalysisLocal::CBRemove_Open()
{
    setButtonPictures(*CBRemove, "remove-button.png", "remove-button-down.png");
}

void WNDAnalysisLocal::CBRemove_Action()
{
    // The same conditions as for the Backspace key, but here a refusal is made audible.
    if (LStkeywords->ListIndex() < 0 || !panesTakeEdits()) {
        platform::Desktop::Beep();
        return;
    }
    removeSelectedKeyword();
}

// ---------------------------------------------------------------------------------------------------
// Engine picker and results

void WNDAnalysisLocal::TBSearchEngines_Change()
{
    // Emptied before the checks, so a missing database or a query without a result leaves no rows
    // from another engine.
    LSTSEResults->DeleteAllRows();
    DBAnalyze *db = m_project->Database();
    if (db == nullptr)
        return;
    const qint64 engine = SelectedEngineId();
    const int keywordRow = LStkeywords->ListIndex();
    const QString keyword = KeywordRowText(keywordRow);
    // The query uses the trimmed keyword, while the heading row below shows it as it stands in the
    // list.
    std::unique_ptr<platform::RecordSet> rs = db->ourWebsiteGetAllSEResultsForKeyword(keyword.trimmed(), engine);
    if (!rs)
        return;
    // Each header pairs a field key with its caption; the position in this list is the column in
    // the results.
    const auto &headers = m_project->ResultsHeaders();
    LSTSEResults->setColumnCount(static_cast<int>(headers.size()));
    for (int i = 0; i < headers.size(); ++i)
        LSTSEResults->setHeading(i, headers.at(i).second);
    LSTSEResults->AddRow(keyword);
    // Marks the first row, which repeats the keyword, as different from the result rows that
    // follow.
    LSTSEResults->setCellTag(LSTSEResults->LastIndex(), 0, QStringLiteral("<h>"));
    for (; !rs->Eof(); rs->MoveNext()) {
        LSTSEResults->AddResult(QString());
        const int row = LSTSEResults->LastIndex();
        for (int i = 0; i < headers.size(); ++i) {
            const QString &key = headers.at(i).first;
            // The page size is read as a number and shown as a file size; other fields are shown
            // as text.
            const QString value = key == QLatin1String("pageSize")
                ? FileCommands::FormatFileSize(rs->Field(key).DoubleValue())
                : rs->Field(key).StringValue();
            LSTSEResults->setCell(row, i, value);
        }
    }
}

void WNDAnalysisLocal::TigerButton1_Action()
{
    m_project->GetCompetitorsForKeyword();
}

QString WNDAnalysisLocal::FormatFileSize(qint64 bytes)
{
    return FileCommands::FormatFileSize(static_cast<double>(bytes));
}

// ---------------------------------------------------------------------------------------------------
// Language popup

void WNDAnalysisLocal::popLanguage_Open()
{
    // The prompt and the separator come before the languages and carry no language code, so row 0
    // stands for no choice.
    popLanguage->AddRow(QStringLiteral("Select Language"));
    popLanguage->insertSeparator(popLanguage->ListCount());
    popLanguage->setListIndex(0);
    for (const MetaLanguage &language : MetaLanguages()) {
        popLanguage->AddRow(QString::fromLatin1(language.name));
        // The code is the tag by which the loader selects a page's language and which Panes()
        // reads back.
        popLanguage->setRowTag(popLanguage->ListCount() - 1, QString::fromLatin1(language.code));
    }
}

// ---------------------------------------------------------------------------------------------------
// Page source

void WNDAnalysisLocal::CEContent_Open()
{
    CEContent->SetScrollbars(horizontalSB, verticalSB);
    // Without a definition the source is still shown, just without highlighting.
    if (HighlightDefinitionPtr definition = LoadPageSourceDefinition())
        CEContent->setSyntaxDefinition(definition);
    CEContent->ClearDirtyLines();
    // Nothing stores what is typed here: the source is for reading, selecting, copying and searching.
    CEContent->setReadOnly(true);
}

bool WNDAnalysisLocal::CEContent_UseBackgroundColorForLine(int line, QColor &color)
{
    // Just the line with the caret gets the pale yellow background; other lines keep their own.
    if (line != CEContent->CaretLine())
        return false;
    color = QColor(0xFF, 0xFE, 0xE4);
    return true;
}

void WNDAnalysisLocal::verticalSB_ValueChanged()
{
    CEContent->setScrollPosition(verticalSB->value());
}

void WNDAnalysisLocal::horizontalSB_ValueChanged()
{
    CEContent->setScrollPositionX(horizontalSB->value());
}

// ---------------------------------------------------------------------------------------------------
// The keyword list as the engine sees it

int WNDAnalysisLocal::KeywordRowCount() const { return LStkeywords->ListCount(); }
int WNDAnalysisLocal::SelectedKeywordRow() const { return LStkeywords->ListIndex(); }
QString WNDAnalysisLocal::KeywordRowText(int row) const
{
    // Rows out of range, such as the -1 of an empty selection, give an empty text, so callers
    // needn't check first.
    return row >= 0 && row < LStkeywords->ListCount() ? LStkeywords->Cell(row, 0) : QString();
}

void WNDAnalysisLocal::AddKeywordRowForEditing(const QString &text)
{
    LStkeywords->AddRow(text);
    const int row = LStkeywords->LastIndex();
    LStkeywords->setCellTag(row, 0, qint64(0));
    // Opens the new row for typing; once the cell is edited, LStkeywords_CellAction stores the
    // list.
    LStkeywords->EditCell(row, 0);
}

void WNDAnalysisLocal::SetKeywordRows(const QStringList &keywords)
{
    // Keeps the refill from starting an analysis through LStkeywords_Change; it must be released
    // again at the end.
    LStkeywords->NoChange = true;
    LStkeywords->DeleteAllRows();
    for (const QString &keyword : keywords)
        LStkeywords->AddRow(keyword);
    LStkeywords->NoChange = false;
}

void WNDAnalysisLocal::ReselectKeywordRow(int row)
{
    if (row < 0 || row >= LStkeywords->ListCount())
        return;
    // Drops the analyses kept for this row first, so that the new selection can't be answered from
    // them.
    LStkeywords->ClearMultiParser(row);
    // Going through -1 makes the next line a real change even if the row was already selected, so
    // its keyword is analysed again.
    LStkeywords->setListIndex(-1);
    LStkeywords->setListIndex(row);
}

void WNDAnalysisLocal::RedrawResults()
{
    LSTSEResults->Invalidate();
}

qint64 WNDAnalysisLocal::SelectedEngineId() const
{
    const int row = TBSearchEngines->ListIndex();
    // 0 stands for no engine selected.
    return row >= 0 ? TBSearchEngines->RowTag(row).toLongLong() : 0;
}

QString WNDAnalysisLocal::SelectedEngineText() const
{
    return TBSearchEngines->text;
}

std::shared_ptr<cMultiPageAnalysis> WNDAnalysisLocal::CachedAnalysis(int row, const QString &engineText) const
{
    // An analysis is kept per keyword row and engine text, so both must match those given to
    // CacheAnalysis.
    return LStkeywords->GetMultieParser(row, engineText);
}

void WNDAnalysisLocal::CacheAnalysis(int row, const QString &engineText, std::shared_ptr<cMultiPageAnalysis> analysis)
{
    LStkeywords->AssignMultiParser(row, engineText, std::move(analysis));
}

void WNDAnalysisLocal::ShowTitleStats(const cMultiPageAnalysis &analysis)
{
    LSTTitleStats->ShowStatsFor(analysis);
}
