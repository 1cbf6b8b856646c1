#include "ShellWindows.h"

#include <QHash>

namespace ShellWindows {

namespace {
QHash<QString, Opener> &openers()
{
    static QHash<QString, Opener> map; // main thread only
    return map;
}
} // namespace

void Register(const QString &accessor, Opener opener)
{
    if (opener)
        openers().insert(accessor.toLower(), std::move(opener));
    else
        openers().remove(accessor.toLower());
}

bool Has(const QString &accessor)
{
    return openers().contains(accessor.toLower());
}

bool Open(const QString &accessor)
{
    const Opener opener = openers().value(accessor.toLower());
    if (!opener)
        return false;
    opener();
    return true;
}

void Clear()
{
    openers().clear();
}

} // namespace ShellWindows
