#include "WNDDownloadingTopSites.h"

#include <research/competitors/cPageDownloader.h>

#include <local/cFoundURL.h>
#include <platform/Fonts.h>
#include <platform/ui/Label.h>
#include <platform/ui/Listbox.h>
#include <ui/IconCanvases.h>

#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

WNDDownloadingTopSites::WNDDownloadingTopSites(QWidget *parent)
    : platform::Window(Sheet, parent)
{
    setTitle(QStringLiteral("Analyzing Competitors"));
    if (parent != nullptr)
        setWindowModality(Qt::WindowModal);
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setFixedSize(kWidth, kCollapsedHeight);

    downloadSocket = new cPageDownloader(this);
    connect(downloadSocket, &cPageDownloader::updateLog, this, [this](const QString &line) { downloadSocket_updateLog(line); });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(98, 86, 337, 20);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    LSTDetails = new platform::Listbox(this);
    LSTDetails->setGeometry(98, 166, 337, 125);
    LSTDetails->setColumnCount(1);
    LSTDetails->setHasHeading(false);
    LSTDetails->setScrollBarHorizontal(false);
    LSTDetails->setScrollBarVertical(true);
    LSTDetails->setDefaultRowHeight(18);
    LSTDetails->setTextFont(QStringLiteral("SmallSystem"));
    LSTDetails->setColumnElide(0, Qt::ElideMiddle);

    cAppIcon1 = new cAppIcon(this);
    cAppIcon1->setGeometry(22, 10, 64, 64);

    Label1 = new platform::Label(this);
    Label1->setGeometry(98, 10, 337, 20);
    Label1->setText(QStringLiteral("Analyzing top competitors..."));
    Label1->setTextFont(QStringLiteral("System"));
    Label1->setBold(true);

    Label2 = new platform::Label(this);
    Label2->setGeometry(98, 32, 337, 42);
    Label2->setText(QStringLiteral(
        "Your top ten competitors are being analyzed by Orvanta. This may take a few moments..."));
    Label2->setTextFont(QStringLiteral("SmallSystem"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    PushButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton1->setGeometry(355, 128, 80, 20);
    PushButton1->setFont(platform::Font(QStringLiteral("System")));
    PushButton1->setAutoDefault(false);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    DisclosureTriangle1 = new QToolButton(this);
    DisclosureTriangle1->setGeometry(98, 128, 18, 18);
    DisclosureTriangle1->setCheckable(true);
    DisclosureTriangle1->setAutoRaise(true);
    DisclosureTriangle1->setAccessibleName(QStringLiteral("More Details"));
    setTriangle(false);
    connect(DisclosureTriangle1, &QToolButton::clicked, this, [this] { DisclosureTriangle1_Action(); });

    Label3 = new platform::Label(this);
    Label3->setGeometry(119, 127, 146, 20);
    Label3->setText(QStringLiteral("More Details"));
    Label3->setTextFont(QStringLiteral("System"));
}

WNDDownloadingTopSites::~WNDDownloadingTopSites()
{
    downloadSocket->CloseZorp();
}

void WNDDownloadingTopSites::setTriangle(bool open)
{
    DisclosureTriangle1->setChecked(open);
    DisclosureTriangle1->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
}

void WNDDownloadingTopSites::downloadSocket_updateLog(const QString &line)
{
    LSTDetails->AddRow(line);
    LSTDetails->setScrollPosition(100000);
}

void WNDDownloadingTopSites::PushButton1_Action()
{
    close();
}

void WNDDownloadingTopSites::DisclosureTriangle1_Action()
{
    const bool open = DisclosureTriangle1->isChecked();
    setTriangle(open);
    const int step = LSTDetails->height() + 20;
    setFixedSize(kWidth, height() + (open ? step : -step));
}

void WNDDownloadingTopSites::Close()
{
    // Whoever closes the sheet, the page in flight is dropped and nothing more is heard.
    downloadSocket->CloseZorp();
    platform::Window::Close();
}

void WNDDownloadingTopSites::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        PushButton1_Action();
        return;
    }
    platform::Window::keyPressEvent(event);
}

TopSitesDownloadSheet::TopSitesDownloadSheet(QWidget *parent, messenger *receiver, QProgressBar *openerBar)
    : m_window(new WNDDownloadingTopSites(parent)), m_receiver(receiver), m_openerBar(openerBar)
{
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->Show();
}

TopSitesDownloadSheet::~TopSitesDownloadSheet()
{
    Close();
}

bool TopSitesDownloadSheet::IsOpen() const
{
    return !m_window.isNull() && !m_window->isClosed();
}

namespace {

void advance(QProgressBar *bar)
{
    bar->setValue(qMin(qMax(bar->value(), 0) + 1, bar->maximum()));
}

} // namespace

void TopSitesDownloadSheet::SetMaximum(int maximum)
{
    if (m_openerBar) {
        m_openerBar->setRange(0, qMax(maximum, 0));
        m_openerBar->setValue(0);
    }
    if (IsOpen())
        m_window->ProgressBar1->setMaximum(qMax(maximum, 0));
}

void TopSitesDownloadSheet::Advance()
{
    if (m_openerBar)
        advance(m_openerBar);
    if (IsOpen())
        advance(m_window->ProgressBar1);
}

void TopSitesDownloadSheet::Download(const cFoundURL &page)
{
    if (IsOpen())
        m_window->downloadSocket->GetDetails(page, m_receiver);
}

void TopSitesDownloadSheet::Close()
{
    if (IsOpen())
        m_window->close();
}
