// The spy window: its project, settings, controls with their design values and bindings, the edge
// locks, the messages it takes and the scans it hands to the gathering window.
#include "WNDSEOSpy.h"

#include <ui/WindowFrame.h>

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/ProjectFileCheck.h>
#include <db/records/mSPY.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/Resources.h>
#include <platform/Dialogs.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Toolbar.h>
#include <spy/openers/SpyWindowOpeners.h>
#include <spy/projects/SpyProjectStore.h>
#include <ui/TBCocoaSearchField.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimer>

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "Off Page Optimizations: <project>", as the chooser names the project; the plain heading without one.
QString titleFor(const DBAnalyze *db)
{
    const QString heading = QStringLiteral("Off Page Optimizations");
    const QString name = db != nullptr ? SpyProjectStore(DBGlobals::MyDB()).DisplayName(db->DataBaseFile()) : QString();
    return name.isEmpty() ? heading : heading + QStringLiteral(": ") + name;
}

} // namespace

// The gathering window keeps the messenger it was given after this window may have closed: the guard
// lives with the application and passes messages on only while the window exists.
class WNDSEOSpy::Guard : public QObject, public messenger
{
public:
    explicit Guard(WNDSEOSpy *window) : QObject(QCoreApplication::instance()), m_window(window) {}
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        return m_window ? m_window->SendMessage(name, value) : false;
    }

private:
    QPointer<WNDSEOSpy> m_window;
};

// ---------------------------------------------------------------------------------------------------
// Creation

WNDSEOSpy::WNDSEOSpy(std::shared_ptr<DBAnalyze> db, QWidget *parent)
    : BorderWindow(Document, parent), cDB(std::move(db))
{
    // The project first: the controls' opening steps already ask for it, and the Library is read at the open.
    m_guard = std::make_unique<Guard>(this).release();
    if (cDB && !cDB->DataBaseFile().isNull()) {
        m_reader = std::make_unique<GroupReadRun>(cDB->DataBaseFile().NativePath());
        m_readerCommits = std::make_shared<::cDB::CommitObserver>([this](bool before) {
            if (!m_reader)
                return;
            if (before)
                m_reader->pause();
            else
                m_reader->resume();
        });
        cDB->observeCommits(m_readerCommits);
    }
    Layout();
    CreateControls();
    bindEvents();
    AddMenuHandlers();
    // The stored height is the content's, below the menu bar and toolbar, as the framework counts it.
    RememberFrame(QStringLiteral("WNDSpy"), [this] { return contentTop(); },
                  QSize(PreferenceKeys::kSpyWidthDefault, PreferenceKeys::kSpyHeightDefault));
}

WNDSEOSpy::~WNDSEOSpy()
{
    // A read still running would fill the controls: it stops first.
    m_reader.reset();
    // The controls call back into the window: they go while it is whole.
    hide();
    delete m_content;
    m_content = nullptr;
    delete TBMain1;
    TBMain1 = nullptr;
}

QList<WNDSEOSpy *> WNDSEOSpy::openWindows()
{
    QList<WNDSEOSpy *> windows;
    for (platform::Window *window : platform::Window::frontToBack())
        if (auto *spy = qobject_cast<WNDSEOSpy *>(window); spy != nullptr && !spy->isClosed())
            windows << spy;
    return windows;
}

WNDSEOSpy *WNDSEOSpy::OpenProject(std::shared_ptr<DBAnalyze> db)
{
    if (!db)
        return nullptr;
    for (WNDSEOSpy *window : openWindows()) {
        if (window->isDBOpened(*db)) {
            window->Show();
            return window;
        }
    }
    // The chooser holds every project open as a reader; the window is where one is worked on, so the
    // window is what takes the file's lock.
    const platform::FolderItem file = db->DataBaseFile();
    ProjectFileCheck::Problem problem = ProjectFileCheck::Check(file);
    platform::FileLock lock;
    if (problem == ProjectFileCheck::Problem::None) {
        lock = platform::FileLock(file.NativePath());
        if (!lock.held())
            problem = lock.result() == platform::FileLock::Result::HeldElsewhere ? ProjectFileCheck::Problem::InUse
                                                                                 : ProjectFileCheck::Problem::Unreadable;
    }
    if (problem != ProjectFileCheck::Problem::None) {
        platform::Dialogs::messageBox(ProjectFileCheck::Headline(),
                                      ProjectFileCheck::Explanation(problem, file.isNull() ? QString() : file.NativePath()),
                                      platform::Dialogs::Icon::Caution);
        return nullptr;
    }
    auto window = std::make_unique<WNDSEOSpy>(std::move(db));
    window->m_projectLock = std::move(lock);
    window->setAttribute(Qt::WA_DeleteOnClose);
    WNDSEOSpy *shown = window.release();
    shown->Show();
    return shown;
}

bool WNDSEOSpy::isDBOpened(const DBAnalyze &db) const
{
    if (!cDB)
        return false;
    if (&db == cDB.get())
        return true;
    return SpyResults::sameFile(db.DataBaseFile(), cDB->DataBaseFile());
}

messenger &WNDSEOSpy::guardedMessenger()
{
    return *m_guard;
}

TBCocoaSearchField *WNDSEOSpy::searchField() const
{
    return TBMain1 != nullptr ? TBMain1->SearchField : nullptr;
}

void WNDSEOSpy::Layout()
{
    setTitle(titleFor(cDB.get()));
    setMinimizeButton(true);
    setMaximizeButton(true);
    // No full-screen button: a plain document window with close, minimise and maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xDC, 0xDC, 0xDC));
    setPalette(palette);
    m_content = WindowFrame::makeContent(this, QSize(kDesignWidth, kDesignHeight));
    m_contentSize = QSize(kDesignWidth, kDesignHeight);
}

int WNDSEOSpy::contentTop() const
{
    return WindowFrame::contentTop(this, TBMain1);
}

void WNDSEOSpy::place(QWidget *control, int left, int top, int width, int height, unsigned locks)
{
    control->setGeometry(left, top, width, height);
    m_locks.setLocks(control, locks);
}

void WNDSEOSpy::applyListLook(MegaListbox &list)
{
    list.EvenColor = QColor(0xED, 0xF3, 0xFE);
    list.OddColor = QColor(0xFF, 0xFF, 0xFF);
    list.drawRowBorders = true;
    list.setTextFont(QStringLiteral("SmallSystem"));
    list.AddMenuHandler(QStringLiteral("EditSelectAll"), [&list] { return list._EditSelectAll_Action(); });
}

void WNDSEOSpy::CreateControls()
{
    QWidget *c = m_content;

    LSTResults = new ResultsList(c);
    LSTResults->setObjectName(QStringLiteral("LSTResults"));
    place(LSTResults, 202, 246, 693, 233, LockLeft | LockTop | LockRight | LockBottom);
    applyListLook(*LSTResults);
    LSTResults->setColumnCount(20);
    LSTResults->setDefaultRowHeight(22);
    LSTResults->setSelectionType(1);
    LSTResults->setHasHeading(false);
    LSTResults->setEnableDrag(true);
    LSTResults->setColumnsResizable(true);
    LSTResults->setScrollBarHorizontal(true);
    LSTResults->setScrollBarVertical(true);
    LSTResults->AutoHideScrollBarLion = true;
    LSTResults->UseAlternateRows = true;
    LSTResults->UseGradient = false;

    TBMain1 = new TBMain(this);
    TBMain1->setObjectName(QStringLiteral("TBMain1"));
    {
        auto reports = std::make_unique<platform::ToolButton>();
        reports->Name = QStringLiteral("tlreports");
        reports->Caption = QStringLiteral("Reports");
        reports->Icon = Resources::GetPNGPicture(QStringLiteral("reports-toolbar.png"));
        tlreports = &TBMain1->InsertButton(3, std::move(reports));
    }

    LSTGroups = new cLibraryListbox(c);
    LSTGroups->setObjectName(QStringLiteral("LSTGroups"));
    place(LSTGroups, 0, 0, 202, 479, LockTop | LockBottom | LockLeft);

    LSTAnalyze = new cLSTAnalyze(c);
    LSTAnalyze->setObjectName(QStringLiteral("LSTAnalyze"));
    place(LSTAnalyze, 202, 41, 422, 175, LockLeft | LockTop | LockRight);

    Splitter1 = new Splitter(c);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    place(Splitter1, 202, 217, 695, 11, LockLeft | LockRight);
    Splitter1->Minimum = 150;
    Splitter1->Maximum = 150;

    Splitter2 = new Splitter(c);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    place(Splitter2, 196, 0, 11, 479, LockTop | LockBottom);
    Splitter2->Minimum = 100;
    Splitter2->Maximum = 250;
    Splitter2->DrawTransparent = true;

    cListHeaders1 = new cListHeaders(c);
    cListHeaders1->setObjectName(QStringLiteral("cListHeaders1"));
    place(cListHeaders1, 202, 228, 694, 18, LockLeft | LockRight);
    cListHeaders1->AllowSort = true;
    cListHeaders1->AllowColumnReorder = true;
    cListHeaders1->noDrawTopLine = true;

    cListHeaders2 = new cListHeaders(c);
    cListHeaders2->setObjectName(QStringLiteral("cListHeaders2"));
    place(cListHeaders2, 202, 23, 422, 18, LockLeft | LockRight);
    cListHeaders2->AllowSort = true;
    cListHeaders2->AllowColumnReorder = false;
    cListHeaders2->noDrawTopLine = true;

    GradientCanvas1 = new GradientCanvas(c);
    GradientCanvas1->setObjectName(QStringLiteral("GradientCanvas1"));
    place(GradientCanvas1, 202, 0, 694, 23, LockLeft | LockTop | LockRight);

    Canvas1 = new platform::Canvas(c);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    place(Canvas1, 909, -211, 144, 173, LockNone);
    Canvas1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Canvas1->setVisible(false);

    GraphCan = new cGraphCanvas(c);
    GraphCan->setObjectName(QStringLiteral("GraphCan"));
    place(GraphCan, 625, 22, 270, 194, LockTop | LockRight);

    Splitter3 = new Splitter(c);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));
    place(Splitter3, 620, 22, 9, 195, LockTop | LockRight);
    Splitter3->Minimum = 100;
    Splitter3->Maximum = 250;
    Splitter3->DrawTransparent = true;

    CBAdd1 = new canvasbutton(c);
    CBAdd1->setObjectName(QStringLiteral("CBAdd1"));
    place(CBAdd1, 20, 486, 16, 16, LockLeft | LockBottom);
    CBRemove = new canvasbutton(c);
    CBRemove->setObjectName(QStringLiteral("CBRemove"));
    place(CBRemove, 41, 486, 16, 16, LockLeft | LockBottom);
    for (canvasbutton *button : {CBAdd1, CBRemove}) {
        button->setUseGraphics(true);
        button->setEnablePress(true);
    }

    // The design's off-screen host of the native search field is not made: the toolbar's Search item
    // holds the field itself.

    // The groups list: one row, a selection always; a gradient selection.
    LSTGroups->setHasHeading(false);
    LSTGroups->setDefaultRowHeight(20);
    LSTGroups->setSelectionType(0);
    LSTGroups->setScrollBarVertical(true);
    LSTGroups->setScrollBarHorizontal(false);
    LSTGroups->UseAlternateRows = false;
    LSTGroups->UseGradient = true;
    LSTGroups->SelectionGradientStart = QColor(0x5D, 0x94, 0xD6);
    LSTGroups->SelectionGradientEnd = QColor(0x19, 0x56, 0xAD);
    LSTGroups->SelectionGradientTop = QColor(0x45, 0x80, 0xC8);
    LSTGroups->drawRowBorders = true;
    LSTGroups->setTextFont(QStringLiteral("SmallSystem"));
    LSTGroups->AddMenuHandler(QStringLiteral("EditSelectAll"), [this] { return LSTGroups->_EditSelectAll_Action(); });

    applyListLook(*LSTAnalyze);
    LSTAnalyze->setColumnCount(2);
    LSTAnalyze->setColumnWidths(QStringLiteral("50%,50%"));
    LSTAnalyze->setDefaultRowHeight(18);
    LSTAnalyze->setSelectionType(1);
    LSTAnalyze->setHasHeading(false);
    LSTAnalyze->setScrollBarVertical(true);
    LSTAnalyze->setScrollBarHorizontal(false);
    LSTAnalyze->UseAlternateRows = true;

    const int top = contentTop();
    setMinimumSize(kMinimumWidth, kMinimumHeight + top);
    setMaximumSize(32000, 32000);
    resize(kDesignWidth, kDesignHeight + top);
    placeChrome();
}

void WNDSEOSpy::bindEvents()
{
    LSTResults->onGetDB = [this] { return LSTResults_GetDB(); };
    LSTResults->onDragRow = [this](platform::DragItem &item, int row) { return LSTResults_DragRow(item, row); };
    LSTResults->onMouseDown = [this](int x, int y) { return LSTResults_MouseDown(x, y); };
    LSTResults->onMouseUp = [this](int x, int y) { LSTResults_MouseUp(x, y); };
    LSTResults->onScrolledX = [this](int delta) { LSTResults_scrolledX(delta); };

    TBMain1->onOpen = [this] { TBMain1_Open(); };
    TBMain1->onAction = [this](platform::ToolButton &item) { TBMain1_Action(item); };
    if (TBCocoaSearchField *field = searchField()) {
        field->setMinimumSize(100, 20);
        field->setMaximumSize(230, 20);
        field->w = &guardedMessenger();
    }

    LSTGroups->onGetDb = [this] { return LSTGroups_GetDb(); };
    LSTGroups->onGroupSelected = [this](FilterDetailsPtr group) { LSTGroups_GroupSelected(group); };
    LSTGroups->onDroppedOnRow = [this](int row, platform::DragItem &item) { LSTGroups_DroppedOnRow(row, item); };

    Splitter1->onOpen = [this] { Splitter1_Open(); };
    Splitter1->onSplit = [this] { Splitter1_Split(); };
    Splitter2->onOpen = [this] { Splitter2_Open(); };
    Splitter2->onSplit = [this] { Splitter2_Split(); };
    Splitter2->onCustomPaint = [this](platform::Graphics &g) { Splitter2_CustomPaint(g); };
    Splitter3->onOpen = [this] { Splitter3_Open(); };
    Splitter3->onSplit = [this] { Splitter3_Split(); };
    Splitter3->onCustomPaint = [this](platform::Graphics &g) { Splitter3_CustomPaint(g); };

    cListHeaders1->onColumnStartDrag = [this](int column) { cListHeaders1_ColumnStartDrag(column); };
    cListHeaders1->onColumnDragging = [this](int x, int newLeft, int column, int startLeft) {
        cListHeaders1_ColumnDragging(x, newLeft, column, startLeft);
    };
    cListHeaders1->onColumnEndDrag = [this](int column) { cListHeaders1_ColumnEndDrag(column); };
    cListHeaders1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cListHeaders1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { cListHeaders1_ConstructContextualMenu(at.x(), at.y()); });

    CBAdd1->onOpen = [this] { CBAdd1_Open(); };
    CBAdd1->onAction = [this] { CBAdd1_Action(); };
    CBRemove->onOpen = [this] { CBRemove_Open(); };
    CBRemove->onAction = [this] { CBRemove_Action(); };

    bindAnalysisEvents();
    bindTransferEvents();

    // The header bars open after the lists they are bound to exist: bind them now.
    cListHeaders1_Open();
    cListHeaders2_Open();
}

// ---------------------------------------------------------------------------------------------------
// Placing: the toolbar and content under the menu bar, the edge locks on a resize

void WNDSEOSpy::placeChrome()
{
    const QSize now = WindowFrame::place(this, TBMain1, m_content);
    if (now != m_contentSize) {
        const QSize old = m_contentSize;
        m_contentSize = now;
        Event_Resizing();
        applyLocks(old, now);
        Event_Resized();
    }
}

void WNDSEOSpy::applyLocks(QSize oldSize, QSize newSize)
{
    m_locks.apply(m_content, oldSize, newSize);
}

void WNDSEOSpy::resizeEvent(QResizeEvent *event)
{
    BorderWindow::resizeEvent(event);
    placeChrome();
}

// ---------------------------------------------------------------------------------------------------
// Opening, activation, closing

void WNDSEOSpy::OpenEvent()
{
    SetBorder(0, 30);
    // The frame is back already (RememberFrame).
    oldHeight = height();
    oldWidth = width();
    // The search field sits in the toolbar's "Search" item already (100 to 230 by 20 points).
    // The first row, the Library, is selected once the groups list holds its rows.
    if (LSTGroups->ListCount() > 0 && LSTGroups->ListIndex() < 0)
        LSTGroups->setListIndex(0);
    // The first scan of an empty project starts once the window has been shown and brought to the front (this
    // runs inside its show): the box and the script updater it may open then stand in front of the window.
    if (cDB && cDB->GetBacklinkUrlCount() < 1)
        QTimer::singleShot(0, this, [this] { ScanLinks(); });
    BorderWindow::OpenEvent();
}

void WNDSEOSpy::Activate()
{
    BorderWindow::Activate();
    Event_Activate();
}

bool WNDSEOSpy::writeProject()
{
    if (!cDB || isClosed())
        return true;
    if (quittingWithoutAsking()) {
        LSTGroups->SaveToProject();
        cDB->CommitForGood();
        return true;
    }
    // What a full disk kept from the file stays in the list (the failure told), for the next close.
    if (!LSTGroups->SaveToProject() && cDB->DiskWasFull())
        return false;
    return cDB->WriteForClose();
}

void WNDSEOSpy::closeEvent(QCloseEvent *event)
{
    if (!writeProject()) {
        event->ignore();
        return;
    }
    BorderWindow::closeEvent(event);
}

bool WNDSEOSpy::CancelQuit()
{
    return !writeProject();
}

void WNDSEOSpy::Close()
{
    // First: a read would hold up the groups list's writes at its close until it ends, and the window closes at once.
    if (m_reader)
        m_reader->stop();
    QStringList widths;
    for (int i = 0; i < LSTResults->ColumnCount(); ++i)
        widths << QString::number(LSTResults->ColumnWidthActual(i));
    Preferences::setStringValue(QStringLiteral("Default_Column_Widths"), widths.join(QLatin1Char(',')));
    BorderWindow::Close();
    // Closed is done with the project, though the window goes only later: opened again at once, it is
    // not refused by its own closing window.
    m_projectLock.release();
}

// ---------------------------------------------------------------------------------------------------
// Messages and scans

bool WNDSEOSpy::SendMessage(const QString &name, const QVariant &value)
{
    if (sameText(name, QStringLiteral("db-created"))) {
        (void)value.toString();
    } else if (sameText(name, QStringLiteral("check-done"))) {
        LSTGroups->GroupCountNeedsUpdate();
        if (LSTGroups->ListIndex() == 0)
            LSTGroups->RelistSelectedGroup(); // the fetched details show at once
        else if (LSTGroups->ListCount() > 0)
            LSTGroups->setListIndex(0);
    } else if (sameText(name, QStringLiteral("SearchField"))) {
        FilterFieldAction();
    }
    return false;
}

void WNDSEOSpy::ScanLinks()
{
    if (!cDB) {
        platform::Dialogs::messageBox(QStringLiteral("No project is currently opened."),
                                      QStringLiteral("Please either create a new project or open an existing project "
                                                     "before scanning your website."),
                                      platform::Dialogs::Icon::Note, QStringLiteral("OK"), QString(), this);
        return;
    }
    SpyWindowOpeners &open = SpyWindowOpeners::instance();
    if (open.gatherLinks)
        open.gatherLinks(cDB, this, std::nullopt, guardedMessenger());
}

void WNDSEOSpy::ScanSelectedURLS()
{
    const int urlColumn = LSTResults->GetColumnFromHeader(QStringLiteral("url"));
    const int selected = LSTResults->SelCount();
    QList<URLListItem> items;
    QList<qint64> missing;
    for (int row = 0; row < LSTResults->ListCount(); ++row) {
        if (selected > 0 && !LSTResults->Selected(row))
            continue;
        URLListItem item;
        item.URLID = LSTResults->GetID(row);
        if (urlColumn >= 0)
            item.URL = LSTResults->Cell(row, urlColumn);
        else
            missing << item.URLID;
        items << item;
        if (selected > 0 && items.size() == selected)
            break;
    }
    // With the URL column hidden each URL comes from the project by its id, never from another cell.
    if (!missing.isEmpty() && cDB) {
        const QHash<qint64, QString> urls = SpyResults::urlsForIds(*cDB, missing);
        for (URLListItem &item : items)
            if (item.URL.isEmpty())
                item.URL = urls.value(item.URLID);
    }
    SpyWindowOpeners &open = SpyWindowOpeners::instance();
    if (open.gatherLinks && cDB)
        open.gatherLinks(cDB, this, items, guardedMessenger());
}
