#include "WNDSummerizer.h"

#include <platform/ui/Listbox.h>
#include <ui/AddRemoveButtons.h>

#include <QPointer>

namespace {
QPointer<WNDSummerizer> &shared()
{
    static QPointer<WNDSummerizer> instance;
    return instance;
}
} // namespace

WNDSummerizer *WNDSummerizer::Instance()
{
    // A closed window is on its way out (closing deletes it later): the next request makes a fresh one.
    if (!shared() || shared()->isClosed())
        shared() = new WNDSummerizer(); // deletes itself when it closes
    return shared();
}

bool WNDSummerizer::hasInstance()
{
    return shared() && !shared()->isClosed();
}

WNDSummerizer::WNDSummerizer(QWidget *parent) : platform::Window(Document, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setTitle(QStringLiteral("Create Summary Table"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    m_table = new platform::Listbox(this);
    m_table->setGeometry(20, 43, 560, 213);
    m_table->setColumnCount(4);
    m_table->setHasHeading(false);
    m_table->setDefaultRowHeight(50);
    m_table->setSelectionType(0);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->onOpen = [this] { LSTSummaryTable_Open(); };
    m_table->onChange = [this] { LSTSummaryTable_Change(); };

    m_buttons = new AddRemoveButtons(this);
    m_buttons->move(523, 268);
    setTabOrder(m_table, m_buttons);
    // The window builds in the open state: its table holds its row at once.
    runOpen();
}

WNDSummerizer::~WNDSummerizer() = default;

void WNDSummerizer::LSTSummaryTable_Open()
{
    m_table->AddRow(QString());
    m_table->setCellType(0, 0, platform::Listbox::TypeEditable);
}

void WNDSummerizer::LSTSummaryTable_Change()
{
    m_buttons->setRemoveEnabled(m_table->ListIndex() > 0);
}
