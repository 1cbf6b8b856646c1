// The three split bars of the window and how the detail panel and the report view share a change of
// the window's height.
#include "WNDAnalysisLocal.h"

#include <platform/ui/Graphics.h>

#include <QProgressBar>

int WNDAnalysisLocal::Splitter1Maximum() const
{
    return width() - (LStkeywords->x() + LStkeywords->width()) + 75;
}

void WNDAnalysisLocal::Splitter1_Open()
{
    Splitter1->AvoidControls << btnApply << TBSearchEngines << LSTSEResults << PagePanel1 << m_reportPane
                             << SplitContent << GBSuggestions << Splitter3;
    Splitter1->Maximum = Splitter1Maximum();
}

void WNDAnalysisLocal::Splitter1_Split()
{
}

void WNDAnalysisLocal::Splitter1_AdjustMinMax(int, int)
{
    // Recomputed at each press: after the window was widened, the keyword list still keeps 75 points.
    Splitter1->Maximum = Splitter1Maximum();
}

namespace {

void drawDividingLine(platform::Graphics &g, int width)
{
    g.setForeColor(QColor(0, 0, 0));
    g.DrawLine(width / 2, 0, width / 2, g.Height());
}

} // namespace

void WNDAnalysisLocal::Splitter1_CustomPaint(platform::Graphics &g)
{
    drawDividingLine(g, Splitter1->width());
}

void WNDAnalysisLocal::Splitter3_Open()
{
    Splitter3->AvoidControls << btnApply << TBSearchEngines << LSTSEResults << LSTWebPages << Splitter1;
}

void WNDAnalysisLocal::Splitter3_Split()
{
    const int left = Splitter3->x();
    CBAdd->move(left - 43, CBAdd->y());
    CBRemove->move(left - 22, CBRemove->y());
    splitLinks->Minimum = left + 100;
    Splitter1->Maximum = Splitter1Maximum();
}

void WNDAnalysisLocal::Splitter3_CustomPaint(platform::Graphics &g)
{
    drawDividingLine(g, Splitter3->width());
}

void WNDAnalysisLocal::Splitter3_AdjustMinMax(int, int)
{
    Splitter3->Minimum = LSTWebPages->width() + 75;
}

void WNDAnalysisLocal::SplitContent_Open()
{
    SplitContent->Maximum = 150;
    // The bar's limits count from the window's top; the content area starts under the menu bar and toolbar.
    SplitContent->Minimum = 200 + m_content->y();
    SplitContent->AvoidControls << CBAdd << CBRemove << GBSuggestions << btnApplyAll << btnApply << ProgressBar1;
}

void WNDAnalysisLocal::SplitContent_Split()
{
}

void WNDAnalysisLocal::Event_Resizing()
{
    const bool panelTakesIt = PagePanel1->height() > 200 || height() > m_heightAtLastResize;
    if (panelTakesIt) {
        setLocks(PagePanel1, LockLeft | LockTop | LockRight | LockBottom);
        setLocks(SplitContent, LockLeft | LockRight | LockBottom);
        setLocks(m_reportPane, LockLeft | LockRight | LockBottom);
    } else {
        setLocks(PagePanel1, LockLeft | LockTop | LockRight);
        setLocks(SplitContent, LockLeft | LockRight);
        setLocks(m_reportPane, LockLeft | LockTop | LockRight | LockBottom);
    }
    m_heightAtLastResize = height();
}

void WNDAnalysisLocal::Event_Resized()
{
    m_heightAtLastResize = height();
}
