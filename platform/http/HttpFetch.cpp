/*
 * Runs one libcurl transfer to its end on the calling thread and streams the body to the caller's
 * callbacks. HttpFetch keeps a FetchContext on its stack and gives its address to both libcurl
 * callbacks: FetchHeader collects header values, and the first FetchWrite passes the response to
 * onResponse before a block reaches onData. A callback that answers false makes FetchWrite return
 * 0, which ends the transfer, and the stopped flag lets HttpFetch tell this from a network
 * failure.
 */
#include "platform/http/HttpFetch.h"

#include <cinttypes>
#include <cstdio>
#include <strings.h>

#include "platform/http/CurlLibrary.h"

namespace
{
// The pending values belong to the header set now arriving and are dropped when another one
// starts; they enter response only on delivery or failure.
struct FetchContext
{
    const CurlApi* api;
    CURL* curl;
    const HttpFetchOptions* options;
    HttpFetchResponse response;
    std::string pendingLastModified;
    std::vector<std::string> pendingSetCookies;
    bool responseDelivered = false;
    bool stopped = false;
};

// libcurl's header lines keep their line ending and have no terminating zero, so both ends are
// passed in. A value of blanks alone gives an empty string; blanks inside a value stay.
std::string TrimHeaderValue(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n' || end[-1] == ' ' || end[-1] == '\t'))
        --end;
    return std::string(begin, end);
}

// Fills the response from the transfer once; false when the caller stops there.
bool DeliverFetchResponse(FetchContext& c)
{
    if (c.responseDelivered)
        return true;
    // Set before the callback runs, so that onResponse is called at most once even when it
    // refuses.
    c.responseDelivered = true;
    long status = 0;
    c.api->easy_getinfo(c.curl, CURLINFO_RESPONSE_CODE, &status);
    // libcurl answers -1 for an unknown length, and the preset -1 covers a failed query.
    curl_off_t length = -1;
    c.api->easy_getinfo(c.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    c.response.status = static_cast<int>(status);
    c.response.contentLength = length >= 0 ? static_cast<int64_t>(length) : -1;
    c.response.lastModified = c.pendingLastModified;
    c.response.setCookies = c.pendingSetCookies;
    if (c.options->onResponse && !c.options->onResponse(c.response))
    {
        c.stopped = true;
        return false;
    }
    return true;
}

size_t FetchHeader(char* data, size_t size, size_t n, void* user)
{
    FetchContext& c = *static_cast<FetchContext*>(user);
    const size_t bytes = size * n;
    const char* end = data + bytes;
    // A new status line (a redirect or an interim response) starts a new header set.
    if (bytes >= 5 && strncasecmp(data, "HTTP/", 5) == 0)
    {
        c.pendingLastModified.clear();
        c.pendingSetCookies.clear();
    }
    static const char kName[] = "last-modified:";
    const size_t nameLength = sizeof(kName) - 1;
    // The length is compared first because the line may be shorter than the name. A repeated
    // Last-Modified replaces the earlier value, while each Set-Cookie is kept.
    if (bytes > nameLength && strncasecmp(data, kName, nameLength) == 0)
        c.pendingLastModified = TrimHeaderValue(data + nameLength, end);
    static const char kCookie[] = "set-cookie:";
    const size_t cookieLength = sizeof(kCookie) - 1;
    if (bytes > cookieLength && strncasecmp(data, kCookie, cookieLength) == 0)
        c.pendingSetCookies.push_back(TrimHeaderValue(data + cookieLength, end));
    // Any other count than the one received would make libcurl abort the transfer.
    return bytes;
}

size_t FetchWrite(char* data, size_t size, size_t n, void* user)
{
    FetchContext& c = *static_cast<FetchContext*>(user);
    const size_t bytes = size * n;
    if (!DeliverFetchResponse(c))
        return 0;
    if (c.options->onData && !c.options->onData(reinterpret_cast<const uint8_t*>(data), bytes))
    {
        c.stopped = true;
        return 0;
    }
    return bytes;
}
} // namespace

HttpFetchResult HttpFetch(const std::string& url, const HttpFetchOptions& options)
{
    HttpFetchResult result;
    const CurlApi* api = Curl();
    CURL* curl = api != nullptr ? api->easy_init() : nullptr;
    if (curl == nullptr)
    {
        result.curlCode = static_cast<int>(CURLE_FAILED_INIT);
        result.error = api == nullptr ? CurlLoadError() : "the transfer could not be created";
        return result;
    }
    FetchContext c{api, curl, &options, {}, {}, {}, false, false};
    api->easy_setopt(curl, CURLOPT_URL, url.c_str());
    api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Downloads carry no credentials from the machine's own files.
    api->easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kHttpFetchBlockSize));
    if (options.timeoutMs > 0)
    {
        api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.timeoutMs));
        api->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl measures a stall in whole seconds, so the limit is rounded up: 1500 ms gives 2,
        // and 1 ms gives 1 instead of 0, which would switch the check off.
        api->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((options.timeoutMs + 999) / 1000));
    }
    char range[32];
    if (options.rangeStart >= 0)
    {
        std::snprintf(range, sizeof range, "%" PRId64 "-", options.rangeStart);
        api->easy_setopt(curl, CURLOPT_RANGE, range);
    }
    // libcurl keeps only the pointer to this list, so it must stay allocated through easy_perform;
    // it is freed after easy_cleanup.
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : options.headers)
    {
        // A line break in a field would start a header of the caller's choosing.
        if ((name + value).find_first_of("\r\n") != std::string::npos)
            continue;
        headers = api->slist_append(headers, (name + ": " + value).c_str());
    }
    if (headers != nullptr)
        api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    api->easy_setopt(curl, CURLOPT_HEADERDATA, &c);
    api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, &FetchHeader);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &c);
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FetchWrite);
    const CURLcode code = api->easy_perform(curl);
    // With an empty body no block has delivered the response yet. The answer can be ignored here
    // because a refusal is recorded in stopped.
    if (code == CURLE_OK)
        DeliverFetchResponse(c);
    else if (!c.responseDelivered)
    {
        // The response seen so far, for a caller that reports it.
        long status = 0;
        api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        c.response.status = static_cast<int>(status);
        c.response.lastModified = c.pendingLastModified;
        c.response.setCookies = c.pendingSetCookies;
    }
    result.response = c.response;
    result.curlCode = static_cast<int>(code);
    // Tested before the code, since a refused block also comes back as a libcurl write error.
    if (c.stopped)
        result.kind = HttpFetchResult::kStopped;
    else if (code == CURLE_OK)
        result.kind = result.response.status >= 0 ? HttpFetchResult::kDone : HttpFetchResult::kFailed;
    else
    {
        result.kind = HttpFetchResult::kFailed;
        result.error = api->easy_strerror(code);
    }
    api->easy_cleanup(curl);
    if (headers != nullptr)
        api->slist_free_all(headers);
    return result;
}
