/*
 * Builds the toolbar from one table: the constructor walks the rows, makes a button from each,
 * hands it to the toolbar and stores a pointer to it in the matching member. Pictures come through
 * picture(), which keeps a shared cache by file name.
 */
#include "TBLocalAnalysis.h"

#include <foundation/Resources.h>
#include <foundation/kCommonStrings.h>
#include <foundation/mLocalization.h>

#include <QHash>

namespace {

struct ItemDesign
{
    const char *name;
    int style;
    QString caption;
    const char *icon; // file in the resources folder; nil for none
};

} // namespace

TBLocalAnalysis::TBLocalAnalysis(QWidget *parent) : platform::Toolbar(parent)
{
    using platform::ToolButton;
    const ItemDesign items[] = {
        {"TBOpen", ToolButton::StylePushButton, mLocalization::kProjects(), "website files.png"},
        {"ToolItem4", ToolButton::StyleFlexibleSpace, QStringLiteral("Untitled"), nullptr},
        {"ToolItem6", ToolButton::StylePushButton, mLocalization::kSuggestKeywords(), "47.png"},
        {"ToolItem7", ToolButton::StylePushButton, mLocalization::kGetCompetitors(), "027.png"},
        {"ToolItem5", ToolButton::StyleFlexibleSpace, QStringLiteral("Untitled"), nullptr},
        {"ToolItem3", ToolButton::StylePushButton, kSiteSettings(), "site settings1.png"},
        {"ToolItem2", ToolButton::StylePushButton, kPublish(), "website publish1.png"},
        {"ToolItem8", ToolButton::StylePushButton, kCommonStrings::kHelp(), "questionmark.png"},
    };
    // Runs parallel to items: entry i receives the button of row i, so a row moved in one array
    // must move in the other. The toolbar owns the buttons; the members only point to them.
    ToolButton **fields[] = {&TBOpen, &ToolItem4, &ToolItem6, &ToolItem7, &ToolItem5, &ToolItem3, &ToolItem2, &ToolItem8};
    for (size_t i = 0; i < std::size(items); ++i) {
        auto button = std::make_unique<ToolButton>();
        button->Name = QString::fromLatin1(items[i].name);
        button->Style = items[i].style;
        button->Caption = items[i].caption;
        button->HelpTag = QString();
        // Spaces and rows without a file name keep the button's default icon.
        if (button->Style == ToolButton::StylePushButton && items[i].icon != nullptr)
            button->Icon = picture(QString::fromLatin1(items[i].icon));
        *fields[i] = &Append(std::move(button));
        // Toolbar buttons take no keyboard focus: the window's lists and fields keep it.
        if (QWidget *shown = widgetForAction((*fields[i])->action()))
            shown->setFocusPolicy(Qt::NoFocus);
    }
}

TBLocalAnalysis::~TBLocalAnalysis() = default;

QImage TBLocalAnalysis::picture(const QString &fileName)
{
    static QHash<QString, QImage> kept;
    const auto found = kept.constFind(fileName);
    if (found != kept.constEnd())
        return *found;
    const QImage image(Resources::GetResourceFolder().Child(fileName).NativePath());
    // A null image is kept too, so a missing file is looked for once and not on later calls.
    kept.insert(fileName, image);
    return image;
}
