#pragma once

#include "DetailFindings.h"

#include <QString>

// The readers of the page-detail services' answers (all already text). Each returns its findings in
// event order; an answer that holds nothing usable gives the documented zero values. A pattern that
// fails inside the regular-expression engine (its match or depth limit) is logged, and the reader
// returns what it had found up to then.
namespace ServiceParsers {

// Traffic data XML: rank, creation date, in-link count, contact address; rank 0 last when none.
DetailFindings ParseAlexaPage(const QString &content, const QString &domain);
// Toolbar text: the number after the first ":1:" (every digit of it), else 0.
DetailFindings ParsePageRank(const QString &content, bool isDomain, const QString &domain);
// Bookmark JSON: the sum of every "total_posts" value.
DetailFindings ParseDeliciousTags(const QString &content);
// Directory search page: listed when it holds the "Open Directory Sites" heading.
DetailFindings ParseDMOZListing(const QString &content, const QString &domain);
// Graph JSON: the "likes" and "shares" counts, 0 for a missing one.
DetailFindings ParseFacebook(const QString &content, const QString &domain);
// +1 button page: the whole part of the count in its script; nothing when absent.
DetailFindings ParseGooglePlusOnes(const QString &content);

// The leading decimal number of a text, leading blanks skipped; 0 when it does not begin with one.
// Clamped to the range of qint64.
qint64 LeadingNumber(const QString &text);

} // namespace ServiceParsers
