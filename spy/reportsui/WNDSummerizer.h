#pragma once

#include <platform/ui/Window.h>

class AddRemoveButtons;
namespace platform {
class Listbox;
}

// "Create Summary Table": a four-column table whose first cell the user can type into, and an
// add/remove pair. It is reached from the report window and exchanges nothing with it. One shared
// instance, gone when it closes.
class WNDSummerizer final : public platform::Window
{
    Q_OBJECT

public:
    // The open window, or a new one.
    static WNDSummerizer *Instance();
    static bool hasInstance();

    explicit WNDSummerizer(QWidget *parent = nullptr);
    ~WNDSummerizer() override;

    platform::Listbox *LSTSummaryTable() const { return m_table; }
    AddRemoveButtons *AddRemoveButtons1() const { return m_buttons; }

private:
    void LSTSummaryTable_Open();
    void LSTSummaryTable_Change();

    platform::Listbox *m_table = nullptr;
    AddRemoveButtons *m_buttons = nullptr;
};
