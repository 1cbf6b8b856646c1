#pragma once

#include <foundation/TransportableItem.h>
#include <platform/FolderItem.h>

#include <QString>
#include <QStringView>

#include <memory>

// One exclusion rule of a site profile: a part of a page's address (its file name, the name of its
// parent folder, or the whole address) is, or contains, a text; letter case is ignored. Element
// "FileFilter" with the children "Condition", "ConditionText" and "Filter" as plain text. Rules are
// shared: the editor's row, the stored profile and a running download hold the same object.
// Main thread only.
class FileFilter final : public TransportableItem
{
public:
    enum : int { FilterFileName = 0, FilterParentDirectory = 1, FilterFullURL = 2 };
    enum : int { ConditionIs = 0, ConditionContains = 1 };

    FileFilter() = default;
    FileFilter(int filter, int condition, QString text);

    // Any integer is kept as it is: values outside the named ones never match and show no phrase.
    int Filter = FilterFileName;
    int Condition = ConditionIs;
    QString ConditionText;

    int Type() const override { return TransportableType::Object; }
    XmlNodePtr AsXMLElement() const override;
    // Back to the defaults, then each child with text, in document order, names ignoring letter case;
    // a later child overwrites an earlier one; text that is no number reads as 0. Never fails.
    void Constructor(const xmlNode *node) override;

    // "Parent Directory contains 'images'".
    QString GetDisplayString() const;
    // Whether the rule excludes the page at this absolute URL. A rule with an empty text excludes
    // nothing, so that an emptied rule cannot shut out a whole site.
    bool DoExcludeURL(QStringView url) const;
    // The same test for a file on disk; a nil item is excluded by nothing.
    bool DoExcludeFile(const platform::FolderItem &file) const;

private:
    bool decide(QStringView tested) const;

    // The text as compared: folded once per text, not once per URL.
    mutable QString m_foldedFor;
    mutable QString m_folded;
    mutable bool m_asciiNeedle = true;
};

using FileFilterPtr = std::shared_ptr<FileFilter>;
