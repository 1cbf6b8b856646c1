#pragma once

#include "ResizableSheet.h"

class CSVParser;
class MegaListbox;
class QCheckBox;
class QLabel;
class QPushButton;

namespace platform {
class Canvas;
}

// The sheet in which the user maps each CSV column to an import target or to "Do not Import". The
// importer fills LBFieldMapping (column 0 "fieldN", column 1 the proposed target, column 1's options the
// targets) and sets CVSRecords before showing it, and reads the mapping back after it hides.
class ImportCSVWindow : public ResizableSheet
{
    Q_OBJECT

public:
    explicit ImportCSVWindow(QWidget *parent = nullptr);

    static QString doNotImport() { return QStringLiteral("Do not Import"); }

    // "OK" after Import, "Cancel" after Cancel; empty when the sheet closed otherwise.
    QString ButtonPressed;
    // The importer's reader, on its first record; the sheet reads it and never moves it.
    CSVParser *CVSRecords = nullptr;

    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    MegaListbox *LBFieldMapping = nullptr;
    QCheckBox *BtnUseFirstLine = nullptr;
    platform::Canvas *Canvas1 = nullptr;
    QLabel *StaticText1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void Resizing() override;

private:
    void BtnUseFirstLine_Action();
    void press(const QString &button);
};
