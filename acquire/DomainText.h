#pragma once

#include <QString>

// The wizard's domain field: what it keeps of a typed address when the field loses the focus.
namespace DomainText {

// Everything after the first "://", then without a leading "www." (any case); a path, a port or a
// trailing "/" stays. Each step runs once.
QString Normalize(const QString &text);

} // namespace DomainText
