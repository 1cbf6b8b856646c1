#pragma once

#include <libxml/tree.h>

#include <memory>

namespace TransportManager {
class XmlOutput;
}

// Owner of an XML node that AsXMLElement made: unattached until a parent takes it (release()).
struct XmlNodeDeleter
{
    void operator()(xmlNode *node) const { xmlFreeNode(node); }
};
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeDeleter>;

// Type codes that Type() reports. Never written to XML: the element name alone names the class.
namespace TransportableType {
inline constexpr int Object = 0; // saved objects of other subsystems (accounts, filters, templates...)
inline constexpr int Integer = 2;
inline constexpr int Double = 3;
inline constexpr int Boolean = 4;
inline constexpr int Array = 5;
inline constexpr int Dictionary = 6;
inline constexpr int Color = 7;
inline constexpr int FolderItem = 8;
inline constexpr int Binary = 9;
inline constexpr int String = 10;
inline constexpr int Int64 = 11;
} // namespace TransportableType

// A value that turns itself into one XML element and is rebuilt from it: the settings values and
// the saved objects that the settings hold. Values are shared (TransportableItemPtr): the same
// object may sit in several containers, and the settings store hands out the object itself.
class TransportableItem
{
public:
    virtual ~TransportableItem() = default;

    virtual int Type() const = 0;
    // The value as one unattached element made in TransportManager's shared document, or null when
    // the value has nothing to write (a file value without a location).
    virtual XmlNodePtr AsXMLElement() const = 0;
    // Writes the same element as AsXMLElement straight into a document being saved, with no tree in
    // between, so that saving costs time in proportion to the settings. The default writes the
    // element AsXMLElement makes; the foundation's own classes write theirs directly.
    virtual void WriteXML(TransportManager::XmlOutput &out) const;
    // Fills a newly made object from its element (TransportManager::DecodeTransportableItem calls
    // this). Failures are platform::RuntimeException subclasses.
    virtual void Constructor(const xmlNode *node) = 0;
};

using TransportableItemPtr = std::shared_ptr<TransportableItem>;
