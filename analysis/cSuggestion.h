#pragma once

#include <QString>

#include <vector>

// One finding of the advisor: a type (a SiteSuggestion code; 0 in a wrapper that only carries a
// detail row) and a message, with detail rows one level below it. The message is plain text, page
// content included as it stands: whoever shows it as HTML escapes it.
class cSuggestion final
{
public:
    cSuggestion() = default;
    cSuggestion(int type, const QString &message) : Type(type), Message(message) {}

    bool HasChildren() const { return !Items.empty(); }
    // Appends a new child; this suggestion's own type and message stay. The topic is not kept.
    void AddSuggestion(int type, const QString &topic, const QString &message);

    int Type = 0;
    QString Message;
    std::vector<cSuggestion> Items; // children, in the order they were added
};
