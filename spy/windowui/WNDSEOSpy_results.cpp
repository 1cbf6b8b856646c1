// The result list's handlers and the results query: group selection, the search, new groups and
// result rows dropped onto a plain group.
#include "WNDSEOSpy.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <foundation/Resources.h>
#include <foundation/mLocalization.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/RecordSet.h>
#include <platform/ui/Picture.h>
#include <spy/filtersui/WNDFilterWindow.h>
#include <ui/TBCocoaSearchField.h>

#include <QPainter>

#include <utility>

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Result list

DBAnalyze *WNDSEOSpy::LSTResults_GetDB()
{
    return cDB.get();
}

// Packs the selected rows' ids for LSTGroups_DroppedOnRow and builds the drag picture. Below 20
// selected rows the picture shows their first cells, placed as in the list; from 20 on a fixed
// picture stands in and nothing is painted.
bool WNDSEOSpy::LSTResults_DragRow(platform::DragItem &item, int row)
{
    const int selected = LSTResults->SelCount();
    const int rowHeight = LSTResults->GetRowHeight();
    platform::Picture picture;
    int top = 0;
    if (selected >= 20) {
        picture = platform::Picture(Resources::GetPNGPicture(QStringLiteral("Globe.png")));
    } else {
        int first = row;
        int last = row;
        if (selected > 1) {
            // The span starts at the first selected row, wherever the drag began. With rows 3 and
            // 5 selected and a row height of 20, top is 60, the image is at most 60 high and row 5
            // is drawn at y 40, with a gap for row 4.
            first = -1;
            for (int r = 0; r < LSTResults->ListCount(); ++r) {
                if (!LSTResults->Selected(r))
                    continue;
                if (first < 0)
                    first = r;
                last = r;
            }
        }
        // Never taller than the list, and at least one pixel, as an image without size cannot be
        // painted on. A selected row that starts below this height gets no text, but its id still
        // goes into the drag.
        const int height = qMax(1, qMin(LSTResults->height(), (last - first + 1) * rowHeight));
        QImage image(qMax(1, LSTResults->width()), height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        picture = platform::Picture(image);
        top = first * rowHeight;
    }
    QString ids;
    QImage text = picture.image();
    QPainter painter;
    if (selected < 20 && painter.begin(&text)) {
        painter.setPen(Qt::black);
        painter.setFont(LSTResults->font());
    }
    for (int r = 0; r < LSTResults->ListCount(); ++r) {
        if (!LSTResults->Selected(r))
            continue;
        // Each id is followed by a comma, the last one too: 12 and 15 give "12,15,".
        ids += QString::number(LSTResults->GetID(r)) + QLatin1Char(',');
        if (selected < 20) {
            const int y = r * rowHeight - top;
            if (y < text.height())
                painter.drawText(0, y + painter.fontMetrics().ascent(), LSTResults->Cell(r, 0));
            else
                platform::Desktop::Beep();
        }
    }
    if (painter.isActive())
        painter.end();
    if (selected < 20)
        picture = platform::Picture(text);
    // The platform's drag carries one data of a type: the last item's, which holds every id.
    item.addRawData(QStringLiteral("QDRG"), ids.toUtf8());
    const int x = LSTResults->mapFromGlobal(QCursor::pos()).x();
    const int y = (selected < 20 ? row * rowHeight - top : 0);
    DragImage(item, qMax(0, x), qMax(0, y), picture);
    return true;
}

// True only for a press in the go-to zone of a link column's cell. LSTResults_MouseUp makes the
// same test again at its own point before it opens the link.
bool WNDSEOSpy::LSTResults_MouseDown(int x, int y)
{
    const int row = LSTResults->RowFromXY(x, y);
    const int column = LSTResults->ColumnFromXY(x, y);
    if (row < 0 || column < 0)
        return false;
    return ResultsList::isLinkHeading(LSTResults->Heading(column)) && LSTResults->inGoToZone(x, column);
}

void WNDSEOSpy::LSTResults_MouseUp(int x, int y)
{
    const int row = LSTResults->RowFromXY(x, y);
    const int column = LSTResults->ColumnFromXY(x, y);
    if (row < 0 || column < 0 || !ResultsList::isLinkHeading(LSTResults->Heading(column))
        || !LSTResults->inGoToZone(x, column))
        return;
    const QString link = LSTResults->Cell(row, column);
    // Cell texts come from outside: only web addresses go to the browser.
    if (SpyResults::isOpenableLink(link))
        platform::Desktop::OpenURL(link.trimmed());
    else
        platform::Desktop::Beep();
}

void WNDSEOSpy::LSTResults_scrolledX(int)
{
    cListHeaders1->Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Group selection and the results query

QString WNDSEOSpy::GetFilterString() const
{
    // Without a search field the search counts as empty.
    TBCocoaSearchField *field = searchField();
    QString text = field != nullptr ? field->stringValue() : QString();
    text.remove(QChar(0));
    return text;
}

SpyQuery WNDSEOSpy::resultsQuery(const FilterDetails *group, const AnalysisPick &pick) const
{
    return SpyResults::query(group, pick, GetFilterString());
}

// Starts the results read for a group and returns before the rows arrive. The second function
// given to the reader passes them to listResults, or a failure to readFailed. A group known to
// fail and a statement that cannot run end here; the earlier read is dropped, as its rows belong
// to another selection.
void WNDSEOSpy::mGroupSelected(const FilterDetailsPtr &group, const AnalysisPick &pick)
{
    if (!cDB) {
        platform::Dialogs::messageBox(QStringLiteral("Please create a new profile or open an existing one."),
                                      QStringLiteral("A profile must first be created before you can select a group."),
                                      platform::Dialogs::Icon::Note, QStringLiteral("OK"), QString(), this);
        return;
    }
    m_failureTold = false;
    // Widths are remembered by heading, since the next group may have other columns or another
    // order. This has to happen before listResults replaces the columns; columns without width or
    // heading are passed over, so no zero is stored.
    for (int c = 0; c < LSTResults->ColumnCount(); ++c)
        if (LSTResults->ColumnWidthActual(c) > 0 && !LSTResults->Heading(c).isEmpty())
            m_widths.insert(LSTResults->Heading(c).toCaseFolded(), LSTResults->ColumnWidthActual(c));
    LSTResults->RemoveAllRows();
    // A group known to fail is not run again until its condition or columns change; its selection has told it.
    if (!LSTGroups->KnownFailure(group.get()).isEmpty()) {
        if (m_reader)
            m_reader->drop(ResultsRead);
        m_lastStatement = SpyQuery::Statement{{}, {}, false, false}; // nothing ran
        LSTResults->setEmptyText(groupNotRunText());
        return;
    }
    m_lastStatement = resultsQuery(group.get(), pick).results();
    if (!m_reader || !m_lastStatement.runnable || m_lastStatement.sql.isEmpty()) {
        if (m_reader)
            m_reader->drop(ResultsRead);
        LSTResults->setEmptyText(groupNotRunText());
        return;
    }
    // Off the main thread: a condition may work up to its time limit. The list says so meanwhile; its columns stay
    // until the rows come.
    LSTResults->setEmptyText(readingText());
    // Shared by both functions: the first fills it off the main thread, the second uses it once
    // the read has ended. The first captures nothing of the window; the second holds the group,
    // which therefore stays alive during the read.
    auto rows = std::make_shared<SpyResults::Rows>();
    m_reader->read(
        ResultsRead, m_lastStatement, [rows](platform::RecordSet &rs) { *rows = SpyResults::read(rs); },
        [this, group, rows](const GroupReadRun::Outcome &outcome) {
            readEnded();
            if (outcome.ok) {
                listResults(group, *rows);
                return;
            }
            LSTResults->setEmptyText(groupNotRunText());
            readFailed(group, outcome);
        });
}

void WNDSEOSpy::listResults(const FilterDetailsPtr &group, SpyResults::Rows &rows)
{
    LSTResults->setEmptyText({});
    LSTGroups->GroupRan(group.get());

    // The sort is carried over by heading, because the column's index may differ in the new
    // result. When the look-up below gives a negative index, the rows stay in the order they were
    // read.
    QString sortHeading;
    int sortDirection = 0;
    if (LSTResults->SortedColumn() > 0) {
        sortHeading = LSTResults->Heading(LSTResults->SortedColumn());
        sortDirection = LSTResults->ColumnSortDirection(LSTResults->SortedColumn());
    }
    LSTResults->RemoveAllRows();
    LSTResults->setColumnCount(qMax(int(rows.columns.size()), 1));
    QStringList widths;
    for (int c = 0; c < rows.columns.size(); ++c) {
        const QString heading = mSPY::GetColumnHeaderForDBHeader(rows.columns[c]);
        LSTResults->setHeading(c, heading);
        // A remembered width wins, then the column's standard width, then 100, and none goes below
        // 50: a remembered 30 becomes 50.
        int width = m_widths.value(heading.toCaseFolded(), -1);
        if (width < 0) {
            const int at = int(mSPY::DBColumns().indexOf(rows.columns[c]));
            width = at >= 0 && at < mSPY::ColumnWidths().size() ? mSPY::ColumnWidths().at(at) : 100;
        }
        widths << QString::number(qMax(50, width));
    }
    // The minimums first: the widths are laid out against them.
    keepHeadingsWhole();
    LSTResults->setColumnWidths(widths.join(QLatin1Char(',')));
    LSTResults->setColumnsResizable(true);
    cListHeaders1->Invalidate();

    // ids[i] belongs to the i-th row added from here, so the ids are set before the sort can move
    // the rows.
    const int first = LSTResults->ListCount();
    LSTResults->AddRows(std::move(rows.cells));
    for (size_t i = 0; i < rows.ids.size(); ++i)
        LSTResults->SetID(first + int(i), rows.ids[i]);

    if (LSTResults->SortedColumn() > 0) {
        const int column = LSTResults->GetColumnFromHeader(sortHeading);
        LSTResults->setSortedColumn(column);
        if (column >= 0) {
            LSTResults->setColumnSortDirection(column, sortDirection);
            LSTResults->Sort();
        }
    }
}

// GroupFailed has to run before KnownFailure is asked, as it may add this failure to what the list
// remembers. A failure that is not remembered leaves the selection's other read going.
void WNDSEOSpy::readFailed(const FilterDetailsPtr &group, const GroupReadRun::Outcome &outcome)
{
    // The one place the selection's failures reach the groups list's memory of them.
    tellGroupFailure(group.get(), LSTGroups->GroupFailed(group.get(), outcome.code, outcome.message));
    // Remembered as the condition's doing: the selection's other read would fail the same way.
    if (!LSTGroups->KnownFailure(group.get()).isEmpty()) {
        dropReads();
        showGroupNotRun();
    }
}

// While another read is pending the check does nothing. The queued call is bound to this window,
// so Qt discards it if the window is destroyed first.
void WNDSEOSpy::readEnded()
{
    // Looked at once the loop is back, when the read that ended no longer counts as pending.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isReading())
                LSTGroups->CountHeldBackAgain();
        },
        Qt::QueuedConnection);
}

void WNDSEOSpy::dropReads()
{
    if (!m_reader)
        return;
    m_reader->drop(ResultsRead);
    m_reader->drop(AnalysisRead);
}

// The search text is not passed on: resultsQuery takes it from the field through GetFilterString.
void WNDSEOSpy::FilterFieldAction()
{
    mGroupSelected(LSTGroups->GetSelectedGroup());
    AnalyzeLinks(QString());
}

// A plain group starts with an empty condition, which is what lets LSTGroups_DroppedOnRow add rows
// to it. A smart group takes its name, columns and condition from the modal editor and is added
// only if that ended with OK.
void WNDSEOSpy::CreateGroup(bool smart)
{
    if (!smart) {
        auto group = std::make_shared<FilterDetails>(SpyResults::newGroupName(LSTGroups->ListCount()), false,
                                                     QStringList(), QString());
        LSTGroups->AddGroup(group, true);
        return;
    }
    auto editor = std::make_unique<WNDFilterWindow>();
    editor->ShowModalWithin(this);
    if (sameText(editor->ButtonPressed, QStringLiteral("OK"))) {
        auto group = std::make_shared<FilterDetails>(editor->FilterName, true, editor->Columns, editor->MySQL);
        group->mType = 1;
        LSTGroups->AddGroup(group, true);
    }
    editor->close();
}

// The flag is cleared before this selection can report anything, so an earlier group's message
// does not silence this one. showImportedRows comes through here as well.
void WNDSEOSpy::LSTGroups_GroupSelected(const FilterDetailsPtr &group)
{
    m_failureTold = false;
    // A group known to fail is not run: its selection tells why.
    if (const QString cause = LSTGroups->KnownFailure(group.get()); !cause.isEmpty()) {
        dropReads();
        showGroupNotRun();
        tellGroupFailure(group.get(), cause);
        return;
    }
    AnalyzeLinks(SelectedColumnNameToAnalyze);
    mGroupSelected(group);
}

QString WNDSEOSpy::groupNotRunText()
{
    return QStringLiteral("This group could not be run.");
}

QString WNDSEOSpy::readingText()
{
    return QStringLiteral("Reading\u2026");
}

void WNDSEOSpy::showGroupNotRun()
{
    LSTAnalyze->Clear();
    cListHeaders2->Invalidate();
    LSTResults->RemoveAllRows();
    LSTResults->setEmptyText(groupNotRunText());
}

// Keeps the first failure of a selection and queues its message. m_untoldFailure holds one that
// still waits; m_failureTold says that this selection has had its own. A null group is told under
// the library's name, without a condition.
void WNDSEOSpy::tellGroupFailure(const FilterDetails *group, const QString &cause)
{
    // The count list and the result list run the same group: their failures are one.
    if (m_untoldFailure || m_failureTold)
        return;
    m_failureTold = true;
    m_untoldFailure = UntoldFailure{group ? group->Name : mLocalization::kLibrary(), cause, group ? group->SQL : QString()};
    // Not inside the click or key that selected the group.
    QMetaObject::invokeMethod(this, &WNDSEOSpy::tellUntoldGroupFailure, Qt::QueuedConnection);
}

void WNDSEOSpy::tellUntoldGroupFailure()
{
    // Emptied before the box opens: a failure stored while the box is up is not wiped, and a
    // further queued call finds nothing to tell.
    const std::optional<UntoldFailure> failure = std::exchange(m_untoldFailure, std::nullopt);
    if (!failure)
        return;
    QString explanation = failure->cause;
    if (!failure->condition.isEmpty())
        explanation += QStringLiteral("\n\nIts condition: ") + failure->condition;
    platform::Dialogs::messageBox(QStringLiteral("The group \u201C%1\u201D could not be run.").arg(failure->group), explanation,
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
}

// Takes result rows dropped onto a plain group. A group with a condition refuses them, as its SQL
// decides what it holds. A drag without QDRG data gives an empty text to parse.
void WNDSEOSpy::LSTGroups_DroppedOnRow(int row, platform::DragItem &item)
{
    if (row < 0 || !cDB)
        return;
    const QString text = item.RawDataAvailable(QStringLiteral("QDRG"))
                             ? QString::fromUtf8(item.RawData(QStringLiteral("QDRG")))
                             : QString();
    const FilterDetailsPtr group = LSTGroups->GetGroup(row);
    if (!group || !group->SQL.isEmpty())
        return;
    const QList<qint64> ids = SpyResults::parseDragIds(text);
    if (ids.isEmpty())
        return;
    if (SpyResults::addToGroup(*cDB, group->ID, ids) < 0)
        platform::Desktop::Beep();
    LSTGroups->GroupCountNeedsUpdate(group->ID);
}

DBAnalyze *WNDSEOSpy::LSTGroups_GetDb()
{
    return cDB.get();
}
