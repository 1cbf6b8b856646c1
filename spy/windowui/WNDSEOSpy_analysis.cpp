// The analysis panel: counting one column over the selected group and search, the "criteria" popup,
// narrowing the results to picked values, and the pie.
#include "WNDSEOSpy.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/RecordSet.h>
#include <platform/ui/MenuItem.h>
#include <spy/transfer/AnalysisCounts.h>

namespace {

// The analysable columns, as the application fills View > Analyze; the popup offers them itself
// when the bar has no such menu (a window shown without the application's menu bar).
const QStringList &analysableColumns()
{
    static const QStringList names = QStringLiteral(
        "IP,Domain,URL PageRank,Domain PageRank,Links Back,Anchor Link,Anchor Text,Top Level Domain,Country,"
        "DMOZ Listing,Social Tags,FaceBook Likes,Facebook Shares,XML Sitemap,Search Engine,Status").split(QLatin1Char(','));
    return names;
}

} // namespace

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
    m_failureTold = false;
    const FilterDetailsPtr group = LSTGroups->GetSelectedGroup();
    // A group known to fail is not run again until its condition or columns change.
    if (!LSTGroups->KnownFailure(group.get()).isEmpty()) {
        if (m_reader)
            m_reader->drop(AnalysisRead);
        if (!heading.isEmpty())
            LSTAnalyze->CurrentColumn = heading;
        LSTAnalyze->Clear();
        cListHeaders2->Invalidate();
        return;
    }
    if (!cDB)
        return;
    // The same group and search as the results list, without the picks: every bound (SpyQuery). Read off the main
    // thread; the list and the pie are empty meanwhile.
    const SpyQuery::Statement statement = LSTAnalyze->AnalysisStatement(heading, resultsQuery(group.get()));
    LSTAnalyze->Clear();
    cListHeaders2->Invalidate();
    if (!m_reader || !statement.runnable || statement.sql.isEmpty()) {
        if (m_reader)
            m_reader->drop(AnalysisRead);
        return;
    }
    const QString column = mSPY::GetDBHeaderForColumnHeader(LSTAnalyze->CurrentColumn);
    auto counts = std::make_shared<std::vector<cLSTAnalyze::Count>>();
    m_reader->read(
        AnalysisRead, statement, [counts](platform::RecordSet &rs) { *counts = cLSTAnalyze::ReadCounts(rs); },
        [this, group, column, counts](const GroupReadRun::Outcome &outcome) {
            readEnded();
            if (outcome.ok)
                LSTAnalyze->ShowCounts(column, *counts);
            else
                readFailed(group, outcome);
            cListHeaders2->Invalidate();
        });
}

void WNDSEOSpy::GradientCanvas1_Open()
{
    if (GradientCanvas1->Count() > 0)
        return;
    GradientCanvas1->TextSize = 11;
    auto label = std::make_shared<GradientButton>(QStringLiteral("Analyze: "));
    label->isText = true;
    GradientCanvas1->AddButton(label);
    auto criteria = std::make_shared<GradientButton>(SelectedColumnNameToAnalyze);
    criteria->Popup = true;
    criteria->Tag = QStringLiteral("criteria");
    GradientCanvas1->AddButton(criteria);
    auto space = std::make_shared<GradientButton>(QString());
    space->IsFlexSpace = true;
    GradientCanvas1->AddButton(space);
}

void WNDSEOSpy::GradientCanvas1_ShowPopup(GradientButton &button)
{
    if (button.Tag.toString() != QLatin1String("criteria"))
        return;
    EnableMenuItemsEvent(); // the check mark of the moment
    // A copy of View > Analyze: its members keep their names and indexes, so a choice runs the same command.
    platform::MenuItem copy(QStringLiteral("Analyze"));
    platform::MenuItem *analyze = platform::MenuBar::instance().item(QStringLiteral("ViewAnalyze"));
    if (analyze != nullptr && analyze->Count() > 0) {
        for (int i = 0; i < analyze->Count(); ++i) {
            platform::MenuItem *member = analyze->Item(i);
            if (member == nullptr)
                continue;
            auto item = std::make_unique<platform::MenuItem>(member->Text(), member->Tag());
            item->setName(member->Name());
            item->setIndex(member->Index());
            item->setChecked(member->Checked());
            copy.Append(std::move(item));
        }
    } else {
        for (const QString &name : analysableColumns()) {
            platform::MenuItem &item = copy.Append(name);
            item.setChecked(name.compare(SelectedColumnNameToAnalyze, Qt::CaseInsensitive) == 0);
        }
    }
    // 79 pixels right of the bar's left edge, just under the bar.
    platform::MenuItem *chosen = copy.PopUp(GradientCanvas1->mapToGlobal(QPoint(79, GradientCanvas1->height())));
    if (chosen == nullptr)
        return;
    if (chosen->Index() >= 0 && !chosen->Name().isEmpty()) {
        AnalyzeAnalyze_Action(chosen->Index());
        return;
    }
    SelectedColumnNameToAnalyze = chosen->Text();
    button.SetCaption(SelectedColumnNameToAnalyze);
    GradientCanvas1->Invalidate();
    AnalyzeLinks(SelectedColumnNameToAnalyze);
}

DBAnalyze *WNDSEOSpy::LSTAnalyze_GetDB()
{
    return cDB.get();
}

void WNDSEOSpy::LSTAnalyze_SelectionChanged(int)
{
    AnalysisPick pick;
    pick.values = LSTAnalyze->GetSelectionsCriteria(pick.column);
    mGroupSelected(LSTGroups->GetSelectedGroup(), pick);
}

void WNDSEOSpy::LSTAnalyze_Change()
{
    int first = -1;
    for (int row = 0; row < LSTAnalyze->ListCount() && first < 0; ++row)
        if (LSTAnalyze->Selected(row))
            first = row;
    GraphCan->mExplode = spytransfer::explodeLabel(LSTAnalyze->GetColumnAsArray(0), first);
    GraphCan->Update();
}

void WNDSEOSpy::LSTAnalyze_FinishedAnalysis()
{
    QList<qint64> counts;
    for (int row = 0; row < LSTAnalyze->ListCount(); ++row)
        counts << LSTAnalyze->Cell(row, 1).toLongLong();
    const spytransfer::PieData pie = spytransfer::pieData(LSTAnalyze->GetColumnAsArray(0), counts);
    GraphCan->RenderGraph(pie.labels, pie.values, LSTAnalyze->Heading(0), QStringLiteral("****"));
}
