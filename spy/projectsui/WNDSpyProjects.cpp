#include "WNDSpyProjects.h"

#include "ProjectsList.h"

#include <platform/Localization.h>
#include <platform/ui/Keys.h>
#include <platform/ui/Label.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/TextField.h>
#include <spy/details/ParserCache.h>
#include <spy/openers/SpyWindowOpeners.h>
#include <ui/AddRemoveButtons.h>
#include <ui/DeleteQuestion.h>
#include <ui/DrawnPictures.h>
#include <ui/SystemInfo.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

namespace {

QPointer<WNDSpyProjects> s_window;

QString text(const char *key, const QString &defaultText)
{
    return platform::LocalizedText(QStringLiteral("WNDSpyProjects.") + QLatin1String(key), defaultText);
}

} // namespace

QString WNDSpyProjects::kRemoveQuestion()
{
    return text("kRemoveQuestion", QStringLiteral("Are you sure you want to delete this project?"));
}

QString WNDSpyProjects::kRemoveExplanation()
{
    return text("kRemoveExplanation",
                QStringLiteral("You will lose all changes made to this project. This action cannot be undone."));
}

WNDSpyProjects *WNDSpyProjects::instance()
{
    if (s_window.isNull()) {
        s_window = new WNDSpyProjects; // closing destroys it (WA_DeleteOnClose)
        s_window->runOpen();           // the list loads once, hidden
    }
    return s_window;
}

WNDSpyProjects *WNDSpyProjects::existing()
{
    return s_window;
}

WNDSpyProjects::WNDSpyProjects() : WindowMenuWindow(Document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setTitle(text("kTitle", QStringLiteral("Off Page Optimization Projects")));
    const int contentWidth = widthFor(Title());
    QMenuBar *bar = platform::MenuBar::instance().attach(this, true);
    m_contentTop = bar ? bar->sizeHint().height() : 0;
    if (bar)
        bar->setGeometry(0, 0, contentWidth, m_contentTop);
    setFixedSize(contentWidth, m_contentTop + kContentHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    CreateControls();
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    // WindowMinimize, WindowZoom and WindowNextWindow are answered by the base.
    RememberFrame(QStringLiteral("WNDSpyProjects")); // the centred place is the first opening's
}

int WNDSpyProjects::widthFor(const QString &title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    // A few points to spare: a title bar's own rounding must not cut the last letter.
    constexpr int kSlack = 10;
    return qMax(kContentWidth, QFontMetrics(font).horizontalAdvance(title) + kTitleBarButtons + kSlack);
}

WNDSpyProjects::~WNDSpyProjects()
{
    // The list outlives this part of the window and closes later: it must not call back into it.
    LSTProjects->onChange = {};
    LSTProjects->onKeyDown = {};
    LSTProjects->onDoubleClick = {};
}

void WNDSpyProjects::CreateControls()
{
    // The controls keep their 20-point margins: the instructions and the list take the width, "Analyze..."
    // stays at the right edge.
    const int top = m_contentTop;
    const int inner = width() - 40;
    Label1 = new platform::Label(this);
    Label1->setTextFont(QStringLiteral("SmallSystem"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setText(text("kInstructions", QStringLiteral("Select an existing project below, or create a new project to "
                                                         "start analyzing your competition or your own website.")));
    Label1->setGeometry(20, top + 14, inner, 42);

    LSTProjects = new ProjectsList(this);
    LSTProjects->setGeometry(20, top + 68, inner, 279);
    LSTProjects->setHasHeading(true);
    LSTProjects->disableHeaders = true;
    LSTProjects->setSelectionType(0);
    LSTProjects->setEnableDrag(false);
    LSTProjects->setEnableDragReorder(true);
    LSTProjects->setColumnsResizable(false);
    LSTProjects->EnableTypeSelection = false;
    LSTProjects->setDefaultRowHeight(22);
    LSTProjects->UseAlternateRows = true;
    LSTProjects->EvenColor = QColor(0xED, 0xF3, 0xFE);
    LSTProjects->OddColor = QColor(0xFF, 0xFF, 0xFF);
    LSTProjects->setTextFont(QStringLiteral("SmallSystem"));
    LSTProjects->onChange = [this] { LSTProjects_Change(); };
    LSTProjects->onKeyDown = [this](const QString &key) { return LSTProjects_KeyDown(key); };
    LSTProjects->onDoubleClick = [this] { LSTProjects_DoubleClick(); };

    AddRemoveButtons1 = new AddRemoveButtons(this);
    AddRemoveButtons1->setGeometry(20, top + 360, 48, 20);
    AddRemoveButtons1->onOpen = [this] { AddRemoveButtons1_Open(); };
    AddRemoveButtons1->onAdd = [this] { AddRemoveButtons1_Add(); };
    AddRemoveButtons1->onRemove = [this] { AddRemoveButtons1_Remove(); };

    btnEditName = new AddRemoveExtension(this);
    btnEditName->setGeometry(73, top + 360, 26, 20);
    btnEditName->setEnabled(false);
    btnEditName->setToolTip(text("kRename", QStringLiteral("Rename")));
    btnEditName->onOpen = [this] { btnEditName_Open(); };
    btnEditName->onAction = [this] { btnEditName_Action(); };

    btnAnalyze = new AquaButton(this);
    btnAnalyze->setGeometry(width() - 20 - 84, top + 360, 84, 20);
    btnAnalyze->setCaption(text("kAnalyze", QStringLiteral("Analyze...")));
    btnAnalyze->setIsEnabled(false);
    btnAnalyze->setBackgroundColor(QColor(0xEB, 0xEB, 0xEB));
    btnAnalyze->TextFont = QStringLiteral("SmallSystem");
    btnAnalyze->onAction = [this] { btnAnalyze_Action(); };
}

bool WNDSpyProjects::_FileClose_Action()
{
    close();
    return true;
}

void WNDSpyProjects::LSTProjects_Change()
{
    const bool one = LSTProjects->SelCount() == 1;
    if (one)
        LSTProjects->GetProjectPath(LSTProjects->ListIndex()); // tells the user when the file has gone
    btnEditName->setEnabled(one);
    btnAnalyze->setIsEnabled(one);
    AddRemoveButtons1->setRemoveEnabled(one);
}

bool WNDSpyProjects::LSTProjects_KeyDown(const QString &key)
{
    if (LSTProjects->ListIndex() < 0)
        return false;
    if (key == QString(QChar(platform::Key::Return)) || key == QString(QChar(platform::Key::Enter)))
        editSelectedName();
    return false; // the list goes on with the key as usual
}

void WNDSpyProjects::LSTProjects_DoubleClick()
{
    OpenProject();
}

void WNDSpyProjects::editSelectedName()
{
    const int row = LSTProjects->ListIndex();
    if (row < 0)
        return;
    LSTProjects->EditCell(row, 1);
    if (platform::TextField *cell = LSTProjects->ActiveCell()) {
        cell->setSelStart(0);
        cell->setSelLength(10000);
    }
}

void WNDSpyProjects::AddRemoveButtons1_Open()
{
    AddRemoveButtons1->setRemoveEnabled(false);
}

void WNDSpyProjects::AddRemoveButtons1_Add()
{
    if (!LSTProjects->NewProject())
        return;
    LSTProjects->setListIndex(LSTProjects->ListCount() - 1);
    editSelectedName();
}

void WNDSpyProjects::AddRemoveButtons1_Remove()
{
    if (LSTProjects->SelCount() != 1)
        return;
    const int row = LSTProjects->ListIndex();
    if (!DeleteQuestion::Ask(kRemoveQuestion(), kRemoveExplanation(), text("kNo", QStringLiteral("No")),
                             text("kYes", QStringLiteral("Yes")), this))
        return;
    LSTProjects->RemoveProject(row);
}

void WNDSpyProjects::btnEditName_Open()
{
    const bool retina = GeneralAppMethods::ScalingFactor(this) > 1;
    btnEditName->ImageEnabled = DrawnPictures::Named(retina ? QStringLiteral("PicPrefs-@2x.png") : QStringLiteral("PicField.pct"));
    btnEditName->ImageDisabled =
        DrawnPictures::Named(retina ? QStringLiteral("PicPrefs-Disabled-@2x.png") : QStringLiteral("PicFieldDisabled.pct"));
    btnEditName->ImagePressed =
        DrawnPictures::Named(retina ? QStringLiteral("PicPrefs-Pressed-@2x.png") : QStringLiteral("PicFieldPressed.pct"));
}

void WNDSpyProjects::btnEditName_Action()
{
    editSelectedName();
}

void WNDSpyProjects::btnAnalyze_Action()
{
    OpenProject();
}

void WNDSpyProjects::OpenProject()
{
    ParserCache::Init();
    const int row = LSTProjects->ListIndex();
    if (row < 0)
        return;
    std::shared_ptr<DBAnalyze> db = LSTProjects->GetDB(row);
    // A project whose file has gone has no open database: the spy window is not given one.
    if (!db || LSTProjects->GetProjectFile(row).isNull())
        return;
    // The spy window's opener brings a window of the same file to the front or makes one that shares
    // the row's database.
    if (const auto &open = SpyWindowOpeners::instance().spyWindow)
        open(std::move(db));
}
