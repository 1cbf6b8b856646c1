// The settings file reader (TransportManager) on arbitrary documents: a document either fails with
// the reader's own exception or decodes to a value, and a decoded value written out reads back to
// the same text.
#include "FuzzCheck.h"

#include <foundation/TransportManager.h>
#include <platform/RuntimeException.h>

namespace {

TransportableItemPtr decode(const QByteArray &utf8)
{
    const XmlDocPtr doc = TransportManager::ParseXML(utf8);
    return TransportManager::DecodeTransportableItem(doc.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TransportableItemPtr item;
    try {
        item = decode(text);
    } catch (const platform::RuntimeException &) {
        return 0; // not a settings document: refused, never a crash
    }
    if (!item)
        return 0;
    const QByteArray once = TransportManager::SaveUtf8(*item);
    TransportableItemPtr back;
    try {
        back = decode(once);
    } catch (const platform::RuntimeException &) {
        FUZZ_CHECK(false, "a written settings document reads back");
    }
    FUZZ_CHECK(back != nullptr, "a written settings value decodes again");
    FUZZ_CHECK(TransportManager::SaveUtf8(*back) == once, "a settings value survives a write and a read unchanged");
    return 0;
}
