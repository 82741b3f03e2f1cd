/*
 * Runs a whole HTTP transfer on the calling thread with the shared cookie storage wrapped round
 * it: the host's cookies go out with the fetch, and the answer's Set-Cookie fields are kept once
 * it has succeeded. The asynchronous send is the same call made inside a block on a worker queue,
 * so both forms treat cookies and errors alike.
 */
#include "platform/uikit/URLConnection.h"

#include <cctype>
#include <utility>

#include "platform/http/HttpConnection.h"
#include "platform/http/HttpFetch.h"
#include "platform/uikit/DispatchQueue.h"
#include "platform/uikit/URLStorage.h"

namespace
{
// Cookies are kept by lower-case host, as the web views keep them.
std::string CookieHost(const std::string& url)
{
    HttpUrl parsed;
    // An URL that does not parse gives "", which the send takes as "no cookies, in or out"; the
    // fetch is still tried.
    if (!ParseHttpUrl(url, parsed))
        return "";
    std::string host = parsed.host;
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}
} // namespace

bool SendSynchronousRequest(const URLRequest& request, URLResponse& response, std::vector<uint8_t>& data,
                            std::string& error)
{
    data.clear();
    HttpFetchOptions options;
    options.timeoutMs = request.timeoutMs;
    // The application's shared storage, so clearing it clears the requests' cookies too.
    HTTPCookieStorage& cookies = HTTPCookieStorage::sharedStorage();
    const std::string host = CookieHost(request.url);
    if (const std::string sent = host.empty() ? "" : cookies.cookieHeader(host); !sent.empty())
        options.headers.emplace_back("Cookie", sent);
    options.onData = [&data](const uint8_t* bytes, size_t length) {
        data.insert(data.end(), bytes, bytes + length);
        return true;
    };
    const HttpFetchResult result = HttpFetch(request.url, options);
    if (result.kind != HttpFetchResult::kDone)
    {
        // A transfer that broke off may already have delivered bytes, so they are dropped and a
        // failure never hands back half a body.
        data.clear();
        error = result.error.empty() ? "the request failed" : result.error;
        return false;
    }
    if (!host.empty())
        for (const std::string& field : result.response.setCookies)
            cookies.setCookieFromHeader(host, field);
    response.status = result.response.status;
    response.expectedLength = result.response.contentLength;
    return true;
}

void CustomSendAsynchronousRequest(const URLRequest& request, WorkerPool& queue, URLCompletionHandler completion)
{
    // The block owns its copies of the request and the handler, because the caller may have
    // returned before it runs. The response, body and error are locals of the block: a handler
    // that needs them later must copy them.
    queue.Dispatch([request, completion = std::move(completion)] {
        URLResponse response;
        std::vector<uint8_t> data;
        std::string error;
        const bool sent = SendSynchronousRequest(request, response, data, error);
        if (completion)
            completion(sent ? &response : nullptr, data, error);
    });
}
