#pragma once

#include <QString>
#include <QVariantList>

// One statement with its values, which are always bound.
struct SEStatement
{
    QString sql;
    QVariantList binds;
};

// One search-engine script as read from a script document: the row it becomes in "searchengines".
class SEItem
{
public:
    QString Name;
    QString URL;       // Base64-decoded template
    QString ParseCode; // Base64-decoded pattern
    QString Country;
    QString Type;      // "keyword" or "backlink"

    SEStatement GetInsertSQL() const;
    // The row of the same name and type gets the item's values.
    SEStatement GetUpdateSQL() const;

    // Limits of a downloaded script.
    static constexpr int kMaxNameLength = 200;      // characters
    static constexpr int kMaxCountryLength = 200;   // characters
    static constexpr int kMaxURLBytes = 8 * 1024;   // of the decoded template
    static constexpr int kMaxParseCodeBytes = 64 * 1024;
    static constexpr int kMinKeywordGroups = 2;     // URL and title

    // Why the item may not be installed, "" when it may. Compiles the parse code with the options the
    // result parsers use (ParseCodeOptions).
    QString Refusal() const;
};
