#include "CurlLibrary.h"

#include <dlfcn.h>

#ifndef ORVANTA_CURL_SONAME
#error "ORVANTA_CURL_SONAME names the libcurl to open"
#endif

namespace platform::curl {

namespace {

template<typename T> bool resolve(void *handle, const char *name, T &into)
{
    into = reinterpret_cast<T>(dlsym(handle, name));
    return into != nullptr;
}

struct Library
{
    Functions functions{};
    bool ok = false;
    QString error;

    Library()
    {
        // Never closed: libcurl keeps threads (name resolution) and global state while the process lives.
        void *handle = dlopen(ORVANTA_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = dlerror();
            error = QStringLiteral("%1 could not be loaded: %2")
                        .arg(QStringLiteral(ORVANTA_CURL_SONAME), QString::fromLocal8Bit(why ? why : ""));
            return;
        }
        Functions &f = functions;
        ok = resolve(handle, "curl_global_init", f.global_init) && resolve(handle, "curl_easy_init", f.easy_init)
            && resolve(handle, "curl_easy_cleanup", f.easy_cleanup) && resolve(handle, "curl_easy_setopt", f.easy_setopt)
            && resolve(handle, "curl_easy_getinfo", f.easy_getinfo)
            && resolve(handle, "curl_easy_strerror", f.easy_strerror) && resolve(handle, "curl_free", f.free)
            && resolve(handle, "curl_slist_append", f.slist_append)
            && resolve(handle, "curl_slist_free_all", f.slist_free_all) && resolve(handle, "curl_url", f.url)
            && resolve(handle, "curl_url_cleanup", f.url_cleanup) && resolve(handle, "curl_url_get", f.url_get)
            && resolve(handle, "curl_url_set", f.url_set) && resolve(handle, "curl_multi_init", f.multi_init)
            && resolve(handle, "curl_multi_cleanup", f.multi_cleanup)
            && resolve(handle, "curl_multi_setopt", f.multi_setopt)
            && resolve(handle, "curl_multi_add_handle", f.multi_add_handle)
            && resolve(handle, "curl_multi_remove_handle", f.multi_remove_handle)
            && resolve(handle, "curl_multi_socket_action", f.multi_socket_action)
            && resolve(handle, "curl_multi_info_read", f.multi_info_read)
            && resolve(handle, "curl_multi_perform", f.multi_perform) && resolve(handle, "curl_multi_poll", f.multi_poll)
            && resolve(handle, "curl_multi_wakeup", f.multi_wakeup);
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
    return library().error;
}

const Functions &loaded()
{
    return library().functions;
}

} // namespace platform::curl
