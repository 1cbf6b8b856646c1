#include "VendorSite.h"

namespace VendorSite {

QString WebSite()
{
    return QStringLiteral(ORVANTA_VENDOR_WEBSITE);
}

} // namespace VendorSite
