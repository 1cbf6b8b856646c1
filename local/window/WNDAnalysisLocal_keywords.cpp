// The keyword list, the competitor results panel, the language popup and the page-source pane.
#include "WNDAnalysisLocal.h"

void WNDAnalysisLocal::LStkeywords_CellAction(int, int) {}
void WNDAnalysisLocal::LStkeywords_Change() {}
void WNDAnalysisLocal::LStkeywords_Open() {}
bool WNDAnalysisLocal::LStkeywords_KeyDown(const QString &) { return false; }
void WNDAnalysisLocal::CBAdd_Open() {}
void WNDAnalysisLocal::CBAdd_Action() {}
void WNDAnalysisLocal::CBRemove_Open() {}
void WNDAnalysisLocal::CBRemove_Action() {}
void WNDAnalysisLocal::TBSearchEngines_Change() {}
void WNDAnalysisLocal::TigerButton1_Action() {}
void WNDAnalysisLocal::popLanguage_Open() {}
void WNDAnalysisLocal::CEContent_Open() {}
bool WNDAnalysisLocal::CEContent_UseBackgroundColorForLine(int, QColor &) { return false; }
void WNDAnalysisLocal::verticalSB_ValueChanged() {}
void WNDAnalysisLocal::horizontalSB_ValueChanged() {}
QString WNDAnalysisLocal::FormatFileSize(qint64) { return {}; }

int WNDAnalysisLocal::KeywordRowCount() const { return LStkeywords->ListCount(); }
int WNDAnalysisLocal::SelectedKeywordRow() const { return LStkeywords->ListIndex(); }
QString WNDAnalysisLocal::KeywordRowText(int row) const
{
    return row >= 0 && row < LStkeywords->ListCount() ? LStkeywords->Cell(row, 0) : QString();
}
void WNDAnalysisLocal::AddKeywordRowForEditing(const QString &) {}
void WNDAnalysisLocal::SetKeywordRows(const QStringList &) {}
void WNDAnalysisLocal::ReselectKeywordRow(int) {}
void WNDAnalysisLocal::RedrawResults() {}
qint64 WNDAnalysisLocal::SelectedEngineId() const { return 0; }
QString WNDAnalysisLocal::SelectedEngineText() const { return {}; }
std::shared_ptr<cMultiPageAnalysis> WNDAnalysisLocal::CachedAnalysis(int, const QString &) const { return {}; }
void WNDAnalysisLocal::CacheAnalysis(int, const QString &, std::shared_ptr<cMultiPageAnalysis>) {}
