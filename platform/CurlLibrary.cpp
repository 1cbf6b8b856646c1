/*
 * Fills one process-wide table of libcurl function pointers at run time. Whichever of load,
 * loadError or loaded is called first builds the static Library, which opens the shared library,
 * looks up the symbols and runs the global initialisation. Later calls see that same outcome, so a
 * failure is not retried.
 */
#include "CurlLibrary.h"

#include "RunTimeLibrary.h"

#ifndef ORVANTA_CURL_SONAME
#error "ORVANTA_CURL_SONAME names the libcurl to open"
#endif

namespace platform::curl {

namespace {

struct Library
{
    // Value-initialised, so a pointer that was not looked up is null rather than garbage.
    Functions functions{};
    bool ok = false;
    QString error;

    Library()
    {
        // libcurl keeps threads (name resolution) and global state while the process lives.
        RunTimeLibrary library(ORVANTA_CURL_SONAME);
        if (!library.isOpen()) {
            error = library.error();
            return;
        }
        Functions &f = functions;
        // The chain stops at the first missing symbol and leaves the later pointers null. A member
        // added to Functions needs its own lookup here, or it stays null while ok is true.
        ok = library.resolve("curl_global_init", f.global_init) && library.resolve("curl_easy_init", f.easy_init)
            && library.resolve("curl_easy_cleanup", f.easy_cleanup) && library.resolve("curl_easy_setopt", f.easy_setopt)
            && library.resolve("curl_easy_getinfo", f.easy_getinfo)
            && library.resolve("curl_easy_strerror", f.easy_strerror) && library.resolve("curl_free", f.free)
            && library.resolve("curl_slist_append", f.slist_append)
            && library.resolve("curl_slist_free_all", f.slist_free_all) && library.resolve("curl_url", f.url)
            && library.resolve("curl_url_cleanup", f.url_cleanup) && library.resolve("curl_url_get", f.url_get)
            && library.resolve("curl_url_set", f.url_set) && library.resolve("curl_multi_init", f.multi_init)
            && library.resolve("curl_multi_cleanup", f.multi_cleanup)
            && library.resolve("curl_multi_setopt", f.multi_setopt)
            && library.resolve("curl_multi_add_handle", f.multi_add_handle)
            && library.resolve("curl_multi_remove_handle", f.multi_remove_handle)
            && library.resolve("curl_multi_socket_action", f.multi_socket_action)
            && library.resolve("curl_multi_info_read", f.multi_info_read)
            && library.resolve("curl_multi_perform", f.multi_perform) && library.resolve("curl_multi_poll", f.multi_poll)
            && library.resolve("curl_multi_wakeup", f.multi_wakeup);
        if (!ok) {
            error = QStringLiteral("%1 lacks a function the sockets need").arg(QStringLiteral(ORVANTA_CURL_SONAME));
            return;
        }
        // Before any other call, once per process (not thread-safe itself, hence here, under the static's guard).
        f.global_init(CURL_GLOBAL_DEFAULT);
    }
};

const Library &library()
{
    // The language runs this initialisation once; threads arriving meanwhile wait until the
    // constructor has finished.
    static const Library opened;
    return opened;
}

} // namespace

const Functions *load()
{
    return library().ok ? &library().functions : nullptr;
}

QString loadError()
{
    // Empty after a successful load.
    return library().error;
}

const Functions &loaded()
{
    // Does not check ok: after a failed load the table holds null pointers, and calling through
    // one is undefined.
    return library().functions;
}

} // namespace platform::curl
