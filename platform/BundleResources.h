#pragma once

#include <QString>

namespace platform {

// The bundle's resource folder, found in order: the environment variable ORVANTA_RESOURCES,
// then "resources", "../resources" and "../share/orvanta/resources" from the executable's folder.
// Returns the absolute path of the first that is an existing folder, or the empty text when none is.
QString bundleResourceFolder();

} // namespace platform
