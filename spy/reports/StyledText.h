#pragma once

#include <QString>

#include <memory>

// A report template's header or footer. On the Mac these are styled texts; here nothing edits or shows
// them, so the text is kept as its RTF, opaque, and written back exactly as it was read.
struct StyledText
{
    QString RTF;
};

using StyledTextPtr = std::shared_ptr<StyledText>;
