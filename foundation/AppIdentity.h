#pragma once

#include <QString>

// The application's fixed identity. The application shell takes this over; the settings store
// names its file after the identifier.
namespace AppIdentity {

inline constexpr char kApplicationIdentifier[] = "com.tolvik.orvanta";
inline constexpr char kProductName[] = "Orvanta";

inline QString ApplicationIdentifier() { return QString::fromLatin1(kApplicationIdentifier); }

// The long version text the application reports about itself. Databases keep it in their option
// "version" and bring their schema up to date when it differs, so change it with every release.
inline constexpr char kLongVersion[] = "0.1.0"; // the About window reads "Version 0.1.0"
inline QString LongVersion() { return QString::fromLatin1(kLongVersion); }

} // namespace AppIdentity
