/*
 * Shows the sheet where the user enters a URL and a number of links, and then displays the work of
 * the GatherLinksRun it owns. The run calls back through the GatherLinksView methods at the end,
 * which update the list, counter, bar and countdown. ShowMe must come first, as it supplies the
 * database and messenger; given a list of URLs it starts the details stage itself, otherwise
 * PBOk_Action starts a scan. Cancel, Stop, Escape and the run's end all lead to close(), where
 * closeEvent halts the run and Qt then deletes the window.
 */
#include "WNDGatherLinks.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <db/GeoIP.h>
#include <foundation/MGlobals.h>
#include <foundation/kCommonStrings.h>
#include <platform/Dialogs.h>
#include <platform/ui/DeletionHold.h>
#include <platform/ui/Keys.h>
#include <research/scriptsui/WNDUpdateSearchEngines.h>
#include <research/scriptsui/cLSTgroups.h>
#include <ui/IconCanvases.h>
#include <ui/Labels.h>
#include <ui/MegaListbox.h>
#include <ui/SpellCheckEditField.h>
#include <ui/TigerButton.h>
#include <ui/WindowHelpers.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

namespace {

// The page panel's place: controls on its pages are placed in window coordinates less this.
constexpr int kPanelLeft = 11;
constexpr int kPanelTop = 80;

// A QPointer turns null by itself when the window is destroyed, so a leftover pointer is never
// handed out.
QPointer<WNDGatherLinks> &shared()
{
    static QPointer<WNDGatherLinks> instance;
    return instance;
}

// Empty until setScriptUpdater fills it; openScriptUpdater then falls back to the standard window.
std::function<void()> &updater()
{
    static std::function<void()> open;
    return open;
}

QFont sized(int pixels, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel *label(const QString &text, QWidget *parent, int pixels = 13)
{
    auto *l = new QLabel(text, parent);
    l->setFont(sized(pixels));
    return l;
}

// Turns window coordinates into page coordinates: the URL field's 60, 90 becomes 49, 10 on its
// page. It must not be used for children of the window itself, such as the buttons.
void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(left - kPanelLeft, top - kPanelTop, width, height);
}

} // namespace

// Makes the window on first use and again after the last one closed. The window deletes itself on
// closing, so callers should not keep the plain pointer or delete it.
WNDGatherLinks *WNDGatherLinks::Instance()
{
    if (!shared())
        shared() = new WNDGatherLinks();
    return shared();
}

// Unlike Instance, creates nothing and returns null when no window is open.
WNDGatherLinks *WNDGatherLinks::Current()
{
    return shared();
}

void WNDGatherLinks::setScriptUpdater(std::function<void()> open)
{
    updater() = std::move(open);
}

// m_run gets a reference to this window before the controls exist. That works because the run's
// constructor stores the reference and makes no call on it.
WNDGatherLinks::WNDGatherLinks(QWidget *parent)
    : QDialog(parent)
    , m_run(*this)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Gather Links"));
    // Close and minimise buttons; the user does not resize it (the scan makes it taller).
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    // Qt holds back a hidden widget's resize event until it is shown, so resizeEvent first runs
    // when the controls it places have been made.
    setFixedSize(kDesignWidth, kDesignHeight);

    m_icon = new cAppIcon(this);
    m_heading = new QLabel(QStringLiteral("Discover all back links for any website."), this);
    m_heading->setFont(sized(13, true));
    m_explanation = new QLabel(QStringLiteral("Orvanta can tell you exactly who is linking to your competitors websites. "
                                              "Select the search engines you are interested in optimizing for and how "
                                              "many links you would like to check."),
                               this);
    m_explanation->setFont(sized(11));
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_pages = new QStackedWidget(this);
    auto *setUp = new QWidget(m_pages);
    auto *progress = new QWidget(m_pages);
    m_pages->addWidget(setUp);
    m_pages->addWidget(progress);
    m_pages->setCurrentIndex(0);
    connect(m_pages, &QStackedWidget::currentChanged, this, [this](int page) { PagePanel1_Change(page); });

    // The set-up page.
    m_urlLabel = label(QStringLiteral("URL:"), setUp);
    m_url = new SpellCheckEditField(setUp);
    m_url->setFont(sized(13));
    m_url->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_url->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_url->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_url->setTabChangesFocus(true);
    m_url->document()->setDocumentMargin(2);
    m_url->onTextChange = [this] { txtUrl_TextChange(); };
    m_url->onLostFocus = [this] { txtUrl_LostFocus(); };
    // One line: Return is the default button's, never a line break.
    m_url->onKeyDown = [this](const QString &key) {
        if (key.size() != 1 || (key.at(0) != QChar(platform::Key::Return) && key.at(0) != QChar(platform::Key::Enter)))
            return false;
        // m_ok is created further down, but this runs on a key press, after the constructor. The
        // key is swallowed with OK disabled too, so no line break gets into the field.
        if (m_ok->isEnabled())
            m_ok->click();
        return true;
    };
    m_help = label(QStringLiteral("You can enter your domain name (http://www.example.com) to get all links to your "
                                  "website or enter a specific page to get all links to that page "
                                  "(http://www.example.com/products.html). You can not change this once you start "
                                  "getting back links."),
                   setUp, 11);
    m_help->setWordWrap(true);
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_linksLabel = label(QStringLiteral("Number of Links:"), setUp, 11);
    m_slider = new QSlider(Qt::Horizontal, setUp);
    // Slider1_ValueChanged multiplies by ten, so this range stands for 10 to 1000 links.
    m_slider->setRange(1, 100);
    m_slider->setValue(10);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(20);
    m_slider->setTracking(true);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { Slider1_ValueChanged(value); });
    // The slider got its value before the signal was connected, so this text is set by hand and
    // has to match it: 10 * 10 = 100.
    m_numResults = label(QStringLiteral("100"), setUp, 11);
    m_numResults->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_updateScripts = new TigerButton(setUp);
    m_updateScripts->text = QStringLiteral("Update Search Engine Scripts...");
    m_updateScripts->onAction = [this] { TigerButton2_Action(); };
    place(m_urlLabel, 20, 90, 45, 20);
    place(m_url, 60, 90, 439, 22);
    place(m_help, 20, 122, 479, 42);
    place(m_linksLabel, 20, 174, 120, 20);
    place(m_slider, 123, 180, 317, 16);
    place(m_numResults, 446, 176, 53, 20);
    place(m_updateScripts, 291, 220, 208, 19);

    // The fixed URL stands on the window, in the field's place.
    m_fixedURL = label(QStringLiteral("<URL>"), this, 13);
    // Plain text keeps the label from reading a URL, or the "<URL>" placeholder, as markup.
    m_fixedURL->setTextFormat(Qt::PlainText);
    m_fixedURL->setGeometry(399, 162, 100, 20);
    m_fixedURL->hide();

    // The progress page.
    m_elapsedLabel = label(QStringLiteral("Elapsed Time:"), progress);
    m_elapsed = new LBLTimer(progress);
    m_elapsed->setText(QStringLiteral("0:00"));
    m_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_elapsed->setFont(sized(13));
    m_remainingLabel = label(QStringLiteral("Estimated Time Remaining:"), progress);
    m_remaining = new LBLTimer(progress);
    // In this mode the time given to SetStartTime is the moment counted down to, which is why
    // estimated ends are passed to it.
    m_remaining->CountDown = true;
    m_remaining->setText(QStringLiteral("0:00"));
    m_remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_remaining->setFont(sized(13));
    m_progress = new QProgressBar(progress);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_stop = new TigerButton(progress);
    m_stop->text = QStringLiteral("Stop");
    m_stop->onAction = [this] { TigerButton1_Action(); };
    m_status = label(QStringLiteral("Getting Links..."), progress, 11);
    m_numLinks = new cLabelCounter(progress);
    m_numLinks->setFont(sized(11));
    m_numLinks->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette grey = m_numLinks->palette();
    grey.setColor(QPalette::WindowText, QColor(0x7D, 0x7D, 0x7D));
    m_numLinks->setPalette(grey);
    m_numLinks->seperatorMark = QStringLiteral("/");
    m_numLinks->setMax(0);
    m_numLinks->setCurrentCount(0);
    m_list = new MegaListbox(progress);
    m_list->setColumnCount(2);
    m_list->setColumnWidths(QStringLiteral("75%"));
    m_list->setHasHeading(true);
    m_list->setHeading(0, QStringLiteral("URL"));
    m_list->setHeading(1, QStringLiteral("Status"));
    m_list->disableHeaders = true;
    m_list->setDefaultRowHeight(22);
    m_list->setTextFont(QStringLiteral("SmallSystem"));
    m_list->setScrollBarHorizontal(false);
    m_list->setColumnsResizable(false);
    m_list->setEnableDrag(false);
    m_list->UseAlternateRows = true;
    m_list->EvenColor = QColor(0xFF, 0xFF, 0xFF);
    m_list->OddColor = QColor(0xED, 0xF3, 0xFE);
    m_list->UseGradient = true;
    m_list->SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
    m_list->SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
    m_list->SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);

    // Never seen by the user: the engines by country, and the count of the ticked ones.
    m_engines = new cLSTgroups(this);
    m_engines->setGeometry(496, -31, 479, 18);
    m_engines->setHasHeading(false);
    m_engines->hide();
    m_engines->onExpandRow = [this](int row, bool ticked) { LStSearchEngines_ExpandRow(row, ticked); };
    m_engines->onCellAction = [this](int row, int column) { LStSearchEngines_CellAction(row, column); };
    m_enginesSelected = new cLabelCounter(this);
    m_enginesSelected->setFont(sized(11));
    m_enginesSelected->setGeometry(527, 200, 130, 20);
    m_enginesSelected->setPalette(grey);

    m_cancel = new QPushButton(kCommonStrings::kCancel(), this);
    // Push buttons in a dialog are auto-default, so with the focus on Cancel, Return would press
    // it instead of OK.
    m_cancel->setAutoDefault(false);
    m_cancel->setFont(sized(12));
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
    m_ok = new QPushButton(kCommonStrings::kOK(), this);
    m_ok->setDefault(true);
    m_ok->setFont(sized(12));
    connect(m_ok, &QPushButton::clicked, this, [this] { PBOk_Action(); });

    m_elapsedTimer.setInterval(1000);
    connect(&m_elapsedTimer, &QTimer::timeout, this, [this] { m_elapsed->UpdateTime(); });
    // Kept apart from the elapsed timer because it starts later, once an estimated end has been
    // set.
    m_downTimer.setInterval(1000);
    connect(&m_downTimer, &QTimer::timeout, this, [this] { m_remaining->UpdateTime(); });

    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        close();
        return true;
    });

    // The linking pages' countries.
    GeoIP::LoadIPDB();
}

// A window destroyed along with its parent gets no close event, so the run is stopped here as
// well, while the controls it reports to still exist.
WNDGatherLinks::~WNDGatherLinks()
{
    m_isClosing = true;
    m_run.Stop();
    // closeEvent may have released the slot already and a newer window may hold it; that one must
    // stay.
    if (shared() == this)
        shared() = nullptr;
}

// Extra height goes to the list, and the buttons move down with it: 100 pixels over the design
// height make the list 146 high and put the buttons at 370. The set-up page's controls keep the
// places given in the constructor.
void WNDGatherLinks::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int dh = height() - kDesignHeight;
    m_icon->setGeometry(20, 14, 64, 64);
    m_heading->setGeometry(96, 14, 403, 20);
    m_explanation->setGeometry(96, 36, 403, 42);
    m_pages->setGeometry(kPanelLeft, kPanelTop, 497, 178 + dh);
    if (!m_url->isVisible() && m_fixedURL->isVisible())
        m_fixedURL->setGeometry(60, 90, 439, 22);
    place(m_elapsedLabel, 20, 99, 192, 20);
    place(m_elapsed, 443, 99, 56, 20);
    place(m_remainingLabel, 20, 124, 192, 20);
    place(m_remaining, 399, 124, 100, 20);
    place(m_progress, 20, 156, 414, 20);
    place(m_stop, 446, 156, 53, 20);
    place(m_status, 20, 180, 266, 20);
    place(m_numLinks, 369, 179, 130, 20);
    place(m_list, 20, 204, 479, 46 + dh);
    m_cancel->setGeometry(327, 270 + dh, 80, 20);
    m_ok->setGeometry(419, 270 + dh, 80, 20);
}

// Prepares the sheet for one project. With urls it starts the details stage before anything is
// shown; in both modes it then checks the installed engines and either shows the sheet or sends
// the user to the script updater. Without a database it does nothing.
void WNDGatherLinks::ShowMe(std::shared_ptr<DBAnalyze> db, QWidget *parent, std::optional<QList<URLListItem>> urls,
                            messenger &m)
{
    if (!db)
        return;
    // HasStarted stays true after the run ends, so a window serves a single run. Before a run, a
    // shown window accepts a new call only for the project it already has.
    if (m_run.HasStarted() || (m_shown && m_db && m_db != db)) {
        // One project and one run at a time: the open sheet comes forward.
        raise();
        activateWindow();
        return;
    }
    m_db = db;
    m_run.SetDatabase(db);
    m_run.SetMessenger(&m);

    const QString fixed = db->GetOption(QStringLiteral("baclink_url"));
    if (!fixed.isEmpty()) {
        // The hidden field still gets the text, because AnalysedSite reads the field and not the
        // label.
        m_url->setText(fixed);
        m_url->hide();
        m_fixedURL->setText(fixed);
        m_fixedURL->setGeometry(60, 90, 439, 22);
        m_fixedURL->show();
        m_fixedURL->raise();
    }

    if (urls) {
        // A copy, since AddListRow writes each item's row number into it. Queuing the items before
        // their rows were added would leave the run without those numbers.
        QList<URLListItem> items = *urls;
        for (URLListItem &item : items)
            AddListRow(item);
        m_numLinks->setMax(m_list->ListCount());
        m_elapsed->SetStartTimeToNow();
        m_elapsedTimer.start();
        m_progress->setMaximum(int(items.size()));
        m_run.QueueURLs(items);
        // Must follow QueueURLs, as the estimate counts the queued URLs: 50 of them at an assumed
        // 1 second and 5 connections give (1 + 2) * 50 / 5 = 30 seconds. The 1 stays in the
        // averages as the first sample.
        m_remaining->SetStartTime(m_run.GetAverageTime(1));
        m_downTimer.start();
        m_pages->setCurrentIndex(1);
        // A details run is going: OK would start a scan under its feet.
        m_ok->setEnabled(false);
        // Hands out no URL yet: the first dispatch waits for the event loop, which runs again at
        // the earliest during the message box below.
        m_run.DoneGettingBackLinks();
    }

    DBInternal *engines = DBGlobals::MyDB();
    QStringList countries;
    if (engines)
        engines->BackLinksGetSearchEngineCountries(countries);
    for (const QString &country : countries)
        m_engines->AddGroup(country);
    m_enginesSelected->setMax(engines ? engines->BackLinksGetSearchEngineCounts() : 0);

    // Rows are still one per country here, so this asks for more than ten countries. With ten or
    // fewer the engine scripts are taken as out of date and the sheet is not shown.
    if (m_engines->ListCount() > 10) {
        // Backwards, so the groups still to open keep their rows.
        for (int row = m_engines->ListCount() - 1; row >= 0; --row)
            m_engines->setExpanded(row, true);
        m_engines->setEnabled(true);
        m_engines->update();
        showOn(parent);
        return;
    }
    hide();
    // A details run goes on under the box, which is the parent's, and may end (and close this sheet) before
    // the user answers: the sheet's code goes on after it.
    const platform::DeletionHold hold(this);
    platform::Dialogs::messageBox(QStringLiteral("Please update your search engine scripts"),
                                  QStringLiteral("Click OK to update your search engine scripts."),
                                  platform::Dialogs::Icon::Note, kCommonStrings::kOK(), {}, parent);
    openScriptUpdater();
    // A hidden window gets a close event too, so closeEvent still stops the run and frees the
    // shared slot.
    close();
}

void WNDGatherLinks::showOn(QWidget *parent)
{
    if (parent && parentWidget() != parent) {
        // The flags are passed along because setParent without them would turn the sheet into a
        // plain child inside its parent. Reparenting also hides the window, so show() has to come
        // after it, as it does after the change of modality.
        setParent(parent, windowFlags());
        setWindowModality(Qt::WindowModal);
    } else if (!parent) {
        setWindowModality(Qt::ApplicationModal);
    }
    // From now on ShowMe refuses a different project for this window.
    m_shown = true;
    show();
    raise();
}

void WNDGatherLinks::openScriptUpdater()
{
    if (updater()) {
        updater()();
        return;
    }
    WNDUpdateSearchEngines::Instance()->ShowAndUpdate();
}

// Turns the sheet from set-up to progress and starts the scan. OK stays disabled from here on, and
// the check at the top also stops a second start that does not come from the button.
void WNDGatherLinks::PBOk_Action()
{
    if (m_run.HasStarted() || m_isClosing || !m_db)
        return;
    // Takes the focus from the URL field, so txtUrl_LostFocus removes line breaks before StartScan
    // reads the URL.
    setFocus();
    m_list->DeleteAllRows();
    m_pages->setCurrentIndex(1);
    setFixedSize(kDesignWidth, kScanHeight);
    m_elapsed->SetStartTimeToNow();
    m_elapsedTimer.start();
    m_ok->setEnabled(false);
    // The label is the source of the number: slider position 25 shows "250", and 250 links are
    // asked for.
    const int maxResults = m_numResults->text().trimmed().toInt();
    m_run.StartScan(maxResults);
    // StartScan can return without starting, and it sets the estimated end itself, so the
    // countdown begins only after it and only for a scan that is running.
    if (!m_isClosing && m_run.HasStarted())
        m_downTimer.start();
}

void WNDGatherLinks::PagePanel1_Change(int page)
{
    // The fixed URL is a child of the window, not of the set-up page, so changing pages does not
    // hide it.
    if (page > 0)
        m_fixedURL->hide();
}

void WNDGatherLinks::txtUrl_TextChange()
{
    // Counts UTF-8 bytes, not characters: "a.co" has 4 and leaves OK disabled, "ab.co" has 5 and
    // enables it, and so does "ü.de", whose first letter takes two.
    m_ok->setEnabled(!m_run.HasStarted() && m_url->Text().toUtf8().size() > 4);
}

// Pasted text can bring in line breaks that the key handler never sees.
void WNDGatherLinks::txtUrl_LostFocus()
{
    const QString text = m_url->Text();
    QString cleaned = text;
    // The pair goes first; removing "\n" alone beforehand would leave each "\r" behind. The field
    // is written back only if something was removed.
    cleaned.remove(QStringLiteral("\r\n"));
    cleaned.remove(QLatin1Char('\n'));
    if (cleaned != text)
        m_url->setText(cleaned);
}

void WNDGatherLinks::TigerButton1_Action()
{
    const int answer = MGlobals::MsgBox(QStringLiteral("Are you sure you want to stop your scan?\rPlease confirm if you would "
                                                       "like to stop scanning for back links."),
                                        36, this);
    // Other answers leave the scan running, as nothing is paused while the question is open.
    if (answer == MGlobals::kMsgBoxAction)
        close();
}

void WNDGatherLinks::TigerButton2_Action()
{
    openScriptUpdater();
    close();
}

void WNDGatherLinks::Slider1_ValueChanged(int value)
{
    m_numResults->setText(QString::number(value * 10));
}

// Fills an opened group with the engines of its country, whose name is the text of the group's
// row. Each new row carries the engine's id as a string in its tag.
void WNDGatherLinks::LStSearchEngines_ExpandRow(int row, bool)
{
    DBInternal *engines = DBGlobals::MyDB();
    if (!engines)
        return;
    QStringList names;
    QList<qint64> ids;
    QStringList countries;
    engines->BackLinksGetSearchEngines(names, ids, countries, m_engines->Cell(row, 0), QStringLiteral("country"));
    // Names and ids are parallel lists, so the loop stops at the shorter one.
    for (qsizetype i = 0; i < names.size() && i < ids.size(); ++i) {
        m_engines->AddRow(names.at(i));
        m_engines->setCellTag(m_engines->LastIndex(), 0, QString::number(ids.at(i)));
    }
}

void WNDGatherLinks::LStSearchEngines_CellAction(int, int)
{
    m_enginesSelected->setCurrentCount(int(m_engines->GetAllSelectedIds().size()));
}

// Escape calls reject(), and the dialog's own version would just hide the window, leaving the run
// going and the object alive. Sending it through close() gives it the same ending as the other
// ways out.
void WNDGatherLinks::reject()
{
    close();
}

// Does not call the base class, whose handler calls reject() and would lead back here. After the
// event is accepted, Qt deletes the window because of WA_DeleteOnClose.
void WNDGatherLinks::closeEvent(QCloseEvent *event)
{
    // Set first, so PBOk_Action can no longer start a scan while the window shuts down.
    m_isClosing = true;
    // Released now: a request after this makes a fresh window, never this closing one.
    if (shared() == this)
        shared() = nullptr;
    m_run.TMRBacklinks().stop();
    m_downTimer.stop();
    m_run.TMRSendToSocket().stop();
    m_elapsedTimer.stop();
    m_run.Stop();
    // Never vetoed; nothing is sent to the caller on this path.
    event->accept();
}

// GatherLinksView.

QString WNDGatherLinks::AnalysedSite() const
{
    // Serves both modes: when a stored URL is shown as a label, ShowMe has put the same text into
    // the hidden field.
    return m_url->Text();
}

int WNDGatherLinks::ListRowCount() const
{
    return m_list->ListCount();
}

int WNDGatherLinks::AddListRow(URLListItem &item)
{
    m_list->AddRow(item.URL, QString());
    // Has to be read right after AddRow, while the last row is still the new one.
    const int row = m_list->LastIndex();
    item.ListRow = row;
    m_list->setCellTag(row, 0, QVariant::fromValue(item.URLID));
    return row;
}

void WNDGatherLinks::SetRowStatus(int row, const QString &text)
{
    // A number outside the list is ignored: row 3 of a list with 3 rows changes nothing, as rows
    // count from 0.
    if (row >= 0 && row < m_list->ListCount())
        m_list->setCell(row, 1, text);
}

void WNDGatherLinks::SetLinksMaximum(int maximum)
{
    m_numLinks->setMax(maximum);
}

void WNDGatherLinks::CountFinishedLink()
{
    m_numLinks->Add(1);
}

void WNDGatherLinks::SetProgressMaximum(int maximum)
{
    m_progress->setMaximum(maximum);
}

void WNDGatherLinks::AdvanceProgress(int by)
{
    // QProgressBar ignores a value above its maximum, so the sum is capped: at 438 of 440, a step
    // of 5 fills the bar to 440 instead of leaving it at 438.
    m_progress->setValue(std::min(m_progress->maximum(), m_progress->value() + by));
}

void WNDGatherLinks::SetEstimatedEnd(const platform::Date &end)
{
    m_remaining->SetStartTime(end);
}

void WNDGatherLinks::SetStatus(const QString &text)
{
    m_status->setText(text);
}

void WNDGatherLinks::ShowPatternError(const QString &message)
{
    platform::Dialogs::messageBox(message, {}, platform::Dialogs::Icon::Caution, kCommonStrings::kOK(), {}, this);
}

void WNDGatherLinks::RunEnded()
{
    // The call comes from inside m_run, a member of this window. Qt deletes a closed window later,
    // from the event loop, so the run still exists when control returns to its endOfRun.
    close();
}
