/*
 * Each call overwrites all three fields, so an object holds one suggestion.
 */
#include "SiteSuggestion.h"

void SiteSuggestion::AddSuggestion(int type, const QString &topic, const QString &message)
{
    Type = type;
    Topic = topic;
    Warning = message;
}
