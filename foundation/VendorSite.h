#pragma once

#include <QString>

// The vendor's web addresses that messages quote. A build setting: pass
// -DORVANTA_VENDOR_WEBSITE='"https://..."' (no trailing slash) to replace the placeholder.
namespace VendorSite {

#ifdef ORVANTA_VENDOR_WEBSITE
inline constexpr char kWebSite[] = ORVANTA_VENDOR_WEBSITE;
#else
inline constexpr char kWebSite[] = "https://www.orvanta.example";
#endif

inline QString WebSite() { return QString::fromUtf8(kWebSite); }
inline QString SupportPage() { return WebSite() + QStringLiteral("/support/"); }
inline QString ProductsPage() { return WebSite() + QStringLiteral("/products.php"); }

} // namespace VendorSite
