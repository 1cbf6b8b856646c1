/*
 * Builds and drives the two sheets the remote-folder picker puts over itself: one for progress
 * with Abort, one for a failure with OK. Reports come in through Update and Transfer, and both
 * bring a hidden progress sheet back; Hide puts it away empty but ready for reuse. Closing is
 * final instead: later reports are dropped and Abort reaches nobody. The abort itself is handed to
 * the picker, which owns the connection and decides when the sheet goes.
 */
#include "ProgressWin.h"

#include "SessionWin.h"

#include <ftp/FTPModule.h>
#include <platform/Fonts.h>
#include <platform/ui/CautionIcon.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

#include <climits>

namespace {

platform::Label *makeLabel(QWidget *parent, int size, bool bold, QRect geometry)
{
    auto *label = new platform::Label(parent);
    label->setFont(platform::Font(QStringLiteral("System"), size, bold));
    label->setGeometry(geometry);
    // Plain text keeps a file name or server reply that contains tags from being read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ProgressWin::ProgressWin(QWidget *parent) : platform::Window(Sheet, parent)
{
    setWindowTitle(QStringLiteral("Progress"));
    // A sheet: no close, minimise or zoom buttons, no resizing.
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(253, 123);
    AbortButton = new QPushButton(QStringLiteral("Abort"), this);
    AbortButton->setFont(platform::Font(QStringLiteral("System"), 13));
    AbortButton->setGeometry(167, 85, 69, 20);
    AbortButton->setAutoDefault(false);
    AbortButton->setDefault(false);
    connect(AbortButton, &QPushButton::clicked, this, [this] { AbortButton_Action(); });
    TaskField = makeLabel(this, 13, true, QRect(14, 11, 222, 20));
    ProgressField = makeLabel(this, 11, false, QRect(14, 32, 222, 20));
    TransferBar = new QProgressBar(this);
    TransferBar->setGeometry(14, 55, 222, 24);
    TransferBar->setTextVisible(false);
    // A range of 0 to 0 makes QProgressBar run without an end, until Transfer learns a total.
    TransferBar->setRange(0, 0);
    TransferBar->setValue(0);
    TransferDetails = makeLabel(this, 11, false, QRect(14, 83, 141, 20));
    setTabOrder(AbortButton, TaskField);
}

void ProgressWin::Set(SessionWin *picker)
{
    m_parent = picker;
    // The flags are passed again because setParent with a parent alone would turn the sheet into
    // an embedded child. Reparenting also hides it, so the visibility test and showSheet must come
    // after.
    if (picker != nullptr && parentWidget() != picker)
        setParent(picker, windowFlags());
    // Qt ignores a change of modality while a window is visible, hence only for a hidden sheet.
    if (!isVisible())
        setWindowModality(picker != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    showSheet();
}

void ProgressWin::showSheet()
{
    if (!isVisible())
        show();
}

void ProgressWin::Update(const QString &task, const QString &detail)
{
    if (m_closed)
        return;
    TaskField->setText(task);
    ProgressField->setText(detail);
    showSheet();
}

// Chooses the bar's scale from the total. With 4,000,000,000 bytes in total and 1,000,000,000
// done, the range is 0 to 1000 and the value 250; a total that fits an int is used unscaled. A
// total of 0 with 0 bytes lands in the second case, where the range 0 to 0 also lets the bar run.
void ProgressWin::Transfer(double bytes, double total, double)
{
    if (m_closed)
        return;
    if (total < bytes) {
        TransferBar->setRange(0, 0); // no end known: the bar runs
        TransferBar->setValue(0);
        TransferDetails->setText(FTPModule::FormatBytes(bytes) + QStringLiteral(" transferred"));
    } else {
        // The bar counts in int: 2 GB and more are shown in thousandths.
        if (total > double(INT_MAX)) {
            TransferBar->setRange(0, 1000);
            TransferBar->setValue(static_cast<int>(bytes * 1000 / total));
        } else {
            TransferBar->setRange(0, static_cast<int>(total));
            TransferBar->setValue(static_cast<int>(bytes));
        }
        TransferDetails->setText(FTPModule::FormatBytes(bytes) + QStringLiteral(" of ") + FTPModule::FormatBytes(total));
    }
    showSheet();
}

// Uses hide(), not close(), so m_closed stays false and the next Update or Transfer can show the
// same sheet again.
void ProgressWin::Hide()
{
    hide();
    AbortButton->setEnabled(true);
    TaskField->clear();
    ProgressField->clear();
    TransferBar->setRange(0, 0);
    TransferBar->setValue(0);
    TransferDetails->clear();
}

void ProgressWin::keyPressEvent(QKeyEvent *event)
{
    // Escape presses Abort; the sheet stays until the picker hides it.
    if (event->key() == Qt::Key_Escape) {
        // Handled here and not passed on, since a dialog's own Escape would dismiss the sheet
        // while the connection goes on.
        AbortButton->click();
        return;
    }
    platform::Window::keyPressEvent(event);
}

void ProgressWin::AbortButton_Action()
{
    if (SessionWin *picker = m_parent.data())
        picker->AbortTransfer();
}

void ProgressWin::closeEvent(QCloseEvent *event)
{
    // Nothing resets this flag: a closed sheet stays silent, and the picker has to make a new one.
    m_closed = true;
    m_parent.clear();
    platform::Window::closeEvent(event);
}

ErrorWin::ErrorWin(QWidget *parent) : platform::Window(Sheet, parent)
{
    // Closing deletes the object, so it must be created with new and not be touched after OK.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Error"));
    resize(303, 105);
    setMinimumSize(64, 64);
    IconCanvas = new platform::CautionIcon(this);
    IconCanvas->setGeometry(13, 10, 48, 48);
    IconCanvas->setFocusPolicy(Qt::NoFocus);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setFont(platform::Font(QStringLiteral("System"), 13));
    OKButton->setGeometry(214, 72, 69, 20);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QWidget::close);
    TitleField = makeLabel(this, 13, true, QRect(73, 10, 210, 19));
    MessageField = makeLabel(this, 11, false, QRect(73, 30, 210, 28));
    MessageField->setWordWrap(true);
    MessageField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ErrorWin::Set(QWidget *window, const QString &title, const QString &message)
{
    TitleField->setText(title);
    MessageField->setText(message);
    // Reparenting and modality both come before show(): the first hides the sheet, the second
    // takes effect only when it is shown.
    if (window != nullptr && parentWidget() != window)
        setParent(window, windowFlags());
    setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    show();
}

void ErrorWin::keyPressEvent(QKeyEvent *event)
{
    // Return, Enter and Escape press OK.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        OKButton->click();
        return;
    default:
        platform::Window::keyPressEvent(event);
    }
}
