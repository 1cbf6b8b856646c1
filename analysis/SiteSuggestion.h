#pragma once

#include <QString>
#include <QStringList>

// The flat form of one suggestion, and the four type codes that every producer and consumer of
// suggestions compares with. The codes are fixed: renderers pick icons and styles by them.
class SiteSuggestion
{
public:
    static constexpr int SuggestionTypeError = 1;
    static constexpr int SuggestionTypeWarning = 2;
    static constexpr int SuggestionTypeTip = 3;
    static constexpr int SuggestionTypeOK = 4;

    void AddSuggestion(int type, const QString &topic, const QString &message);
    // Kept for the callers of the flat form; the tree (cSuggestionCollection) carries the result.
    QStringList GetSuggestionsAsArray() const { return {}; }

    int Type = 0;
    QString Warning; // the message text, whatever the type; plain text
    QString Topic;   // the section it belongs to

protected:
    QString DEP_AsHTML() const { return {}; }
};
