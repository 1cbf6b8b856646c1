#pragma once

#include <platform/FolderItem.h>

#include <QString>

// One address of a crawl and what became of it.
struct CrawlRow
{
    enum State : int { Waiting = 0, Fetching = 1, Done = 2, Failed = 3 };

    // Failure codes besides HTTP statuses and the socket's error codes.
    static constexpr int kTimedOut = -1;
    static constexpr int kTooLarge = -2;
    static constexpr int kExcludedByRobots = -3;
    static constexpr int kOffSite = -4;
    static constexpr int kNotSaved = -5; // the download could not be put in place
    static constexpr int kTooManyRedirects = -6;
    static constexpr int kRobotsUnreachable = -7; // robots.txt gave a server error or no answer
    // Redirects followed from one listed address, at most: an endless chain costs this many requests.
    static constexpr int kMaxRedirects = 10;

    QString url;               // as listed (profile variables not stripped): the row's key
    QString referrer;          // the page (or its base) that linked here; the address itself otherwise
    platform::FolderItem file; // where the page is saved
    int state = Waiting;
    int code = 0;              // Failed only
    qint64 received = 0;       // bytes, while Fetching
    qint64 total = 0;          // announced length; 0 when unknown
    int redirects = 0;         // redirects that led here from an address listed otherwise
    bool saved = false;        // the answer was written to file (a Done row may be a redirect or another row's file)

    // The status column's text: "Downloading...", "received/total" (a tenth shown when no length came),
    // or the failure's words (a socket error's short ones; failureText has them whole).
    QString statusText() const;
    static QString failureText(int code);
};
