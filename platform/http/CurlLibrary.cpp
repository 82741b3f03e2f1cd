#include "platform/http/CurlLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "base/Logging.h"

namespace
{
const char* const kCurlLibraryName = "libcurl.so.4";

std::mutex g_CurlLoadLock;
// Published once filled; the table itself never changes after a successful load (a load of
// the same library again resolves the same addresses).
std::atomic<const CurlApi*> g_CurlApi{nullptr};
CurlApi g_CurlTable;
bool g_CurlTableFilled = false;
bool g_CurlTried = false;
std::string g_CurlError;
std::string g_CurlName = kCurlLibraryName;

template <typename Function>
bool Resolve(void* library, const char* symbol, Function& out, std::string& error)
{
    dlerror();
    void* address = dlsym(library, symbol);
    if (address == nullptr)
    {
        const char* text = dlerror();
        error = text != nullptr ? text : std::string(symbol) + " is null";
        return false;
    }
    out = reinterpret_cast<Function>(address);
    return true;
}

// Under g_CurlLoadLock. Publishes the table, or sets g_CurlError and answers it.
std::string LoadCurl()
{
    const std::string name = g_CurlName;
    // Kept open for the process: transfers and libcurl's own threads may outlive any user.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::string error;
    CurlApi api{};
    CURLcode (*globalInit)(long) = nullptr;
    bool resolved = library != nullptr;
    if (!resolved)
    {
        const char* text = dlerror();
        error = text != nullptr ? text : "unknown error";
    }
    resolved = resolved && Resolve(library, "curl_global_init", globalInit, error) &&
               Resolve(library, "curl_easy_init", api.easy_init, error) &&
               Resolve(library, "curl_easy_cleanup", api.easy_cleanup, error) &&
               Resolve(library, "curl_easy_perform", api.easy_perform, error) &&
               Resolve(library, "curl_easy_setopt", api.easy_setopt, error) &&
               Resolve(library, "curl_easy_getinfo", api.easy_getinfo, error) &&
               Resolve(library, "curl_easy_strerror", api.easy_strerror, error) &&
               Resolve(library, "curl_slist_append", api.slist_append, error) &&
               Resolve(library, "curl_slist_free_all", api.slist_free_all, error) &&
               Resolve(library, "curl_multi_init", api.multi_init, error) &&
               Resolve(library, "curl_multi_add_handle", api.multi_add_handle, error) &&
               Resolve(library, "curl_multi_remove_handle", api.multi_remove_handle, error) &&
               Resolve(library, "curl_multi_perform", api.multi_perform, error) &&
               Resolve(library, "curl_multi_poll", api.multi_poll, error) &&
               Resolve(library, "curl_multi_info_read", api.multi_info_read, error);
    if (resolved)
    {
        const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK)
        {
            resolved = false;
            error = std::string("curl_global_init: ") + api.easy_strerror(code);
        }
    }
    if (!resolved)
    {
        g_CurlError = "cannot load " + name + ": " + error;
        return g_CurlError;
    }
    // Readers of an earlier load may still hold the table: it is written once.
    if (!g_CurlTableFilled)
    {
        g_CurlTable = api;
        g_CurlTableFilled = true;
    }
    g_CurlError.clear();
    g_CurlApi.store(&g_CurlTable, std::memory_order_release);
    return std::string();
}
} // namespace

const CurlApi* Curl()
{
    if (const CurlApi* api = g_CurlApi.load(std::memory_order_acquire))
        return api;
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(g_CurlLoadLock);
        if (!g_CurlTried)
        {
            g_CurlTried = true;
            failure = LoadCurl();
        }
    }
    // Reported once, by the call that tried, outside the lock (a log handler may do anything).
    if (!failure.empty())
        ErrorString("web: " + failure);
    return g_CurlApi.load(std::memory_order_acquire);
}

std::string CurlLoadError()
{
    std::lock_guard<std::mutex> lock(g_CurlLoadLock);
    return g_CurlError;
}

void CurlLibraryNameForTesting(const char* name)
{
    std::lock_guard<std::mutex> lock(g_CurlLoadLock);
    g_CurlName = name != nullptr ? name : kCurlLibraryName;
    g_CurlTried = false;
    g_CurlError.clear();
    g_CurlApi.store(nullptr, std::memory_order_release);
}
