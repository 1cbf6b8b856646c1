/*
 * Asks for a template name in a small modal sheet and leaves the answer in ReportName. The caller
 * takes the shared instance, calls ShowMe, which blocks until a button or key hides the sheet,
 * then reads ReportName and closes the window. Closing deletes it, so the next request starts with
 * a fresh, empty one.
 */
#include "WNDAskReportName.h"

#include <platform/ui/Label.h>
#include <ui/IconCanvases.h>
#include <ui/SpellCheckEditField.h>

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {
// A QPointer turns null when its window is deleted, so callers can test it after the sheet has
// deleted itself.
QPointer<WNDAskReportName> &shared()
{
    static QPointer<WNDAskReportName> instance;
    return instance;
}
} // namespace

WNDAskReportName *WNDAskReportName::Instance()
{
    // A closed window is on its way out (closing deletes it later): the next request makes a fresh one.
    if (!shared() || shared()->isClosed())
        shared() = new WNDAskReportName(); // deletes itself when it closes
    return shared();
}

bool WNDAskReportName::hasInstance()
{
    return shared() && !shared()->isClosed();
}

WNDAskReportName::WNDAskReportName(QWidget *parent) : platform::Window(Sheet, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setTitle(QStringLiteral("Report Template"));
    setFixedSize(451, 137);

    cAppIcon1 = new cAppIcon(this);
    cAppIcon1->setGeometry(20, 14, 64, 64);
    StaticText1 = new platform::Label(this);
    StaticText1->setGeometry(96, 14, 335, 30);
    StaticText1->setWordWrap(true);
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);
    StaticText1->setText(QStringLiteral("Enter the name of your new report template below."));
    txtName = new SpellCheckEditField(this);
    txtName->setGeometry(96, 56, 335, 22);
    txtName->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtName->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The field has the focus and handles keys itself, so Return and Escape have to be caught
    // before they reach it.
    txtName->installEventFilter(this);
    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setGeometry(259, 97, 80, 20);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setGeometry(351, 97, 80, 20);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
}

WNDAskReportName::~WNDAskReportName() = default;

void WNDAskReportName::ShowMe(QWidget *parent)
{
    txtName->setFocus();
    ShowModalWithin(parent);
}

void WNDAskReportName::PushButton1_Action()
{
    // Cancel leaves ReportName alone, so in a fresh sheet it stays empty, which callers take as no
    // name given.
    ReportName = txtName->Text();
    // Hidden, not closed: closing would delete the window while the caller still has to read
    // ReportName.
    hide();
}

void WNDAskReportName::PushButton2_Action()
{
    hide();
}

// The name is one line: Return and Enter in the field press OK, as the default button does.
bool WNDAskReportName::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PushButton1_Action();
            // Swallows the key, so the editor puts no line break in the name.
            return true;
        }
        if (key == Qt::Key_Escape) {
            PushButton2_Action();
            return true;
        }
    }
    return platform::Window::eventFilter(watched, event);
}

void WNDAskReportName::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        PushButton1_Action();
    else if (event->key() == Qt::Key_Escape)
        PushButton2_Action();
    else
        platform::Window::keyPressEvent(event);
}
