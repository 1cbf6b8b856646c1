/*
 * Grows a suggestion by one child, built in place at the end of Items.
 */
#include "cSuggestion.h"

void cSuggestion::AddSuggestion(int type, const QString & /*topic*/, const QString &message)
{
    Items.emplace_back(type, message);
}
