#pragma once

#include <QString>

// The vendor's web addresses that messages quote. The site is the build setting ORVANTA_VENDOR_WEBSITE (a CMake
// cache entry; its default is the placeholder "https://www.orvanta.example"), an address without a trailing slash.
namespace VendorSite {

QString WebSite();
inline QString SupportPage() { return WebSite() + QStringLiteral("/support/"); }
inline QString ProductsPage() { return WebSite() + QStringLiteral("/products.php"); }

} // namespace VendorSite
