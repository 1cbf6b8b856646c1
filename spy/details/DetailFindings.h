#pragma once

#include <platform/Date.h>
#include <platform/Dictionary.h>

#include <QString>

#include <optional>
#include <vector>

// What a service answer told, in the order the details socket raises it as events. The parsers are
// free functions that return these, so they are tested on answer texts alone.
struct DetailFinding
{
    enum class Kind {
        Status,           // text
        AlexaRank,        // domain, number
        DomainCreation,   // domain, date (none: no date)
        GoogleBacklinks,  // domain, number
        EmailAddress,     // domain, text
        PageRankURL,      // number
        PageRankDomain,   // domain, number
        DeliciousTags,    // number
        DMOZListing,      // domain, flag
        FacebookInfo,     // domain, number (likes), second (shares)
        GooglePlus1,      // number
    };
    Kind kind = Kind::Status;
    QString domain;
    QString text;
    qint64 number = 0;
    qint64 second = 0;
    bool flag = false;
    std::optional<platform::Date> date;

    bool operator==(const DetailFinding &) const = default;
};
using DetailFindings = std::vector<DetailFinding>;
