#pragma once

#include <ui/SpellCheckEditField.h>

#include <functional>

// The filter editor's value field: a one-line spell-checking field that records in HasFocus whether
// it holds the keyboard focus, takes digits only while DigitPlaces is above 0 (at most that many),
// and hands Tab and Shift-Tab to its window (onTab, true when taken).
class FocusField : public SpellCheckEditField
{
    Q_OBJECT

public:
    explicit FocusField(QWidget *parent = nullptr);

    bool HasFocus = false;
    // The input mask: 0 none, else the number of digit places ("#" of the framework's mask).
    int DigitPlaces = 0;
    std::function<bool(bool shift)> onTab;

protected:
    void GotFocus() override;
    void LostFocus() override;
    bool KeyDown(const QString &key) override;
    void insertFromMimeData(const QMimeData *source) override;
};
