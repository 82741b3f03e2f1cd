#include "iOSTarnekSDK/TKSDKLib/HMHTTPClient.h"

#include <map>
#include <mutex>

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

void HMHTTPClient::getPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure)
{
    Enqueue("GET", path, parameters, std::move(success), std::move(failure));
}

void HMHTTPClient::postPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure)
{
    Enqueue(parameters ? "POST" : "GET", path, parameters, std::move(success), std::move(failure));
}

void HMHTTPClient::putPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure)
{
    Enqueue("PUT", path, parameters, std::move(success), std::move(failure));
}

void HMHTTPClient::deletePath(const std::string& path, const SdkParams* parameters, Success success, Failure failure)
{
    Enqueue("DELETE", path, parameters, std::move(success), std::move(failure));
}

void HMHTTPClient::Enqueue(const std::string& method, const std::string& path, const SdkParams* parameters,
                           Success success, Failure failure)
{
    std::string form = parameters ? HttpManager::FormEncode(*parameters) : std::string();
    std::string url = m_BaseUrl + path;
    bool inBody = method == "POST" || method == "PUT";
    if (!inBody && !form.empty())
        url += (url.find('?') == std::string::npos ? "?" : "&") + form;
    HMHTTPOperation operation{method, url, false};
    // The cache key: the request as it travels.
    std::string key = method + " " + url + (inBody ? "\n" + form : std::string());
    // Interface replies carry accounts and tokens: they are neither kept nor replayed.
    bool cacheable = !IsApiPath(path);
    std::vector<std::pair<std::string, std::string>> headers;
    if (inBody)
        headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    std::string hostName = m_HostName;
    // Every request goes to the network, the cache answering only offline: since the first answer
    // stays cached, answering from it first would freeze a GET at that answer and keep a PUT or
    // DELETE from ever reaching the server.
    DispatchNetwork([=]() mutable {
        SdkTransferResult result = SdkTransfer(method, url, inBody ? form : std::string(), headers, hostName);
        Security::ReleaseThreadCryptoState();
        DispatchMainAsync([=]() mutable {
            std::string body = result.body;
            if (result.transportOk)
            {
                if (cacheable)
                {
                    std::lock_guard<std::mutex> lock(g_CacheLock);
                    g_Cache.emplace(key, body);
                }
            }
            else
            {
                std::string cached;
                if (cacheable && NotConnected(result.curlCode))
                {
                    std::lock_guard<std::mutex> lock(g_CacheLock);
                    auto it = g_Cache.find(key);
                    if (it != g_Cache.end())
                        cached = it->second;
                }
                if (cached.empty())
                {
                    if (failure)
                        failure(operation, NotConnected(result.curlCode) ? kNotConnectedToInternet : result.curlCode,
                                result.message);
                    return;
                }
                body = cached;
                operation.fromCache = true;
            }
            Json response = Json::parse(body, nullptr, false);
            if (response.is_discarded())
                response = Json(body);
            if (success)
                success(operation, response);
        });
    });
}
} // namespace TKSDKLib
