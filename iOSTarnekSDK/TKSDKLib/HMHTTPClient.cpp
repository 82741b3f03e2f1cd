#include "iOSTarnekSDK/TKSDKLib/HMHTTPClient.h"

#include <map>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "platform/security/SealedBox.h"
#include "platform/uikit/RunLoop.h"

namespace TKSDKLib
{
namespace
{
std::mutex g_CacheLock;
std::map<std::string, std::string> g_Cache;

bool IsApiPath(const std::string& path)
{
    std::string trimmed;
    for (char c : path)
        if (c != ' ')
            trimmed += c;
    while (!trimmed.empty() && trimmed.front() == '/')
        trimmed.erase(0, 1);
    return trimmed.rfind("api/", 0) == 0;
}

bool NotConnected(int curlCode)
{
    return curlCode == CURLE_COULDNT_RESOLVE_HOST || curlCode == CURLE_COULDNT_CONNECT ||
           curlCode == CURLE_COULDNT_RESOLVE_PROXY;
}
} // namespace

HMHTTPClient::HMHTTPClient(std::string baseUrl, std::string hostName)
    : m_BaseUrl(std::move(baseUrl)), m_HostName(std::move(hostName))
{
}

void HMHTTPClient::ClearSharedCache()
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    g_Cache.clear();
}

size_t HMHTTPClient::SharedCacheCount()
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    return g_Cache.size();
}

std::string HMHTTPRequest::CacheKey() const
{
    return method + " " + url + (method == "POST" || method == "PUT" ? "\n" + body : std::string());
}

void HMHTTPClient::getPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure)
{
    Send("GET", HMHTTPCachePolicy::ReturnCacheDataElseLoad, path, parameters, std::move(success), std::move(failure));
}

void HMHTTPClient::postPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure)
{
    Send(parameters ? "POST" : "GET", HMHTTPCachePolicy::Raw7, path, parameters, std::move(success),
         std::move(failure));
}

void HMHTTPClient::putPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure)
{
    Send("PUT", HMHTTPCachePolicy::ReturnCacheDataElseLoad, path, parameters, std::move(success), std::move(failure));
}

void HMHTTPClient::deletePath(const std::string& path, const SdkParams* parameters, Success success, Failure failure)
{
    Send("DELETE", HMHTTPCachePolicy::ReturnCacheDataElseLoad, path, parameters, std::move(success),
         std::move(failure));
}

void HMHTTPClient::Send(const std::string& method, HMHTTPCachePolicy policy, const std::string& path,
                        const SdkParams* parameters, Success success, Failure failure)
{
    HMHTTPRequest request = requestWithMethod(method, path, parameters);
    request.cachePolicy = policy;
    enqueueHTTPRequestOperation(HTTPRequestOperationWithRequest(request, std::move(success), std::move(failure)));
}

HMHTTPRequest HMHTTPClient::requestWithMethod(const std::string& method, const std::string& path,
                                              const SdkParams* parameters) const
{
    HMHTTPRequest request;
    request.method = method;
    request.path = path;
    request.url = m_BaseUrl + path;
    std::string form = parameters ? HttpManager::FormEncode(*parameters) : std::string();
    if (method == "POST" || method == "PUT")
        request.body = form;
    else if (!form.empty())
        request.url += (request.url.find('?') == std::string::npos ? "?" : "&") + form;
    return request;
}

HMHTTPClient::RequestOperation HMHTTPClient::HTTPRequestOperationWithRequest(const HMHTTPRequest& request,
                                                                             Success success, Failure failure) const
{
    RequestOperation operation;
    operation.m_Request = request;
    operation.m_HostName = m_HostName;
    const std::string key = request.CacheKey();
    // Interface replies carry accounts and tokens: they are neither kept nor replayed.
    const bool cacheable = !IsApiPath(request.path);
    auto deliver = [success](const HMHTTPOperation& op, const std::string& body) {
        Json response = Json::parse(body, nullptr, false);
        if (response.is_discarded())
            response = Json(body);
        if (success)
            success(op, response);
    };
    // The first stored answer for a request stays; a later one only reaches the caller.
    operation.m_Arrived = [deliver, key, cacheable](const HMHTTPOperation& op, const std::string& body) {
        if (cacheable)
        {
            std::lock_guard<std::mutex> lock(g_CacheLock);
            g_Cache.emplace(key, body);
        }
        deliver(op, body);
    };
    operation.m_Failed = [deliver, failure, key, cacheable](const HMHTTPOperation& op, int code,
                                                           const std::string& error) {
        std::string cached;
        if (cacheable && code == kNotConnectedToInternet)
        {
            std::lock_guard<std::mutex> lock(g_CacheLock);
            auto it = g_Cache.find(key);
            if (it != g_Cache.end())
                cached = it->second;
        }
        if (cached.empty())
        {
            if (failure)
                failure(op, code, error);
            return;
        }
        HMHTTPOperation fromCache = op;
        fromCache.fromCache = true;
        deliver(fromCache, cached);
    };
    return operation;
}

void HMHTTPClient::enqueueHTTPRequestOperation(RequestOperation operation)
{
    operation.start();
}

void HMHTTPClient::RequestOperation::start()
{
    const HMHTTPRequest request = m_Request;
    const std::string key = request.CacheKey();
    HMHTTPOperation operation{request.method, request.url, false};
    // A PUT or DELETE answered from the cache would never reach the server: only a GET
    // returns cached data before it loads.
    if (request.cachePolicy == HMHTTPCachePolicy::ReturnCacheDataElseLoad && request.method == "GET" &&
        !IsApiPath(request.path))
    {
        std::optional<std::string> cached;
        {
            std::lock_guard<std::mutex> lock(g_CacheLock);
            auto it = g_Cache.find(key);
            if (it != g_Cache.end())
                cached = it->second;
        }
        if (cached)
        {
            operation.fromCache = true;
            DispatchMainAsync([arrived = m_Arrived, operation, body = *cached] { arrived(operation, body); });
            return;
        }
    }
    const bool inBody = request.method == "POST" || request.method == "PUT";
    std::vector<std::pair<std::string, std::string>> headers;
    if (inBody)
        headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    DispatchNetwork([request, headers, hostName = m_HostName, operation, arrived = m_Arrived, failed = m_Failed] {
        SdkTransferResult result = SdkTransfer(request.method, request.url, request.body, headers, hostName);
        Security::ReleaseThreadCryptoState();
        DispatchMainAsync([result, operation, arrived, failed] {
            if (result.transportOk)
                arrived(operation, result.body);
            else
                failed(operation, NotConnected(result.curlCode) ? kNotConnectedToInternet : result.curlCode,
                       result.message);
        });
    });
}
} // namespace TKSDKLib
