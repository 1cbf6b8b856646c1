#include "ImportCSVWindow.h"

#include <support/csv/CSVParser.h>

#include <foundation/Resources.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Graphics.h>
#include <ui/ListCellRecords.h>
#include <ui/MegaListbox.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int DesignWidth = 400;
constexpr int DesignHeight = 319;

} // namespace

ImportCSVWindow::ImportCSVWindow(QWidget *parent) : ResizableSheet(parent)
{
    setTitle(QString());
    setMinimumSize(400, 300);
    setMaximumSize(600, 600);
    resize(DesignWidth, DesignHeight);

    BtnOK = new QPushButton(QStringLiteral("Import"), this);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    LBFieldMapping = new MegaListbox(this);
    LBFieldMapping->setColumnCount(2);
    // Even halves: a 51% second column pushed its option arrows past the list's edge.
    LBFieldMapping->setColumnWidths(QStringLiteral("50%,50%"));
    LBFieldMapping->setHasHeading(true);
    LBFieldMapping->setHeading(0, QStringLiteral("CSV Field Name"));
    LBFieldMapping->setHeading(1, QStringLiteral("Domain Info"));
    LBFieldMapping->disableHeaders = true;
    LBFieldMapping->onSortColumn = [](int) { return true; };
    LBFieldMapping->setToolTip(QStringLiteral("Field Import Mappings"));
    LBFieldMapping->setDefaultRowHeight(18);
    LBFieldMapping->setTextFont(QStringLiteral("SmallSystem"));
    LBFieldMapping->UseAlternateRows = true;
    LBFieldMapping->EvenColor = QColor(0xED, 0xF3, 0xFE);
    LBFieldMapping->OddColor = QColor(0xFF, 0xFF, 0xFF);
    LBFieldMapping->UseGradient = true;
    LBFieldMapping->SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
    LBFieldMapping->SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);
    LBFieldMapping->SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
    LBFieldMapping->drawRowBorders = true;
    LBFieldMapping->EnableTypeSelection = false;
    LBFieldMapping->setColumnOptions(1, std::make_shared<MegaListOptions>());

    BtnUseFirstLine = new QCheckBox(QStringLiteral("First Line Is Header"), this);
    Canvas1 = new platform::Canvas(this);
    Canvas1->onPaint = [](platform::Graphics &g) {
        const QImage icon = Resources::GetPNGPicture(QStringLiteral("import-csv.png"));
        if (!icon.isNull())
            g.DrawImage(icon, 0, 0, 32, 32);
    };
    StaticText1 = new QLabel(QStringLiteral("Import the following information"), this);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    setTabOrder(BtnOK, BtnCancel);
    setTabOrder(BtnCancel, LBFieldMapping);
    setTabOrder(LBFieldMapping, BtnUseFirstLine);

    connect(BtnOK, &QPushButton::clicked, this, [this] { press(QStringLiteral("OK")); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { press(QStringLiteral("Cancel")); });
    connect(BtnUseFirstLine, &QCheckBox::toggled, this, [this] { BtnUseFirstLine_Action(); });
    Resizing();
}

void ImportCSVWindow::press(const QString &button)
{
    ButtonPressed = button;
    hide();
}

void ImportCSVWindow::Resizing()
{
    // Buttons and the check box keep their distance to the bottom (and right) edges; the list stretches.
    const int dw = width() - DesignWidth;
    const int dh = height() - DesignHeight;
    BtnOK->setGeometry(301 + dw, 279 + dh, 79, 20);
    BtnCancel->setGeometry(210 + dw, 279 + dh, 79, 20);
    LBFieldMapping->setGeometry(20, 58, 360 + dw, 211 + dh);
    BtnUseFirstLine->setGeometry(20, 278 + dh, 182, 20);
    Canvas1->setGeometry(20, 14, 32, 32);
    StaticText1->setGeometry(64, 14, 316, 32);
}

void ImportCSVWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        BtnOK->click();
    else if (event->key() == Qt::Key_Escape)
        BtnCancel->click();
    else
        ResizableSheet::keyPressEvent(event);
}

void ImportCSVWindow::BtnUseFirstLine_Action()
{
    const int rows = LBFieldMapping->ListCount();
    if (!BtnUseFirstLine->isChecked()) {
        for (int r = 0; r < rows; ++r)
            LBFieldMapping->setCell(r, 0, QStringLiteral("field%1").arg(r + 1));
        return;
    }
    if (!CVSRecords)
        return;
    const auto options = LBFieldMapping->ColumnOptions(1);
    const int fields = CVSRecords->FieldCount();
    for (int k = 1; k <= fields && k <= rows; ++k) {
        const QString header = CVSRecords->IdxField(k).Value;
        const bool isTarget = options && options->Options->contains(header, Qt::CaseInsensitive);
        LBFieldMapping->setCell(k - 1, 1, isTarget ? header : doNotImport());
    }
    // Rows beyond the record's fields keep their names rather than read past the record.
    for (int r = 0; r < rows && r < fields; ++r)
        LBFieldMapping->setCell(r, 0, CVSRecords->IdxField(r + 1).Value);
}
