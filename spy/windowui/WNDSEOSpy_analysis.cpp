// The analysis panel: counting one column over the selected group and search, the "criteria" popup,
// narrowing the results to picked values, and the pie.
#include "WNDSEOSpy.h"

void WNDSEOSpy::bindAnalysisEvents()
{
    LSTAnalyze->onGetDB = [this] { return LSTAnalyze_GetDB(); };
    LSTAnalyze->onSelectionChanged = [this](int row) { LSTAnalyze_SelectionChanged(row); };
    LSTAnalyze->onChange = [this] { LSTAnalyze_Change(); };
    LSTAnalyze->onFinishedAnalysis = [this] { LSTAnalyze_FinishedAnalysis(); };
    GradientCanvas1->onOpen = [this] { GradientCanvas1_Open(); };
    GradientCanvas1->onShowPopup = [this](GradientButton &button) { GradientCanvas1_ShowPopup(button); };
}

void WNDSEOSpy::AnalyzeLinks(const QString &heading)
{
    LSTAnalyze->Analyze(heading, resultsQuery(LSTGroups->GetSelectedGroup().get()));
    cListHeaders2->Invalidate();
}

void WNDSEOSpy::GradientCanvas1_Open()
{
}

void WNDSEOSpy::GradientCanvas1_ShowPopup(GradientButton &)
{
}

DBAnalyze *WNDSEOSpy::LSTAnalyze_GetDB()
{
    return cDB.get();
}

void WNDSEOSpy::LSTAnalyze_SelectionChanged(int)
{
}

void WNDSEOSpy::LSTAnalyze_Change()
{
}

void WNDSEOSpy::LSTAnalyze_FinishedAnalysis()
{
}
