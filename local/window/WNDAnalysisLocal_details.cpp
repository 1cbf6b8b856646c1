// The suggestion strip, the title and description, the detail lists and meta-tag options, and the
// page-detail loader.
#include "WNDAnalysisLocal.h"

void WNDAnalysisLocal::GBSuggestions_Open() {}
void WNDAnalysisLocal::GBSuggestions_ButtonAction(GradientButton &, int) {}
void WNDAnalysisLocal::txtTitle_LostFocus() {}
void WNDAnalysisLocal::txtTitle_UpdateTextCount(int, int) {}
void WNDAnalysisLocal::txtTitle_TextChange() {}
void WNDAnalysisLocal::txtDescription_UpdateTextCount(int, int) {}
void WNDAnalysisLocal::txtDescription_TextChange() {}
void WNDAnalysisLocal::chkIndex_Action() {}
void WNDAnalysisLocal::chkLanguage_Action() {}
void WNDAnalysisLocal::chkFollowAllLinks_Action() {}
void WNDAnalysisLocal::chkrevisit_Action() {}
void WNDAnalysisLocal::popLanguage_UserSelected() {}
void WNDAnalysisLocal::txtRevisit_TextChange() {}
void WNDAnalysisLocal::LSTHeaders_CellAction(int, int) {}
void WNDAnalysisLocal::LSTHeaders_Open() {}
void WNDAnalysisLocal::LSTHeaders_DoubleClick(int) {}
void WNDAnalysisLocal::splitLinks_Split() {}
void WNDAnalysisLocal::splitLinks_Open() {}
void WNDAnalysisLocal::LSTOutgoinglinks_Open() {}
void WNDAnalysisLocal::LSTOutgoinglinks_CellAction(int, int) {}
bool WNDAnalysisLocal::LSTOutgoinglinks_CellTextPaint(platform::Graphics &, int, int, int, int) { return false; }
void WNDAnalysisLocal::LSTOutgoinglinks_DoubleClick(int) {}
void WNDAnalysisLocal::LSTIncomingLinks_CellAction(int, int) {}
bool WNDAnalysisLocal::LSTIncomingLinks_CellTextPaint(platform::Graphics &, int, int, int, int) { return false; }
bool WNDAnalysisLocal::LSTIncomingLinks_MouseDown(int, int) { return false; }
void WNDAnalysisLocal::LSTIncomingLinks_MouseUp(int, int) {}
void WNDAnalysisLocal::LSTImages_Change() {}
void WNDAnalysisLocal::LSTImages_Open() {}
void WNDAnalysisLocal::LSTImages_CellAction(int, int) {}
void WNDAnalysisLocal::LSTImages_DoubleClick(int) {}
void WNDAnalysisLocal::TMRSelection_Action() {}
void WNDAnalysisLocal::TMRCheckDoneLoading_Action() {}
void WNDAnalysisLocal::TMRUpdateTips_Action() {}
void WNDAnalysisLocal::MBSHTMLViewer_DocumentComplete(const QString &) {}
bool WNDAnalysisLocal::StorePanes(qint64) { return false; }
PageEdits WNDAnalysisLocal::Panes() const { return {}; }
