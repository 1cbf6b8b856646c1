#pragma once

#include <platform/ui/Toolbar.h>

// The local analysis window's toolbar: "Projects" at the left edge, "Suggest Keywords" and "Get
// Competitors" between two flexible spaces, "Site Settings", "Publish" and "Help" at the right edge.
// It only builds its items; the window answers a click by the item's caption.
class TBLocalAnalysis : public platform::Toolbar
{
    Q_OBJECT

public:
    explicit TBLocalAnalysis(QWidget *parent = nullptr);
    ~TBLocalAnalysis() override;

    // The items, in toolbar order: 0, 1 (space), 2, 3, 4 (space), 5, 6, 7.
    platform::ToolButton *TBOpen = nullptr;
    platform::ToolButton *ToolItem4 = nullptr;
    platform::ToolButton *ToolItem6 = nullptr;
    platform::ToolButton *ToolItem7 = nullptr;
    platform::ToolButton *ToolItem5 = nullptr;
    platform::ToolButton *ToolItem3 = nullptr;
    platform::ToolButton *ToolItem2 = nullptr;
    platform::ToolButton *ToolItem8 = nullptr;

    // The captions of the fixed-text items (the others are localised constants).
    static QString kSiteSettings() { return QStringLiteral("Site Settings"); }
    static QString kPublish() { return QStringLiteral("Publish"); }

    // A resource picture by file name, read once and kept (null when the file is missing).
    static QImage picture(const QString &fileName);
};
