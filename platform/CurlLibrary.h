#pragma once

#include <QString>

#include <curl/curl.h>

// libcurl, opened with the first socket rather than linked: the start window makes no request, and
// libcurl's tree of libraries (TLS, SSH, LDAP, Kerberos, IDN, ...) cost a fifth of a start to map and
// relocate. The sockets call it through these wrappers, named after the C functions without "curl_".
namespace platform::curl {

struct Functions
{
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_free) free;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_setopt) multi_setopt;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_socket_action) multi_socket_action;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
};

// Opens libcurl on the first call, from any thread, and runs its global initialisation once. Nil when
// it cannot be opened or lacks a function; loadError() then says why.
const Functions *load();
QString loadError();

// The loaded library; only after load() has answered non-nil.
const Functions &loaded();

inline CURL *easy_init() { return loaded().easy_init(); }
inline void easy_cleanup(CURL *easy) { loaded().easy_cleanup(easy); }
template<typename T> CURLcode easy_setopt(CURL *easy, CURLoption option, T value) { return loaded().easy_setopt(easy, option, value); }
template<typename T> CURLcode easy_getinfo(CURL *easy, CURLINFO info, T *into) { return loaded().easy_getinfo(easy, info, into); }
inline const char *easy_strerror(CURLcode code) { return loaded().easy_strerror(code); }
inline void free(void *p) { loaded().free(p); }
inline curl_slist *slist_append(curl_slist *list, const char *line) { return loaded().slist_append(list, line); }
inline void slist_free_all(curl_slist *list) { loaded().slist_free_all(list); }
inline CURLU *url() { return loaded().url(); }
inline void url_cleanup(CURLU *url) { loaded().url_cleanup(url); }
inline CURLUcode url_get(CURLU *url, CURLUPart part, char **into, unsigned int flags) { return loaded().url_get(url, part, into, flags); }
inline CURLUcode url_set(CURLU *url, CURLUPart part, const char *text, unsigned int flags) { return loaded().url_set(url, part, text, flags); }
inline CURLM *multi_init() { return loaded().multi_init(); }
inline CURLMcode multi_cleanup(CURLM *multi) { return loaded().multi_cleanup(multi); }
template<typename T> CURLMcode multi_setopt(CURLM *multi, CURLMoption option, T value) { return loaded().multi_setopt(multi, option, value); }
inline CURLMcode multi_add_handle(CURLM *multi, CURL *easy) { return loaded().multi_add_handle(multi, easy); }
inline CURLMcode multi_remove_handle(CURLM *multi, CURL *easy) { return loaded().multi_remove_handle(multi, easy); }
inline CURLMcode multi_socket_action(CURLM *multi, curl_socket_t socket, int mask, int *running)
{
    return loaded().multi_socket_action(multi, socket, mask, running);
}
inline CURLMsg *multi_info_read(CURLM *multi, int *left) { return loaded().multi_info_read(multi, left); }
inline CURLMcode multi_perform(CURLM *multi, int *running) { return loaded().multi_perform(multi, running); }
inline CURLMcode multi_poll(CURLM *multi, curl_waitfd fds[], unsigned int count, int timeoutMs, int *numfds)
{
    return loaded().multi_poll(multi, fds, count, timeoutMs, numfds);
}
inline CURLMcode multi_wakeup(CURLM *multi) { return loaded().multi_wakeup(multi); }

} // namespace platform::curl
