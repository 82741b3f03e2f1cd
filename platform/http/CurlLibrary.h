#pragma once
// libcurl, opened on first use rather than linked: the program starts without it and the
// libraries it pulls in (TLS, Kerberos, LDAP, SSH, IDN...), and a run that makes no web
// request never loads them. curl's headers give the types and constants; every call goes
// through the table. The web layer, the patcher's downloads and the telemetry uploader
// share this one loader.
#include <curl/curl.h>

#include <string>

struct CurlApi
{
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_perform)(CURL*);
    // Variadic in libcurl: called with the same argument types as the library's own.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
};

// The table, from any thread. The first call opens the library, resolves every function
// and runs curl_global_init once. Null when that failed: the first call reports why in one
// error line ("web: cannot load libcurl.so.4: ..."), later calls answer null at once.
const CurlApi* Curl();
// Why the library is unavailable ("cannot load libcurl.so.4: ..."); empty when loaded or
// not tried yet. Requests that cannot run fail with this text.
std::string CurlLoadError();

// Tests only: forgets the outcome of the last load so that the next use opens `name`
// instead (null: libcurl.so.4 again). A library opened before stays open.
void CurlLibraryNameForTesting(const char* name);
