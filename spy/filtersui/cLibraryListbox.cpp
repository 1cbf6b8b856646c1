/*
 * Shows a project's URL groups as list rows and keeps each row's count current. Open fills the
 * rows from the database, loads the remembered failures and then asks a GroupCountRun for the
 * counts. Results come back through counted, which stores the number or the failure, and the paint
 * methods merely read what is held. Each group row's tag is a shared FilterDetails, so an edit
 * changes that object and the database and then asks for a recount. Close stops the counter before
 * SaveToProject writes the row order and the changed failures.
 */
#include "cLibraryListbox.h"

#include "WNDFilterWindow.h"

#include <spy/filters/GroupFailure.h>
#include <spy/filters/SpyQuery.h>

#include <db/DBAnalyze.h>
#include <foundation/Resources.h>
#include <foundation/mLocalization.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/RecordSet.h>
#include <platform/ui/TextField.h>
#include <platform/ui/Window.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>

#include <utility>

namespace {
// The tag's type tells the rows apart: a header carries this string, a group row a
// FilterDetailsPtr, and the Library row no tag at all.
const QString kHeaderTag = QStringLiteral("<h>");

// The project option that keeps what a smart group failed on and the cause (a JSON object): an option
// older copies pass over, so the file stays theirs to read. A stop at the limit adds the time limit (ms) it ran
// under; earlier versions kept it without, under the cause that begins kLimitCause.
constexpr char kTimeLimitKey[] = "timeLimit";
// loadFailures compares stored causes with this text, so its wording has to stay as it is in
// existing projects. With other words, an old stop at the limit would load without a time limit
// and pass for a failure of the condition itself, which a recount does not retry.
const QString kLimitCause = QStringLiteral("It asked for too much work and was stopped.");

// One option per group: id 12 gives "groupFailure_12".
QString failureOption(qint64 groupId)
{
    return QStringLiteral("groupFailure_") + QString::number(groupId);
}
} // namespace

cLibraryListbox::cLibraryListbox(QWidget *parent) : MegaListbox(parent)
{
    setColumnCount(1);
    setHasHeading(false);
    setDefaultRowHeight(22);
    UseGradient = true;
}

cLibraryListbox::~cLibraryListbox()
{
    // Closed here, while this class's Close still runs: the base's destructor would reach only its own.
    runClose();
}

void cLibraryListbox::Open()
{
    MegaListbox::Open();
    drawRowBorders = false;
    m_groupCounts.clear();
    m_savedOrder.clear();
    m_db = onGetDb ? onGetDb() : nullptr;
    // On a double-density display the 32-pixel pictures, drawn at half their size.
    const bool retina = isRetinaDisplay();
    m_smartPic = Resources::GetPNGPicture(retina ? QStringLiteral("settings32.png") : QStringLiteral("smart-small.png"));
    m_groupPic = Resources::GetPNGPicture(retina ? QStringLiteral("folder32.png") : QStringLiteral("small-folder.png"));
    m_libraryPic = Resources::GetPNGPicture(retina ? QStringLiteral("library32.png") : QStringLiteral("library-small.png"));
    EnableDragFeedback = true;
    // What an earlier opening left goes first, so no count or commit notice from the previous
    // database reaches the rows built below.
    m_commitObserver.reset();
    m_counter.reset();
    // Without a database file there is no counter. GetCountForGroup then finds neither a count nor
    // a pending one, and the badges show "?".
    if (m_db && !m_db->DataBaseFile().isNull()) {
        m_counter = std::make_unique<GroupCountRun>(m_db->DataBaseFile().NativePath(),
                                                    [this](qint64 key, const GroupCountRun::Outcome &outcome) { counted(key, outcome); });
        // A count's read lock would hold up the commit past its busy time-out: stopped before, counted again after.
        m_commitObserver = std::make_shared<cDB::CommitObserver>([this](bool before) {
            if (!m_counter)
                return;
            // Every pause has its resume after the commit; a pause left alone would leave the
            // counts pending and the badges at "…".
            if (before)
                m_counter->pause();
            else
                m_counter->resume();
        });
        m_db->observeCommits(m_commitObserver);
    }
    // The Library row gets no tag, so GetGroupID returns -1 for it, and its count is kept under
    // that key.
    AddRow(mLocalization::kLibrary());
    if (m_db)
        for (const FilterDetails &group : m_db->GroupLoadGroups())
            AddGroup(std::make_shared<FilterDetails>(group), false);
    auto badge = std::make_shared<cListButton>();
    AddButton(badge);
    // From here on AddGroup counts a new row by itself. Before the first opening gets this far,
    // SaveToProject returns without writing, so a half-filled list cannot replace the stored
    // order.
    m_opened = true;
    // Must come after the rows are added, because it looks up one option per group row, and before
    // the counting, because countRow skips the groups whose failure is known. Counting first would
    // run those slow or broken conditions at every open.
    loadFailures();
    countAllRows(false);
}

bool cLibraryListbox::SaveToProject()
{
    if (!m_db || !m_opened)
        return true;
    // The order of the rows is the groups' order: the Library's -1 takes position 0.
    QList<qint64> ids;
    // With the Library, group 7 and group 3 in that order, the list is -1, 7, 3.
    for (int row = 0; row < ListCount(); ++row)
        ids << GetGroupID(row);
    // Written once: the window's close writes it before its commit, then the list's own close comes.
    const bool written = ids == m_savedOrder || m_db->GroupsSaveSortOrders(ids);
    // m_savedOrder keeps its old value here, so the next call tries the write again.
    if (!written)
        return false;
    m_savedOrder = ids;
    // Failures are changed in the options as they happen, but reach the file only here, and only
    // when one was added or cleared since the last write.
    if (m_failuresChanged) {
        m_failuresChanged = false;
        m_db->WriteOptionsToDB(); // kept in the project's memory when it fails, for its next write
        return !m_db->DiskWasFull();
    }
    return true;
}

void cLibraryListbox::Close()
{
    // First: a count's read would hold up the writes below until it ends.
    if (m_counter)
        m_counter->stop();
    // The order is read off the rows, so this comes before the base class closes the list.
    SaveToProject();
    m_commitObserver.reset();
    MegaListbox::Close();
}

// Returns false for a null group or a failed insert, and then no row is added. With save false,
// the group is expected to carry its database id already, since counts, failures and the saved
// order all go by it.
bool cLibraryListbox::AddGroup(const FilterDetailsPtr &group, bool save)
{
    if (!group)
        return false;
    if (save) {
        // A row only for a stored group: a row without its database row would take drops for group 0.
        if (!m_db || !m_db->GroupInsert(group->Name, group->SQL, group->myColumns))
            return false;
        // Read directly after the insert, before another one can change the last row id. The id
        // goes into the shared object, so the caller's pointer has it too.
        group->ID = m_db->LastRowID();
    }
    AddRow(group->Name);
    // The tag holds the pointer, not a copy: whoever changes the object got from GetGroup changes
    // what the row counts, paints and saves.
    setCellTag(LastIndex(), 0, QVariant::fromValue(group));
    if (m_opened) // the list's opening counts the rows it adds all at once
        countRow(LastIndex());
    return true;
}

// Accepts any index, including the -1 of an empty selection. Null comes back for that, for the
// Library and for headers, whose string tag does not convert, so callers test the result rather
// than the row.
FilterDetailsPtr cLibraryListbox::GetGroup(int row) const
{
    if (row < 0 || row >= ListCount())
        return nullptr;
    const QVariant tag = CellTag(row, 0);
    return tag.canConvert<FilterDetailsPtr>() ? tag.value<FilterDetailsPtr>() : nullptr;
}

FilterDetailsPtr cLibraryListbox::GetSelectedGroup() const
{
    return GetGroup(ListIndex());
}

qint64 cLibraryListbox::GetGroupID(int row) const
{
    const FilterDetailsPtr group = GetGroup(row);
    return group ? group->ID : -1;
}

qint64 cLibraryListbox::GetSelectedGroupID() const
{
    return GetGroupID(ListIndex());
}

// A group is smart exactly when it has a condition; an empty SQL text marks a plain group.
bool cLibraryListbox::isSmartGroup(int row) const
{
    const FilterDetailsPtr group = GetGroup(row);
    return group && !group->SQL.isEmpty();
}

bool cLibraryListbox::SmartGroupSelected() const
{
    return isSmartGroup(ListIndex());
}

bool cLibraryListbox::isHeader(int row) const
{
    return row >= 0 && row < ListCount() && CellTag(row, 0).typeId() == QMetaType::QString
           && CellTag(row, 0).toString() == kHeaderTag;
}

void cLibraryListbox::AddHeader(const QString &title)
{
    AddRow(title);
    setCellTag(LastIndex(), 0, kHeaderTag);
}

// The shared object is changed before the recount, because countRow builds its statement from it.
// A failure remembered for the old condition needs no clearing here: failureOf compares the texts
// and no longer finds it valid.
void cLibraryListbox::setEditCurrentGroupSQL(const QString &condition)
{
    const FilterDetailsPtr group = GetSelectedGroup();
    if (!group || !m_db)
        return;
    group->SQL = condition;
    m_db->GroupUpdateSQL(group->ID, condition);
    GroupCountNeedsUpdate(group->ID);
}

SpyQuery cLibraryListbox::QueryForGroup(const FilterDetails *group) const
{
    return SpyQuery(group);
}

QString cLibraryListbox::GetSQLForGroup(const FilterDetails *group) const
{
    return m_db ? SpyQuery::groupText(*m_db, group) : QString();
}

QString cLibraryListbox::GroupGetSQLGroup(qint64 id, bool withoutColumns) const
{
    return m_db ? SpyQuery::plainGroupText(*m_db, id, withoutColumns) : QString();
}

QString cLibraryListbox::GetGroupCountSQL(int row) const
{
    const FilterDetailsPtr group = GetGroup(row);
    return m_db ? SpyQuery::countText(*m_db, group.get()) : QString();
}

// A held count wins over a pending one. That works because countRow removes the old number before
// it asks for a new one, so a recount shows "…" and not a stale figure.
QString cLibraryListbox::GetCountForGroup(int row) const
{
    const qint64 key = GetGroupID(row);
    const auto it = m_groupCounts.constFind(key);
    if (it != m_groupCounts.constEnd())
        return QString::number(*it);
    return m_counter && m_counter->pending(key) ? QStringLiteral("\u2026") : QStringLiteral("?");
}

bool cLibraryListbox::CountsPending() const
{
    return m_counter && m_counter->pending();
}

// Headers are passed over because they yield -1 as well; asking for -1 therefore finds the
// Library. The result is -1 when the group's row is gone.
int cLibraryListbox::rowOfGroup(qint64 id) const
{
    for (int row = 0; row < ListCount(); ++row)
        if (!isHeader(row) && GetGroupID(row) == id)
            return row;
    return -1;
}

// Takes any row and ignores headers and indexes out of range, so the -1 from rowOfGroup can be
// passed straight in.
void cLibraryListbox::countRow(int row, bool retryLimit)
{
    if (row < 0 || row >= ListCount() || isHeader(row))
        return;
    const qint64 key = GetGroupID(row);
    // Removed on every path below, so a count that is then skipped shows "?" instead of the number
    // of an earlier condition.
    m_groupCounts.remove(key);
    if (!m_db || !m_counter)
        return;
    const FilterDetailsPtr group = GetGroup(row);
    const SpyQuery::Statement statement = SpyQuery(group.get()).count();
    // Told already, and unknown until the condition (or for a stop at the limit, the limit) changes or a recount
    // asks again; a damaged saved filter is never run.
    const Failure *failure = failureOf(group.get());
    // A failure without a time limit blocks the run even at a recount; one with a limit blocks it
    // only while retryLimit is false. The drop also takes back a request made earlier under this
    // key, whose answer would belong to the previous condition.
    if ((failure && !(retryLimit && failure->timeLimit)) || !statement.runnable || statement.sql.isEmpty()) {
        m_counter->drop(key);
        return;
    }
    // A stored condition runs under the limits DBAnalyze::GroupSelect gives it.
    m_counter->count(key, statement, statement.stored, statement.stored ? DBAnalyze::GroupConditionTimeLimit() : 0);
}

void cLibraryListbox::countAllRows(bool retryLimit)
{
    for (int row = 0; row < ListCount(); ++row)
        countRow(row, retryLimit);
}

// Receives each result from the counter. The key may belong to a group removed since it was asked
// for; such a result is ignored.
void cLibraryListbox::counted(qint64 key, const GroupCountRun::Outcome &outcome)
{
    const int row = rowOfGroup(key);
    if (row < 0)
        return;
    const FilterDetailsPtr group = GetGroup(row);
    const QString condition = group ? group->SQL : QString();
    // Each result settles the key anew, so a group leaves m_heldBack as soon as a count ends in
    // any other way.
    if (!outcome.ok && spyfilters::isHeldByOthers(outcome.code, outcome.message))
        m_heldBack.insert(key);
    else
        m_heldBack.remove(key);
    // A success also clears a remembered failure, for instance when a recount finishes a condition
    // that was once stopped at its limit.
    if (outcome.ok) {
        m_groupCounts.insert(key, outcome.count);
        forgetFailure(key);
    } else {
        // Only a smart group can be remembered, and rememberFailure sorts out further which causes
        // are kept. The telling below covers every failure, the Library's included, which is named
        // by its cell text because it has no group.
        const QString cause = spyfilters::failureCause(outcome.code, outcome.message);
        if (group && !condition.isEmpty())
            rememberFailure(*group, outcome.code, outcome.message, outcome.timeLimitMs);
        // The two lists run in parallel: entry i of one belongs to entry i of the other, so they
        // are added to and removed from together.
        m_untoldGroups << (group ? group->Name : Cell(row, 0));
        m_untoldReasons << (condition.isEmpty() ? cause : cause + QStringLiteral("\n\nIts condition: ") + condition);
    }
    InvalidateCell(row, 0);
    Refresh();
    // The failures are told together, once the counts asked for are known.
    if (!m_untoldGroups.isEmpty() && !CountsPending())
        QMetaObject::invokeMethod(this, &cLibraryListbox::tellFailedCounts, Qt::QueuedConnection);
}

// Runs from the event loop, not inside the counter's callback, as it opens a modal box.
void cLibraryListbox::tellFailedCounts()
{
    // More than one call may be queued. The first empties the lists and later ones find nothing to
    // tell. If a recount has started meanwhile, the names stay listed until a later result queues
    // this again.
    if (m_telling || CountsPending() || m_untoldGroups.isEmpty())
        return;
    // Taken out before the box opens, so failures that arrive while it is up gather in fresh lists
    // and are told afterwards.
    const QStringList groups = std::exchange(m_untoldGroups, {});
    const QStringList reasons = std::exchange(m_untoldReasons, {});
    QString headline;
    QString explanation;
    if (groups.size() == 1) {
        headline = QStringLiteral("The group \u201C%1\u201D could not be counted.").arg(groups.constFirst());
        explanation = reasons.constFirst();
    } else {
        headline = QStringLiteral("%1 groups could not be counted.").arg(groups.size());
        // Name and reason go into one arg call, which fills both places at once. With two chained
        // calls, a "%2" inside a group's name would be taken for the second place.
        QStringList parts;
        for (qsizetype i = 0; i < groups.size(); ++i)
            parts << QStringLiteral("\u201C%1\u201D: %2").arg(groups.at(i), reasons.at(i));
        explanation = parts.join(QStringLiteral("\n\n"));
    }
    // The box runs its own event loop, in which the list can be destroyed. No member may be
    // touched after it until this pointer has been tested.
    const QPointer<cLibraryListbox> self(this);
    // Keeps a call delivered by the box's event loop from opening a second box over the first.
    m_telling = true;
    platform::Dialogs::messageBox(headline, explanation + QStringLiteral("\n\nThe list shows the count as \u201C?\u201D."),
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, QWidget::window());
    if (!self)
        return;
    m_telling = false;
    // Counts that failed while the box was open.
    if (!m_untoldGroups.isEmpty() && !CountsPending())
        QMetaObject::invokeMethod(this, &cLibraryListbox::tellFailedCounts, Qt::QueuedConnection);
}

QString cLibraryListbox::KnownFailure(const FilterDetails *group) const
{
    const Failure *failure = failureOf(group);
    return failure ? failure->cause : QString();
}

// The cause is returned in every case; remembering and the clean-up below apply to smart groups
// that failed by their condition or at their limit.
QString cLibraryListbox::GroupFailed(const FilterDetails *group, int code, const QString &message)
{
    const QString cause = spyfilters::failureCause(code, message);
    if (!group || group->SQL.isEmpty()
        || (!spyfilters::isConditionFailure(code) && !spyfilters::isLimitFailure(code, message)))
        return cause;
    // It ran through DBAnalyze::GroupSelect, under the limit of the moment.
    rememberFailure(*group, code, message, DBAnalyze::GroupConditionTimeLimit());
    // Its count would fail the same way: not run, and not told besides the caller's box.
    if (m_counter)
        m_counter->drop(group->ID);
    m_groupCounts.remove(group->ID);
    // Walks backwards so that a removal does not shift the entries still to be looked at. The
    // match is by name, since the waiting lists hold no ids.
    for (qsizetype i = m_untoldGroups.size() - 1; i >= 0; --i) {
        if (m_untoldGroups.at(i) == group->Name) {
            m_untoldGroups.removeAt(i);
            m_untoldReasons.removeAt(i);
        }
    }
    if (const int row = rowOfGroup(group->ID); row >= 0) {
        InvalidateCell(row, 0);
        Refresh();
    }
    return cause;
}

// Without a remembered failure this does nothing, so ordinary runs cause no recount. The failure
// is forgotten first, because countRow would otherwise skip the group again.
void cLibraryListbox::GroupRan(const FilterDetails *group)
{
    if (!group || !m_failures.contains(group->ID))
        return;
    forgetFailure(group->ID);
    if (const int row = rowOfGroup(group->ID); row >= 0) {
        countRow(row);
        InvalidateCell(row, 0);
        Refresh();
    }
}

void cLibraryListbox::CountHeldBackAgain()
{
    // The set is emptied before the loop, so a count that is held back once more enters a fresh
    // set and waits for the next call. Ids whose row is gone end in countRow's range check.
    for (const qint64 id : std::exchange(m_heldBack, {}))
        countRow(rowOfGroup(id));
}

// Decides at each lookup whether a remembered failure still holds, so an edit of the condition or
// the columns needs no separate clearing. The pointer refers into m_failures and is good only
// until that hash changes.
const cLibraryListbox::Failure *cLibraryListbox::failureOf(const FilterDetails *group) const
{
    if (!group || group->SQL.isEmpty())
        return nullptr;
    const auto it = m_failures.constFind(group->ID);
    // Both texts must match exactly: even a changed space in the condition makes the group run
    // again.
    if (it == m_failures.constEnd() || it->condition != group->SQL || it->columns != group->myColumns)
        return nullptr;
    // A stop at the limit says nothing about another limit.
    if (it->timeLimit && *it->timeLimit != DBAnalyze::GroupConditionTimeLimit())
        return nullptr;
    // Reached for a failure of the condition itself, or for a stop under the present limit. A stop
    // remembered at 2000 ms does not get here once the limit is 4000 ms, so the group gets its new
    // chance.
    return &*it;
}

void cLibraryListbox::loadFailures()
{
    m_failures.clear();
    m_failuresChanged = false;
    if (!m_db)
        return;
    for (int row = 0; row < ListCount(); ++row) {
        const FilterDetailsPtr group = GetGroup(row);
        if (!group || group->SQL.isEmpty())
            continue;
        const QString stored = m_db->GetOption(failureOption(group->ID));
        if (stored.isEmpty())
            continue;
        // Text that is not valid JSON gives an empty object. Its empty condition differs from the
        // smart group's, so the option is cleared below like an outdated one.
        const QJsonObject failure = QJsonDocument::fromJson(stored.toUtf8()).object();
        const QString condition = failure.value(QLatin1String("condition")).toString();
        const QString columns = failure.value(QLatin1String("columns")).toString();
        if (condition == group->SQL && columns == group->myColumns) {
            // The cause is read first because it decides the last case: no stored limit, but a
            // text that begins with kLimitCause.
            const QString cause = failure.value(QLatin1String("cause")).toString();
            std::optional<qint64> timeLimit;
            if (const QJsonValue limit = failure.value(QLatin1String(kTimeLimitKey)); limit.isDouble())
                timeLimit = qint64(limit.toDouble());
            else if (cause.startsWith(kLimitCause))
                timeLimit = -1; // kept by an earlier version as the condition's own: its limit is not known
            m_failures.insert(group->ID, {condition, columns, cause, timeLimit});
        } else {
            // Changed since (in an older copy, say): it runs again.
            m_db->AddOption(failureOption(group->ID), {});
            // Marks the cleared option for the next SaveToProject; otherwise it would still be in
            // the file at the next open.
            m_failuresChanged = true;
        }
    }
}

// Keeps two kinds of failure: a stop at the limit, with the limit it ran under, and an error of
// the condition itself, without one. Other failures leave both m_failures and the options
// untouched.
void cLibraryListbox::rememberFailure(const FilterDetails &group, int code, const QString &message, qint64 timeLimit)
{
    // The application's quit ends the runs as a stop does: whatever comes back meanwhile says nothing of the group.
    if (platform::Window::quittingWithoutAsking() || platform::Window::quitAgreed())
        return;
    std::optional<qint64> limit;
    if (spyfilters::isLimitFailure(code, message))
        limit = timeLimit;
    else if (!spyfilters::isConditionFailure(code))
        return; // a busy file, a disk error, a stop the program asked for: it may well run next time
    const QString cause = spyfilters::failureCause(code, message);
    // Replaces an older entry for the same id. The condition and columns are stored with it, as
    // failureOf and loadFailures compare them with the group's present ones.
    m_failures.insert(group.ID, {group.SQL, group.myColumns, cause, limit});
    if (!m_db)
        return;
    // The keys must match those loadFailures reads. A missing timeLimit is meaningful: it marks a
    // failure that holds under any limit.
    QJsonObject failure;
    failure.insert(QLatin1String("condition"), group.SQL);
    failure.insert(QLatin1String("columns"), group.myColumns);
    failure.insert(QLatin1String("cause"), cause);
    if (limit)
        failure.insert(QLatin1String(kTimeLimitKey), double(*limit));
    // Changes the option only; SaveToProject writes it to the file, prompted by the flag below.
    m_db->AddOption(failureOption(group.ID), QString::fromUtf8(QJsonDocument(failure).toJson(QJsonDocument::Compact)));
    m_failuresChanged = true;
}

void cLibraryListbox::forgetFailure(qint64 id)
{
    m_failures.remove(id);
    // An empty option stands for no failure, as loadFailures skips it. The flag is set only if
    // something was stored, so successful counts do not make each save write the options again.
    if (m_db && !m_db->GetOption(failureOption(id)).isEmpty()) {
        m_db->AddOption(failureOption(id), {});
        m_failuresChanged = true;
    }
}

void cLibraryListbox::GroupCountNeedsUpdate()
{
    countAllRows(true);
    for (int row = 0; row < ListCount(); ++row)
        InvalidateCell(row, 0);
    Refresh();
}

void cLibraryListbox::GroupCountNeedsUpdate(qint64 groupId)
{
    // Smart groups filter the urls alone, so a plain group's membership counts for no other group.
    for (int row = 0; row < ListCount(); ++row) {
        // The loop goes on after a match. For -1 the headers match besides the Library, and
        // countRow passes over them.
        if (GetGroupID(row) == groupId) {
            countRow(row, true);
            InvalidateCell(row, 0);
        }
    }
    Refresh();
}

void cLibraryListbox::RelistSelectedGroup()
{
    if (onGroupSelected)
        onGroupSelected(GetSelectedGroup());
}

void cLibraryListbox::Change()
{
    MegaListbox::Change();
    // Selecting a header is not reported, so the owner keeps showing the group listed before.
    if (isHeader(ListIndex()))
        return;
    RelistSelectedGroup();
}

bool cLibraryListbox::LastSelectedRow(int row)
{
    return isHeader(row);
}

void cLibraryListbox::RemoveGroup(int row)
{
    const platform::Dialogs::Button answer = platform::Dialogs::messageBox(
        mLocalization::kConfirmDeleteGroup(), mLocalization::kConfirmDeleteExpl(), platform::Dialogs::Icon::Caution,
        QStringLiteral("OK"), QStringLiteral("Cancel"), QWidget::window());
    // Checked after the box, not before: rows may have changed while it was open. Row 0 is refused
    // because the Library is not a stored group.
    if (answer != platform::Dialogs::Button::Action || row < 1 || row >= ListCount())
        return;
    const FilterDetailsPtr group = GetGroup(row);
    if (!group || !m_db)
        return;
    // The database comes first; if it refuses, the row and its count stay as they were.
    if (!m_db->GroupDeleteWithRelations(group->ID))
        return;
    // A count still under way is withdrawn and the stored failure cleared while the id is at hand;
    // the row goes last.
    if (m_counter)
        m_counter->drop(group->ID);
    m_groupCounts.remove(group->ID);
    forgetFailure(group->ID);
    RemoveSingleRow(row);
}

void cLibraryListbox::RemoveSelectedGroup()
{
    if (SelCount() == 1 && ListIndex() > 0)
        RemoveGroup(ListIndex());
    else
        platform::Desktop::Beep();
}

void cLibraryListbox::RenameRow(int row)
{
    if (!GetGroup(row))
        return;
    EditCell(row, 0);
    if (platform::TextField *editor = ActiveCell())
        editor->setSelection(0, 10000);
}

// By now the cell already shows the typed text. If the database refuses the name, the cell is set
// back to the group's old one, so row, object and database agree.
void cLibraryListbox::UpdateName(int row)
{
    const FilterDetailsPtr group = GetGroup(row);
    if (!group || !m_db)
        return;
    const QString name = Cell(row, 0);
    if (m_db->GroupRename(group->ID, name))
        group->Name = name;
    else
        setCell(row, 0, group->Name);
}

void cLibraryListbox::EditFilter(int row)
{
    WNDFilterWindow editor(QWidget::window());
    const FilterDetailsPtr group = GetGroup(row);
    if (group && !group->SQL.isEmpty()) {
        editor.EditFilter(group->SQL, group->myColumns, {}, group->Name);
        editor.ShowModalWithin(QWidget::window());
        if (editor.ButtonPressed == QLatin1String("OK") && editor.isEditing) {
            // The columns are kept as one comma-separated text: "a" and "b" become "a,b".
            // failureOf compares this text, so a new order of columns counts as a change too.
            UpdateGroup(group, row, editor.MySQL, editor.Columns.join(QLatin1Char(',')), editor.txtFilterName->Text());
            const int selected = ListIndex();
            // Taking the selection away and setting it again makes it a change, so that Change
            // runs and the owner lists the group under its new condition.
            setListIndex(-1);
            setListIndex(selected);
        }
    }
    editor.close();
}

// Changes the shared object before storing it, as the recount reads the object. A row outside the
// list leaves the cell text alone but still stores and counts.
void cLibraryListbox::UpdateGroup(const FilterDetailsPtr &group, int row, const QString &condition,
                                  const QString &columns, const QString &name)
{
    if (!group)
        return;
    group->SQL = condition;
    group->myColumns = columns;
    group->Name = name;
    if (m_db)
        m_db->GroupUpdateAll(*group);
    if (row >= 0 && row < ListCount())
        setCell(row, 0, name);
    GroupCountNeedsUpdate();
}

// The target is the index after the move. With Library, A, B, C, MoveRow(1, 3) takes A out, which
// leaves Library, B, C, and inserts it at 3, giving Library, B, C, A.
bool cLibraryListbox::MoveRow(int from, int to)
{
    if (from <= 0 || to <= 0 || from >= ListCount() || to >= ListCount() || from == to)
        return false;
    const QString text = Cell(from, 0);
    // The tag has to be carried over by hand, since InsertRow takes just the text; a row without
    // it would no longer be a group.
    const QVariant tag = CellTag(from, 0);
    RemoveRow(from);
    InsertRow(to, text);
    setCellTag(to, 0, tag);
    setListIndex(to);
    return true;
}

int cLibraryListbox::indentOf(int row) const
{
    return isHeader(row) ? 5 : 30;
}

void cLibraryListbox::PreBackGroundPaint(platform::Graphics &g, int row, int column)
{
    // A selected row is left to the list control's own selection drawing. Positions below the last
    // row get the plain fill too, so the background runs on to the bottom.
    if (row < ListCount() && Selected(row))
        return;
    g.setForeColor(isActiveWindow() ? QColor(200, 209, 220) : QColor(232, 232, 232));
    g.FillRect(0, 0, g.Width(), g.Height());
    MegaListbox::PreBackGroundPaint(g, row, column); // the owner's handler, if any
}

bool cLibraryListbox::CellBackgroundPaint(platform::Graphics &g, int row, int column)
{
    // Background, selection gradient, the badge and the drop outline are the list control's.
    MegaListbox::CellBackgroundPaint(g, row, column);
    if (column != 0 || row >= ListCount() || isHeader(row))
        return true;
    const QImage &icon = row == 0 ? m_libraryPic : isSmartGroup(row) ? m_smartPic : m_groupPic;
    // Centred in the row: at a height of 22 the picture starts at (22 - 16) / 2 = 3. It is drawn
    // 16 by 16 whichever picture size was loaded.
    if (!icon.isNull())
        g.DrawImage(icon, 15, (GetRowHeight() - 16) / 2, 16, 16);
    return true;
}

bool cLibraryListbox::CellTextPaint(platform::Graphics &g, int row, int column, int, int)
{
    if (row >= ListCount() || column != 0)
        return true;
    g.setTextFont(QStringLiteral("SmallSystem"));
    g.setBold(false);
    const QString count = isHeader(row) ? QString() : GetCountForGroup(row);
    // Measured before bold is switched on, so the width reserved for the count is the same for
    // selected and unselected rows.
    const int countWidth = static_cast<int>(g.StringWidth(count)) + 32;
    const int indent = indentOf(row) + (row == 0 || !isHeader(row) ? 6 : 0);
    const int rh = GetRowHeight();
    const bool selected = Selected(row);
    // Must precede the QFontMetrics below: bold text is wider, and a name cut to the plain width
    // could run into the badge.
    if (isHeader(row) || selected)
        g.setBold(true);
    // For a group row in a column 250 wide with a count 20 wide: 250 - 36 - 52 leaves 162 for the
    // name. In a very narrow column the result is held at 0.
    const int available = qMax(0, ColumnWidthActual(0) - indent - (isHeader(row) ? 0 : countWidth));
    const QString shown = QFontMetrics(g.font()).elidedText(Cell(row, 0), Qt::ElideRight, available);
    // The baseline that centres the text: with a row of 22, a text height of 14 and an ascent of
    // 11 it is 4 + 11 = 15.
    const int base = (rh - g.TextHeight()) / 2 + g.TextAscent();
    // Headers and selected rows are drawn twice: first one pixel lower as a shadow, then, by the
    // shared call at the end, in the colour set last.
    if (isHeader(row)) {
        g.setForeColor(Qt::white);
        g.DrawString(shown, indent, base + 1);
        g.setForeColor(QColor(93, 93, 93));
    } else if (selected) {
        g.setForeColor(Qt::black);
        g.DrawString(shown, indent, base + 1);
        g.setForeColor(Qt::white);
    } else {
        g.setForeColor(Qt::black);
    }
    g.DrawString(shown, indent, base);
    return true;
}

QString cLibraryListbox::GetButtonCaption(int row)
{
    return isHeader(row) ? QStringLiteral("*nobutton*") : GetCountForGroup(row);
}

bool cLibraryListbox::MouseDown(int x, int y)
{
    const int row = GetRowFromY(y);
    // The click ends here without reaching the base class, so pressing on a header starts neither
    // a selection nor a drag.
    if (isHeader(row))
        return true;
    // Row 0 (under the top row height) never starts a reorder drag.
    setEnableDragReorder(y >= GetRowHeight());
    return MegaListbox::MouseDown(x, y);
}

bool cLibraryListbox::KeyDown(const QString &key)
{
    // Needs exactly one selected row other than the Library; otherwise the key goes to the base
    // class.
    if (SelCount() == 1 && ListIndex() > 0 && key.size() == 1) {
        const QChar c = key.at(0);
        // Codes 13 and 3 start renaming; 8 and 127, Backspace and Delete, lead to RemoveGroup,
        // which asks first.
        if (c == QChar(13) || c == QChar(3)) {
            RenameRow(ListIndex());
            return true;
        }
        if (c == QChar(8) || c == QChar(127)) {
            RemoveGroup(ListIndex());
            return true;
        }
    }
    return MegaListbox::KeyDown(key);
}

void cLibraryListbox::DoubleClick()
{
    const int row = ListIndex();
    if (row <= 0)
        return;
    // A smart group opens in the filter editor, where its name can be changed as well; a plain
    // group has nothing but its name to edit.
    if (isSmartGroup(row))
        EditFilter(row);
    else
        RenameRow(row);
}

void cLibraryListbox::CellAction(int row, int column)
{
    MegaListbox::CellAction(row, column);
    // The end of a rename begun in RenameRow: the typed text is in the cell and is now stored or
    // set back.
    UpdateName(row);
}

bool cLibraryListbox::PreventHighlightOnDragOver(int row, platform::DragItem &item)
{
    // True means no highlight. Smart groups are refused because their content follows from the
    // condition, not from rows put into them.
    return !item.RawDataAvailable(QStringLiteral("QDRG")) || row < 1 || isSmartGroup(row);
}

bool cLibraryListbox::DragReorderRows(int newPosition, int parentRow)
{
    // The Library stays first: it is never moved, and nothing moves above it.
    if (ListIndex() <= 0 || newPosition <= 0)
        return true;
    return MegaListbox::DragReorderRows(newPosition, parentRow);
}

bool cLibraryListbox::ShowMenuHere(int, int, int, int)
{
    return false;
}
