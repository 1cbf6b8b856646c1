#pragma once

#include <QString>

// The engine's view of the loading progress sheet (WNDLoadingProgress in local/ui): the owner sets
// the texts and the bar from its poll timer and reads the cancel flag; the sheet does no work.
class ProgressSheet
{
public:
    virtual ~ProgressSheet() = default;

    // Sets the title, the bold message and the explanation and shows the sheet; returns at once.
    virtual void ShowMe(const QString &title, const QString &message, const QString &explanation) = 0;
    virtual void setMaximum(int maximum) = 0; // -1: indeterminate
    virtual int maximum() const = 0;
    virtual void setValue(int value) = 0;
    virtual void setItemText(const QString &text) = 0;     // lblItem
    virtual void setProgressText(const QString &text) = 0; // txtProgress, "done/total"
    virtual bool doCancel() const = 0;
    virtual void Close() = 0;
};
