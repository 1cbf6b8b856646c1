#include "WNDKeywordSuggest.h"

#include <foundation/FileCommands.h>
#include <foundation/Preferences.h>
#include <foundation/mLocalization.h>
#include <platform/Dialogs.h>
#include <platform/FolderItem.h>
#include <platform/Fonts.h>
#include <platform/ui/Label.h>
#include <platform/ui/PopupMenu.h>
#include <support/csv/CSVParser.h>
#include <support/csvui/ImportCSVWindow.h>
#include <ui/ListCellRecords.h>
#include <ui/MegaListbox.h>
#include <ui/TigerButton.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

const QString kLeft = QStringLiteral("Keyword_Suggest_left");
const QString kTop = QStringLiteral("Keyword_Suggest_Top");
const QString kWidth = QStringLiteral("Keyword_Suggest_Width");
const QString kHeight = QStringLiteral("Keyword_Suggest_Height");
constexpr int kNoFrame = -10000;

QPointer<WNDKeywordSuggest> &shared()
{
    static QPointer<WNDKeywordSuggest> window;
    return window;
}

// The frame moved onto the screen nearest to it when no screen shows any of it (a screen that went).
QRect onAScreen(const QRect &frame)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return frame;
    QScreen *nearest = nullptr;
    qint64 best = -1;
    for (QScreen *screen : screens) {
        const QRect area = screen->availableGeometry();
        if (area.intersects(frame))
            return frame;
        const QPoint d = area.center() - frame.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    const QRect area = nearest->availableGeometry();
    QRect moved = frame;
    moved.setSize(frame.size().boundedTo(area.size()).expandedTo(QSize(WNDKeywordSuggest::kMinimumWidth,
                                                                       WNDKeywordSuggest::kMinimumHeight)));
    moved.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - moved.width() + 1)));
    moved.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - moved.height() + 1)));
    return moved;
}

} // namespace

WNDKeywordSuggest *WNDKeywordSuggest::Instance()
{
    if (!shared()) {
        shared() = new WNDKeywordSuggest();
        shared()->Show();
    }
    return shared();
}

WNDKeywordSuggest *WNDKeywordSuggest::existing()
{
    return shared();
}

WNDKeywordSuggest::WNDKeywordSuggest(QWidget *parent)
    : WindowMenuWindow(Document, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(QStringLiteral("Suggest Keywords"));
    setMaximizeButton(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kMinimumWidth, kMinimumHeight);

    LStkeywords = new MegaListbox(this);
    LStkeywords->setColumnCount(2);
    LStkeywords->setHasHeading(true);
    LStkeywords->setHeading(0, QStringLiteral(" "));
    LStkeywords->setHeading(1, QStringLiteral("Keywords"));
    LStkeywords->setColumnWidths(QStringLiteral("20,-1"));
    LStkeywords->setColumnType(0, platform::Listbox::TypeCheckbox);
    LStkeywords->setTextFont(QStringLiteral("SmallSystem"));
    LStkeywords->setDefaultRowHeight(22);
    LStkeywords->UseAlternateRows = true;
    LStkeywords->EvenColor = QColor(0xED, 0xF3, 0xFE);
    LStkeywords->OddColor = QColor(Qt::white);
    LStkeywords->drawRowBorders = true;
    LStkeywords->AutoHideScrollBarLion = true;
    LStkeywords->setScrollBarHorizontal(false);
    LStkeywords->setSelectionType(0);
    LStkeywords->onDoubleClickRow = [this](int row) { LStkeywords_DoubleClick(row); };

    PushButton1 = new QPushButton(QStringLiteral("Suggest Keywords"), this);
    PushButton1->setGeometry(20, 9, 148, 20);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    popMinWords = new platform::PopupMenu(this);
    popMinWords->setGeometry(180, 8, 58, 20);
    for (int i = 1; i <= 5; ++i)
        popMinWords->AddRow(QString::number(i));
    popMinWords->setListIndex(1);

    Label1 = new platform::Label(this);
    Label1->setGeometry(243, 8, 27, 20);
    Label1->setText(QStringLiteral("to"));
    Label1->setAlignment(Qt::AlignCenter);

    popMaxWords = new platform::PopupMenu(this);
    popMaxWords->setGeometry(272, 8, 58, 20);
    for (int i = 1; i <= 8; ++i)
        popMaxWords->AddRow(QString::number(i));
    popMaxWords->setListIndex(4);

    Label2 = new platform::Label(this);
    Label2->setGeometry(342, 8, 56, 20);
    Label2->setText(QStringLiteral("words"));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    PushButton2 = new QPushButton(QStringLiteral("Import..."), this);
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    TigerButton1 = new TigerButton(this);
    TigerButton1->setCaption(QStringLiteral("Update"));
    TigerButton1->onAction = [this] { TigerButton1_Action(); };

    const QFont system = platform::Font(QStringLiteral("System"));
    for (QWidget *control : std::initializer_list<QWidget *>{PushButton1, popMinWords, popMaxWords, PushButton2})
        control->setFont(system);
    Label1->setTextFont(QStringLiteral("System"));
    Label2->setTextFont(QStringLiteral("System"));

    setTabOrder(LStkeywords, PushButton1);
    setTabOrder(PushButton1, popMinWords);
    setTabOrder(popMinWords, popMaxWords);
    setTabOrder(popMaxWords, TigerButton1);
    setTabOrder(TigerButton1, PushButton2);
    layoutControls();
    restoreFrame();
}

WNDKeywordSuggest::~WNDKeywordSuggest() = default;

void WNDKeywordSuggest::restoreFrame()
{
    const int left = Preferences::IntegerValue(kLeft, kNoFrame);
    const int top = Preferences::IntegerValue(kTop, kNoFrame);
    if (left == kNoFrame) {
        // The designed place: centred on the screen of the window it was opened from.
        const QWidget *opener = QApplication::activeWindow();
        const QScreen *screen = opener != nullptr ? opener->screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        return;
    }
    const int width = qMax(Preferences::IntegerValue(kWidth, kMinimumWidth), kMinimumWidth);
    const int height = qMax(Preferences::IntegerValue(kHeight, kMinimumHeight), kMinimumHeight);
    setGeometry(onAScreen(QRect(left, top, width, height)));
}

void WNDKeywordSuggest::OpenEvent()
{
    layoutControls();
}

void WNDKeywordSuggest::layoutControls()
{
    const int w = width(), h = height();
    LStkeywords->setGeometry(20, 41, w - 40, h - 41 - 53);
    PushButton2->setGeometry(20, h - 41, 90, 20);
    TigerButton1->setGeometry(w - 121, h - 41, 100, 21);
}

void WNDKeywordSuggest::resizeEvent(QResizeEvent *event)
{
    WindowMenuWindow::resizeEvent(event);
    layoutControls();
}

void WNDKeywordSuggest::ShowMe(qint64 pageId, DBAnalyze &db, messenger &owner)
{
    // Rows of the page shown before would otherwise be stored into this one by Update.
    LStkeywords->DeleteAllRows();
    m_engine.SetPage(pageId, &db, &owner);
    for (const QString &keyword : m_engine.StoredKeywords()) {
        LStkeywords->AddRow(QString(), keyword);
        LStkeywords->setCellCheck(LStkeywords->LastIndex(), 0, true);
    }
    Show();
}

void WNDKeywordSuggest::addUnchecked(const QString &keyword)
{
    LStkeywords->AddRow(QString(), keyword);
    LStkeywords->setCellCheck(LStkeywords->LastIndex(), 0, false);
}

void WNDKeywordSuggest::PushButton1_Action()
{
    SEOString::ExtractOutcome outcome = SEOString::ExtractOutcome::Phrases;
    const QStringList phrases =
        m_engine.Suggest(popMinWords->Text().toInt(), popMaxWords->Text().toInt(), &outcome);
    if (outcome == SEOString::ExtractOutcome::NoWords || outcome == SEOString::ExtractOutcome::EmptyText) {
        platform::Dialogs::messageBox(QStringLiteral("No keywords could be generated."),
                                      QStringLiteral("No keywords could be generated for the selected web page."),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return;
    }
    for (const QString &phrase : phrases) {
        if (LStkeywords->IndexOf(phrase, 1, 0) < 0)
            addUnchecked(phrase);
    }
}

void WNDKeywordSuggest::LStkeywords_DoubleClick(int row)
{
    if (row < 0 || row >= LStkeywords->ListCount())
        return;
    LStkeywords->setCellCheck(row, 0, !LStkeywords->CellCheck(row, 0));
}

void WNDKeywordSuggest::TigerButton1_Action()
{
    QStringList checked;
    for (int row = 0; row < LStkeywords->ListCount(); ++row) {
        if (LStkeywords->CellCheck(row, 0))
            checked << LStkeywords->Cell(row, 1);
    }
    if (!m_engine.Update(checked)) {
        QApplication::beep();
        return;
    }
    close();
}

void WNDKeywordSuggest::PushButton2_Action()
{
    ImportKeywords();
}

void WNDKeywordSuggest::ImportKeywords()
{
    const platform::FolderItem file = platform::Dialogs::chooseOpenFile(
        QStringLiteral("Keyword lists (*.txt *.csv);;Text files (*.txt);;CSV files (*.csv)"), {}, {}, this,
        mLocalization::kImportKeywordsFilterMsg());
    if (file.isNull())
        return;
    if (FileCommands::Extension(file).compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        ImportCSV(file);
    else
        LoadFile(file);
}

void WNDKeywordSuggest::ImportCSV(const platform::FolderItem &file)
{
    const QStringList targets{ImportCSVWindow::doNotImport(), QStringLiteral("Keyword")};
    CSVParser reader = CSVParser::fromFile(file.NativePath(), false, CSVParser::separatorForFile(file.NativePath()));
    if (reader.Eof()) {
        QApplication::beep();
        platform::Dialogs::messageBox(QStringLiteral("Error importing CSV File "),
                                      QStringLiteral("The CSV file could not be opened or did not contain any data."),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return;
    }
    // The window may close (and go) while the sheet waits: the sheet is its child and goes with it, and
    // nothing after the sheet runs in a window that has gone.
    const QPointer<WNDKeywordSuggest> self(this);
    const QPointer<ImportCSVWindow> sheet = new ImportCSVWindow(this);
    // One row per target after "Do not Import": the keyword list takes the first column alone.
    const int fields = reader.FieldCount();
    for (int i = 1; i <= fields && i < targets.size(); ++i) {
        sheet->LBFieldMapping->AddRow(QStringLiteral("field%1").arg(i), targets.at(i));
        sheet->LBFieldMapping->setCellTag(sheet->LBFieldMapping->LastIndex(), 1, targets.at(i));
    }
    sheet->LBFieldMapping->ColumnOptions(1)->Options->append(targets);
    sheet->CVSRecords = &reader;
    sheet->ShowModalWithin(this);
    if (!self || !sheet)
        return;
    sheet->close();
    sheet->CVSRecords = nullptr; // the reader goes with this call, the sheet a moment later
    sheet->deleteLater();
    if (sheet->ButtonPressed != QLatin1String("OK"))
        return;
    QSet<QString> mapped;
    for (int row = 0; row < sheet->LBFieldMapping->ListCount(); ++row) {
        if (sheet->LBFieldMapping->Cell(row, 1).compare(ImportCSVWindow::doNotImport(), Qt::CaseInsensitive) != 0)
            mapped.insert(QStringLiteral("field%1").arg(row + 1));
    }
    if (sheet->BtnUseFirstLine->isChecked())
        reader.MoveNext();
    for (const QString &keyword : KeywordSuggest::ReadCSVKeywords(reader, mapped))
        addUnchecked(keyword);
}

void WNDKeywordSuggest::LoadFile(const platform::FolderItem &file)
{
    QFile in(file.NativePath());
    if (!in.open(QIODevice::ReadOnly)) {
        platform::Dialogs::messageBox(QStringLiteral("The keyword list could not be read."),
                                      file.Name() + QStringLiteral(": ") + in.errorString(),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        return;
    }
    for (const QString &keyword : KeywordSuggest::SplitKeywordText(in.readAll()))
        addUnchecked(keyword);
}

bool WNDKeywordSuggest::MenuAction(const QString &name)
{
    if (name.compare(QLatin1String("FileClose"), Qt::CaseInsensitive) == 0) {
        close();
        return true;
    }
    return WindowMenuWindow::MenuAction(name);
}

void WNDKeywordSuggest::Close()
{
    Preferences::setIntegerValue(kLeft, geometry().x());
    Preferences::setIntegerValue(kTop, geometry().y());
    Preferences::setIntegerValue(kWidth, width());
    Preferences::setIntegerValue(kHeight, height());
    WindowMenuWindow::Close();
}
