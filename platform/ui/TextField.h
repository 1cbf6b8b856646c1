#pragma once

#include "Control.h"

#include <QLineEdit>

#include <functional>

namespace platform {

// The framework's one-line text field (also the list's cell editor): Text, SelStart and SelLength;
// KeyDown sees each key first (True = consumed).
class TextField : public QLineEdit, public Control
{
    Q_OBJECT

public:
    explicit TextField(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    void setText(const QString &text) { QLineEdit::setText(text); }
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const { return static_cast<int>(selectedText().size()); }
    void setSelLength(int length);

    std::function<bool(const QString &key)> onKeyDown;

protected:
    virtual bool KeyDown(const QString &key);
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

} // namespace platform
