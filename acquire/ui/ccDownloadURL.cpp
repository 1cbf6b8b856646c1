/*
 * Runs the website download pane: it checks the typed address, obtains the site folder, starts the
 * crawl and mirrors its rows and counters in the controls. Get leads through the address check to
 * cCheckURLSocket1_Finished, which lists the start page and calls StartDownloadingListedWebsites;
 * a host with its own pages calls addListedPage and then that method directly. From there the
 * crawl reports back through rowAdded, rowChanged, countersChanged and crawlFinished. The list and
 * the crawl share one row index, and the enabled state of Stop serves as the pane's running flag.
 */
#include "ccDownloadURL.h"

#include "cLSTWebsiteList.h"

#include <foundation/cCheckURLSocket.h>
#include <platform/Dialogs.h>
#include <platform/Localization.h>
#include <platform/Fonts.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <prefs/ui/WNDPreferences.h>
#include <ui/Labels.h>
#include <ui/TigerButton.h>
#include <ui/WindowHelpers.h>

#include <QEvent>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The name is looked up under the class prefix, so "kGet" is found as "ccDownloadURL.kGet"; the
// fallback is the English text.
QString text(const char *name, const QString &fallback)
{
    return platform::LocalizedText(QStringLiteral("ccDownloadURL.") + QLatin1String(name), fallback);
}

const QColor kGrey(197, 197, 197);
const QColor kStatusGrey(110, 110, 110); // grey that stays readable on the light page

platform::Label *makeLabel(QWidget *parent, const QString &caption, bool small, bool bold = false)
{
    auto *label = new platform::Label(parent);
    label->setText(caption);
    label->setTextFont(small ? QStringLiteral("SmallSystem") : QStringLiteral("System"));
    label->setBold(bold);
    return label;
}

} // namespace

QString ccDownloadURL::kDownloadingWebsite() { return text("kDownloadingWebsite", QStringLiteral("Downloading website.")); }
QString ccDownloadURL::kErrorDownloading() { return text("kErrorDownloading", QStringLiteral("Error downloading website.")); }

ccDownloadURL::ccDownloadURL(QWidget *parent)
    : QWidget(parent)
    , m_crawl(std::make_unique<SiteCrawl>(*this))
{
    CreateControls();
    LoadProfiles(); // Event_Open
}

ccDownloadURL::~ccDownloadURL()
{
    shutdown();
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

void ccDownloadURL::CreateControls()
{
    Label4 = makeLabel(this, text("kURL", QStringLiteral("URL:")), false, true);
    txtURL = new platform::TextField(this);
    txtURL->setFont(platform::Font(QStringLiteral("System")));
    txtURL->setPlaceholderText(text("kURLCue", QStringLiteral("(example: http://www.bluewidgets.com)")));
    connect(txtURL, &QLineEdit::textChanged, this, [this] { txtURL_TextChange(); });
    // Return stands for Get only while the button is enabled, so it cannot start an address check
    // that the button itself would refuse.
    connect(txtURL, &QLineEdit::returnPressed, this, [this] {
        if (PBGetWebsite->isEnabled())
            PBGetWebsite->click();
    });
    PBGetWebsite = new QPushButton(text("kGet", QStringLiteral("Get")), this);
    PBGetWebsite->setFont(platform::Font(QStringLiteral("System")));
    PBGetWebsite->setDefault(true);
    PBGetWebsite->setEnabled(false);
    connect(PBGetWebsite, &QPushButton::clicked, this, [this] { PBGetWebsite_Action(); });

    txtStatus = makeLabel(this, text("kStatus", QStringLiteral("Status")), true);
    txtStatus->setTextColor(kStatusGrey);

    PopProfiles = new TigerButton(this);
    PopProfiles->HasMenu = true;
    PopProfiles->text = text("kSelectProfile", QStringLiteral("Select Profile"));
    PopProfiles->onChange = [this] { PopProfiles_Change(); };
    PBPause = new TigerButton(this);
    PBPause->text = text("kPause", QStringLiteral("Pause"));
    PBPause->setEnabled(false);
    PBPause->onAction = [this] { PBPause_Action(); };
    PBStop = new TigerButton(this);
    PBStop->text = text("kStop", QStringLiteral("Stop"));
    PBStop->setEnabled(false);
    PBStop->onAction = [this] { PBStop_Action(); };

    Label3 = makeLabel(this, text("kElapsedTime", QStringLiteral("Elapsed Time:")), true);
    Label3->setTextColor(kStatusGrey);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblElapsedTime = new LBLTimer(this);
    lblElapsedTime->setFont(platform::Font(QStringLiteral("SmallSystem")));
    lblElapsedTime->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110)"));
    lblElapsedTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblElapsedTime->setText(QStringLiteral("0:00"));
    TBElapsedTime.setInterval(1000);
    connect(&TBElapsedTime, &QTimer::timeout, this, [this] { lblElapsedTime->UpdateTime(); });

    PBProgress = new QProgressBar(this);
    PBProgress->setRange(0, 1);
    PBProgress->setValue(0);
    PBProgress->setTextVisible(false);
    PBProgress->setMaximumHeight(14);
    lblFIles = new cLabelCounter(this);
    lblFIles->setTextFont(QStringLiteral("SmallSystem"));
    lblFIles->setTextColor(kStatusGrey);
    lblFIles->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblFIles->setMax(0);

    LSTExternalFiles = new cLSTWebsiteList(this);
    LSTExternalFiles->setColumnCount(3);
    LSTExternalFiles->setHasHeading(true);
    LSTExternalFiles->setHeading(0, text("kColumnURL", QStringLiteral("URL")));
    LSTExternalFiles->setHeading(1, text("kColumnReferrer", QStringLiteral("Referring URL")));
    LSTExternalFiles->setHeading(2, text("kColumnStatus", QStringLiteral("Status")));
    // The zero width hides the referrer column, though rowAdded still fills its cells.
    LSTExternalFiles->setColumnWidths(QStringLiteral("80%,0,*"));
    LSTExternalFiles->setDefaultRowHeight(22);
    LSTExternalFiles->setTextFont(QStringLiteral("SmallSystem"));
    LSTExternalFiles->UseAlternateRows = true;
    LSTExternalFiles->setSelectionType(0);
    LSTExternalFiles->setScrollBarVertical(true);
    LSTExternalFiles->setScrollBarHorizontal(false);

    cCheckURLSocket1 = new cCheckURLSocket(this);
    connect(cCheckURLSocket1, &cCheckURLSocket::statusUpdated, this,
            [this](const QString &status) { cCheckURLSocket1_UpdateStatus(status); });
    connect(cCheckURLSocket1, &cCheckURLSocket::finished, this, [this] { cCheckURLSocket1_Finished(); });
    resize(595, 420);
    // Qt holds back the resize event of a widget that is not shown yet, so the first layout is
    // made by hand.
    layoutControls();
}

void ccDownloadURL::layoutControls()
{
    // The design's anchors: the address field, status line and list follow the right edge; the clock and
    // the counter keep to it; the list takes the rest of the height.
    const int w = width();
    const int h = height();
    Label4->setGeometry(20, 14, 40, 24);
    PBGetWebsite->setGeometry(w - 110, 12, 90, 28);
    txtURL->setGeometry(64, 14, w - 64 - 120, 24);
    txtStatus->setGeometry(64, 42, w - 64 - 120, 16);
    PopProfiles->setGeometry(20, 66, 150, 18);
    PBPause->setGeometry(180, 66, 74, 18);
    PBStop->setGeometry(262, 66, 74, 18);
    Label3->setGeometry(w - 200, 66, 120, 18);
    lblElapsedTime->setGeometry(w - 78, 66, 58, 18);
    PBProgress->setGeometry(20, 94, w - 20 - 120, 14);
    lblFIles->setGeometry(w - 110, 92, 90, 18);
    // At the starting height of 420 the list gets 290 pixels. Below a height of 190 it keeps 60
    // and runs past the bottom edge.
    LSTExternalFiles->setGeometry(20, 118, w - 40, qMax(60, h - 118 - 12));
}

void ccDownloadURL::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void ccDownloadURL::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window that holds the pane is known for certain only when the pane is shown. The filter
    // moves along if the pane turns up in another window, so that activation is watched in one
    // window at a time.
    if (QWidget *host = window(); host != nullptr && host != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        host->installEventFilter(this);
        m_watchedWindow = host;
    }
}

bool ccDownloadURL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QWidget::eventFilter(watched, event);
}

void ccDownloadURL::prepare()
{
    // Only a host that calls prepare gets a crawl set here to follow all links. One that lists its
    // pages and starts directly keeps whatever the crawl was set to.
    m_crawl->FollowAllLinks = true;
    txtURL->setFocus();
}

// Still false while the address is being checked, because StartDownloadingListedWebsites is what
// enables Stop.
bool ccDownloadURL::isDownloading() const
{
    return PBStop->isEnabled(); // from the crawl's start to its end
}

void ccDownloadURL::txtURL_TextChange()
{
    // The text needs more than three UTF-8 bytes: "a.b" leaves Get off, "a.de" turns it on. The
    // test of the field's own state keeps Get off when code changes the text during a check or a
    // run.
    PBGetWebsite->setEnabled(txtURL->isEnabled() && txtURL->Text().toUtf8().size() > 3);
}

void ccDownloadURL::PBGetWebsite_Action()
{
    if (!txtURL->Text().contains(QLatin1String("://")))
        txtURL->setText(QStringLiteral("http://") + txtURL->Text());
    txtURL->setEnabled(false);
    PBGetWebsite->setEnabled(false);
    if (onStarted)
        onStarted();
    cCheckURLSocket1->CheckURL(txtURL->Text());
}

void ccDownloadURL::cCheckURLSocket1_UpdateStatus(const QString &status)
{
    txtStatus->setText(text("kVerifyingURL", QStringLiteral("Verifying URL: ")) + status);
}

// Second half of Get. A failed check or a missing site folder puts up a box and offers Get again;
// otherwise the start page is listed and the crawl begins.
void ccDownloadURL::cCheckURLSocket1_Finished()
{
    if (cCheckURLSocket1->Error()) {
        txtStatus->setText(kErrorDownloading());
        platform::Dialogs::messageBox(text("kCouldNotDownload", QStringLiteral("Your website could not be downloaded."))
                                          + QStringLiteral("\n\n") + cCheckURLSocket1->ErrorMessage(),
                                      {}, platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
        txtURL->setEnabled(true);
        txtURL->setFocus();
        txtURL->selectAll();
        PBGetWebsite->setEnabled(true);
        return;
    }
    // The crawl starts from the address the check ended at, which may differ from the typed one.
    // The field is still disabled here, so this change of text does not bring Get back.
    txtURL->setText(cCheckURLSocket1->FinalURL());
    m_crawl->setStartAddress(txtURL->Text());
    if (m_crawl->getSiteFolderLoc().isNull()) {
        platform::Dialogs::messageBox(text("kUnableToCreateFolder", QStringLiteral("Unable to create download folder."))
                                          + QStringLiteral("\n\n")
                                          + text("kSelectNewLocation",
                                                 QStringLiteral("Please select a new location to save your downloaded "
                                                                "website files to in the Preferences.")),
                                      m_crawl->siteFolderError(), platform::Dialogs::Icon::Caution, QStringLiteral("OK"),
                                      {}, this);
        // Get is offered again, so that a new location chosen in the preferences can be tried.
        txtURL->setEnabled(true);
        PBGetWebsite->setEnabled(true);
        return;
    }
    m_crawl->listStartPage(txtURL->Text());
    StartDownloadingListedWebsites();
}

void ccDownloadURL::addListedPage(const QString &url, const platform::FolderItem &file)
{
    m_crawl->addRow(url, url, file);
}

// Starts the crawl on the rows listed so far, so the pages have to be added before the call. Both
// ways into a run, Get and a host's own list, meet here.
void ccDownloadURL::StartDownloadingListedWebsites()
{
    txtURL->setEnabled(false);
    txtStatus->setText(kDownloadingWebsite());
    lblElapsedTime->SetStartTimeToNow();
    lblElapsedTime->UpdateTime();
    TBElapsedTime.start();
    // Pause and Stop are enabled before the crawl starts. Were it to end within the start call,
    // crawlFinished would disable them, and enabling them afterwards would leave the pane looking
    // busy for good.
    PBPause->setEnabled(true);
    PBStop->setEnabled(true);
    PopProfiles->setEnabled(false);
    PBGetWebsite->setEnabled(false);
    m_crawl->setStartAddress(txtURL->Text());
    const CrawlSettings settings = CrawlSettings::FromPreferences();
    // Only these four values are refreshed from the preferences. The rest of the crawl's settings
    // is carried over, so whatever a host has set through crawl() survives the start.
    CrawlSettings kept = m_crawl->settings();
    kept.dispatchIntervalMs = settings.dispatchIntervalMs;
    kept.maxFileBytes = settings.maxFileBytes;
    kept.maxAddresses = settings.maxAddresses;
    kept.maxURLLength = settings.maxURLLength;
    m_crawl->setSettings(kept);
    m_crawl->StartDownloadingListedWebsites();
}

void ccDownloadURL::PBPause_Action()
{
    if (!m_crawl->isRunning())
        return;
    if (!m_crawl->isPaused()) {
        m_crawl->pause();
        TBElapsedTime.stop();
        PBPause->setCaption(text("kResume", QStringLiteral("Resume")));
    } else {
        m_crawl->resume();
        TBElapsedTime.start();
        PBPause->setCaption(text("kPause", QStringLiteral("Pause")));
    }
}

void ccDownloadURL::PBStop_Action()
{
    TBElapsedTime.stop();
    m_crawl->stop(); // raises crawlFinished, after which the host may have closed this pane
}

void ccDownloadURL::shutdown()
{
    if (m_closed)
        return;
    m_closed = true;
    TBElapsedTime.stop();
    m_crawl->close();
}

void ccDownloadURL::rowAdded(int row)
{
    const CrawlRow &r = m_crawl->row(row);
    LSTExternalFiles->AddRow(r.url, r.referrer);
    // The new row is expected at the same index in the list as in the crawl, since rowChanged uses
    // the crawl's index on the list as it stands. Sorting the list or inserting rows elsewhere
    // would show one page's state against another.
    const int last = LSTExternalFiles->LastIndex();
    LSTExternalFiles->setCellTag(last, 0, QVariant::fromValue(r.file));
    rowChanged(row);
}

void ccDownloadURL::rowChanged(int row)
{
    // A row the list does not hold yet is passed over. Nothing is lost by that, because rowAdded
    // calls this method itself once the row is in.
    if (row >= LSTExternalFiles->ListCount())
        return;
    const CrawlRow &r = m_crawl->row(row);
    // The list draws from the tag and the text together: state 1 has the text parsed as numbers,
    // state 3 has it shown as words.
    LSTExternalFiles->setCellTag(row, 1, r.state);
    LSTExternalFiles->setCellTag(row, 2, r.state == CrawlRow::Failed ? QString::number(r.code) : QString());
    LSTExternalFiles->setCell(row, 2, r.statusText());
}

void ccDownloadURL::countersChanged(int done, int known)
{
    lblFIles->setMax(known);
    lblFIles->setCurrentCount(done);
    // A range of 0..0 would show Qt's busy indicator: an empty bar is 0 of 1.
    PBProgress->setMaximum(qMax(1, known));
    // QProgressBar ignores a value above its maximum and would stay where it was, so 7 done of 5
    // known is shown as 5.
    PBProgress->setValue(qMin(done, known));
}

QString ccDownloadURL::projectFileName() const
{
    return m_crawl->siteFolderNumbered() ? m_crawl->siteFolder().Name() : QString();
}

void ccDownloadURL::crawlFinished(const QString &domain, const platform::FolderItem &siteFolder)
{
    PBPause->setEnabled(false);
    PBStop->setEnabled(false);
    TBElapsedTime.stop();
    // The buttons are reset on every report, but onDone is raised for the first one only:
    // m_finished is not cleared again during the pane's life.
    if (m_finished)
        return;
    m_finished = true;
    if (onDone)
        onDone(domain, siteFolder); // the host may close the pane here: nothing of it runs after
}

// Builds the popup as a title row, a separator, the profiles, a separator and the edit command.
// With two profiles these are rows 0 to 5: the profiles sit at 2 and 3 and the command at 5. A
// profile's tag is its index in m_profiles, so the two have to be rebuilt together.
void ccDownloadURL::LoadProfiles()
{
    PopProfiles->DeleteAllRows();
    PopProfiles->AddRow(text("kSelectProfile", QStringLiteral("Select Profile")));
    PopProfiles->AddSeparator();
    m_profiles = SiteProfiles::Load();
    for (int i = 0; i < m_profiles.size(); ++i)
        PopProfiles->AddRow(m_profiles.at(i).name, i);
    PopProfiles->AddSeparator();
    PopProfiles->AddRow(text("kEditProfiles", QStringLiteral("Edit Profiles...")));
    PopProfiles->SetListIndex(0, true);
}

void ccDownloadURL::PopProfiles_Change()
{
    const int index = PopProfiles->ListIndex();
    // The last row is a command and not a choice: it opens the preferences, and the popup then
    // returns to the row chosen before. Row 0 is taken when that earlier row is missing, out of
    // range or the command itself.
    if (index >= 0 && index == PopProfiles->ListCount() - 1) {
        WNDPreferences *preferences = WNDPreferences::Instance();
        preferences->platform::Window::Show();
        preferences->Show(1);
        const int previous = PopProfiles->LastSelectedIndex;
        if (previous != index && previous >= 0 && previous < PopProfiles->ListCount() - 1)
            PopProfiles->SetListIndex(previous, true);
        else
            PopProfiles->SetListIndex(0, true);
        return;
    }
    GetProfileDetails();
}

void ccDownloadURL::GetProfileDetails()
{
    // The rules are cleared before the early return, so that going back to the title row also
    // drops those of the profile chosen before.
    m_crawl->clearProfileRules();
    const int index = PopProfiles->ListIndex();
    if (index <= 1)
        return;
    bool ok = false;
    const int profile = PopProfiles->RowTag(index).toInt(&ok);
    if (ok && profile >= 0 && profile < m_profiles.size())
        m_crawl->applyProfile(m_profiles.at(profile));
}

void ccDownloadURL::Event_Activate()
{
    // The text and the index are read before LoadProfiles, which puts the popup back to row 0. The
    // choice is then sought by its name first, as its position may have moved, and by its old
    // index after that; the edit command is ruled out both times.
    const QString shown = PopProfiles->text;
    const int selected = PopProfiles->ListIndex();
    LoadProfiles();
    // A profile renamed or deleted meanwhile gives row 0, "Select Profile".
    const int row = PopProfiles->GetRowByText(shown);
    if (row >= 0 && row < PopProfiles->ListCount() - 1)
        PopProfiles->SetListIndex(row, true);
    else if (selected >= 0 && selected < PopProfiles->ListCount() - 1)
        PopProfiles->SetListIndex(selected, true);
}
