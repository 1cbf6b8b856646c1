#pragma once

#include "TransportableItem.h"

#include <platform/FolderItem.h>

// A file or folder location setting; element "file" holding the location data in Base64, in lines
// of 76 characters. The location data is the item's absolute path in UTF-8, so a location that is
// missing when the file is read (an unmounted disk) still reads back as that location; callers test
// Exists(). A value without a location (nil) writes no element.
class TransportableFolderItem final : public TransportableItem
{
public:
    TransportableFolderItem() = default;
    explicit TransportableFolderItem(platform::FolderItem value) : m_value(std::move(value)) {}

    XmlNodePtr AsXMLElement() const override;
    void WriteXML(TransportManager::XmlOutput &out) const override;
    void Constructor(const xmlNode *node) override;
    int Type() const override { return TransportableType::FolderItem; }

    const platform::FolderItem &Value() const { return m_value; }
    void setValue(platform::FolderItem value) { m_value = std::move(value); }

    // The location data written for an item, and the item it names (nil for data that is empty or
    // not an absolute path).
    static QByteArray saveInfo(const platform::FolderItem &item);
    static platform::FolderItem fromSaveInfo(const QByteArray &data);

private:
    platform::FolderItem m_value;
};
