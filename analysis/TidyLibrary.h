// libtidy, loaded as private copies so that checks on several threads never meet.
//
// libtidy (5.6) keeps its tag table in static data and rewrites it per document: every parse resets
// it to HTML5, and a document with an older doctype switches it to HTML4. Two checks at once in one
// copy of the library see each other's table, and a page's diagnostics then depend on which page
// ran beside it. Each copy here is the library file loaded again from memory (its own inode, so the
// loader maps it anew with its own static data); no copy is ever in the process's global scope, so
// each binds its internal calls to itself. A thread leases a copy for one check.
#pragma once

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <memory>

namespace analysis {

// The entry points of one loaded copy (the few the advisor calls).
struct TidyFunctions
{
    TidyDoc (*create)() = nullptr;
    void (*release)(TidyDoc) = nullptr;
    void (*bufInit)(TidyBuffer *) = nullptr;
    void (*bufFree)(TidyBuffer *) = nullptr;
    Bool (*optSetValue)(TidyDoc, TidyOptionId, ctmbstr) = nullptr;
    int (*setErrorBuffer)(TidyDoc, TidyBuffer *) = nullptr;
    int (*setInCharEncoding)(TidyDoc, ctmbstr) = nullptr;
    int (*parseString)(TidyDoc, ctmbstr) = nullptr;
    int (*runDiagnostics)(TidyDoc) = nullptr;
    uint (*errorCount)(TidyDoc) = nullptr;
    uint (*warningCount)(TidyDoc) = nullptr;
};

class TidyLibraryPool;

// One copy held by one thread until the lease ends. Without any loadable copy, valid() is false.
class TidyLease final
{
public:
    TidyLease();
    ~TidyLease();
    TidyLease(const TidyLease &) = delete;
    TidyLease &operator=(const TidyLease &) = delete;

    bool valid() const { return m_functions != nullptr; }
    const TidyFunctions &functions() const { return *m_functions; }

private:
    int m_copy = -1;
    const TidyFunctions *m_functions = nullptr;
};

// How checks are isolated in this process: the number of private copies loaded so far, and
// whether checks must take turns on one copy (no copy could be loaded from memory, or libtidy is
// already in the global scope, where every copy would bind to it).
struct TidyLibraryState
{
    int copies = 0;
    bool oneAtATime = false;
};
TidyLibraryState tidyLibraryState();

} // namespace analysis
