#pragma once

#include <QString>

// The application's fixed identity. The application shell takes this over; the settings store
// names its file after the identifier.
namespace AppIdentity {

inline constexpr char kApplicationIdentifier[] = "com.tolvik.orvanta";
inline constexpr char kProductName[] = "Orvanta";

inline QString ApplicationIdentifier() { return QString::fromLatin1(kApplicationIdentifier); }

} // namespace AppIdentity
