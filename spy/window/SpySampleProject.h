#pragma once

#include <QDateTime>
#include <QStringList>

class DBAnalyze;

// A generated spy project, as a finished scan leaves one: every catalogue column filled, previous
// values beside the history columns (so change arrows show), dates around `now`, and six groups
// (three plain, three smart). The same seed gives the same project. For the screenshot mode and the
// benchmark; `countries` are the country names to draw from (weighted towards the first ones).
namespace SpySampleProject {

void fill(DBAnalyze &db, int urls, quint32 seed, const QDateTime &now, const QStringList &countries);

// The country names of iso-codes' ISO 3166-1 list (its JSON file); empty when it cannot be read.
QStringList isoCountries();

} // namespace SpySampleProject
