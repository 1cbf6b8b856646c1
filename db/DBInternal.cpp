#include "DBInternal.h"

#include <platform/RecordSet.h>

DBInternal::DBInternal() = default;

DBInternal::~DBInternal()
{
    // Here, not in the base destructor, so that the options are written while this class still exists.
    endOfLife();
}

QString DBInternal::GetSENameForId(qint64 id)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT name FROM searchengines WHERE id=? LIMIT 1"), {id});
    if (!rs || rs->Eof())
        return {};
    return rs->IdxField(1).StringValue();
}
