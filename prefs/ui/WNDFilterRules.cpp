/*
 * Builds the rule sheet in code, with fixed positions in a 508 by 153 window, and turns its
 * buttons and keys into one result for the opener. Both ways out end in done(), which emits
 * finished() at once, so OK and the text field must hold their final values before that call.
 * Slashes are kept out of the first two filter choices twice: key by key while typing, and once
 * more when OK is pressed.
 */
#include "WNDFilterRules.h"

#include <foundation/mLocalization.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <ui/IconCanvases.h>

#include <QPushButton>

namespace {

void fontSize(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace

WNDFilterRules::WNDFilterRules(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Filter"));
    // With a parent only that window is blocked while the sheet is open; without one the whole
    // application is.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // A sheet: no close, minimise or zoom buttons; leaving is by OK or Cancel only.
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(508, 153);

    // In tab order. The icon at the top left, the explanation right of it, the two rows under it.
    popFilter = new platform::PopupMenu(this);
    popFilter->setGeometry(176, 48, 160, 24);
    for (const char *text : {"File Name", "Parent Folder", "Full URL"})
        popFilter->AddRow(QString::fromLatin1(text));
    popFilter->setListIndex(0);
    StaticText1 = new platform::Label(this);
    StaticText1->setGeometry(96, 50, 76, 20);
    StaticText1->setText(QStringLiteral("Filter:"));
    StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StaticText2 = new platform::Label(this);
    StaticText2->setGeometry(96, 82, 76, 20);
    StaticText2->setText(QStringLiteral("Condition:"));
    StaticText2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    popCondition = new platform::PopupMenu(this);
    popCondition->setGeometry(176, 80, 110, 24);
    for (const char *text : {"is", "contains"})
        popCondition->AddRow(QString::fromLatin1(text));
    popCondition->setListIndex(0);
    txtCondition = new platform::TextField(this);
    txtCondition->setGeometry(294, 81, 194, 22);
    OKBut = new QPushButton(QStringLiteral("OK"), this);
    OKBut->setGeometry(408, 117, 80, 24);
    OKBut->setDefault(true);
    OKBut->setAutoDefault(true);
    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setGeometry(318, 117, 80, 24);
    PushButton2->setAutoDefault(false);
    StaticText3 = new platform::Label(this);
    StaticText3->setGeometry(96, 16, 392, 20);
    StaticText3->setText(QStringLiteral("Do not optimize files that meet this condition."));
    fontSize(StaticText3, 11);
    cAppIcon1 = new cAppIcon(this);
    cAppIcon1->setGeometry(16, 16, 64, 64);
    for (QWidget *w : std::initializer_list<QWidget *>{popFilter, StaticText1, StaticText2, popCondition, txtCondition, OKBut, PushButton2})
        fontSize(w, 13);
    // Each call puts its second widget right after its first, so the chain must be built from
    // front to back. Cancel comes before OK, as on screen.
    setTabOrder(popFilter, popCondition);
    setTabOrder(popCondition, txtCondition);
    setTabOrder(txtCondition, PushButton2);
    setTabOrder(PushButton2, OKBut);

    connect(txtCondition, &QLineEdit::textChanged, this, [this] { txtCondition_TextChange(); });
    txtCondition->onKeyDown = [this](const QString &key) { return txtCondition_KeyDown(key); };
    connect(OKBut, &QPushButton::clicked, this, [this] { OKBut_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
}

WNDFilterRules::~WNDFilterRules() = default;

void WNDFilterRules::txtCondition_TextChange()
{
    OKBut->setEnabled(!txtCondition->Text().isEmpty());
}

bool WNDFilterRules::txtCondition_KeyDown(const QString &key)
{
    // Rows 0 and 1 of popFilter are File Name and Parent Folder, where a slash can't occur. Row 2,
    // Full URL, lets it through.
    if (key != QLatin1String("/") || popFilter->ListIndex() >= 2)
        return false;
    platform::Desktop::Beep();
    // The headline is the text before the first line break, the explanation what follows the last.
    const QString message = mLocalization::kNoSlashesMsg();
    // For "A\rB\rC" the headline is "A" and the explanation "C". Without a break the whole message
    // is the headline and the explanation stays empty.
    const qsizetype first = message.indexOf(QLatin1Char('\r'));
    const qsizetype last = message.lastIndexOf(QLatin1Char('\r'));
    platform::Dialogs::messageBox(first < 0 ? message : message.left(first), first < 0 ? QString() : message.mid(last + 1),
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
    return true;
}

void WNDFilterRules::OKBut_Action()
{
    if (!OKBut->isEnabled())
        return;
    OK = true;
    // A pasted slash doesn't arrive as a "/" key, so it is taken out here: "a/b" becomes "ab" for
    // File Name and stays "a/b" for Full URL.
    if (popFilter->ListIndex() < 2)
        txtCondition->setText(txtCondition->Text().remove(QLatin1Char('/')));
    done(QDialog::Accepted);
}

void WNDFilterRules::PushButton2_Action()
{
    // The text is emptied as well as OK cleared, because WNDPreferences::openFilterDialog adds a
    // new rule whenever the text isn't empty, without looking at OK. This must come before done(),
    // whose finished() signal runs that check.
    OK = false;
    txtCondition->setText(QString());
    done(QDialog::Rejected);
}

// QDialog calls this for Escape. Going through the Cancel handler makes sure the text is emptied
// on this way out too.
void WNDFilterRules::reject()
{
    PushButton2_Action();
}
