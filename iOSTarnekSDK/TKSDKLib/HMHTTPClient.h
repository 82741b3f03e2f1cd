#pragma once
// HMHTTPClient: an HTTP client of a base URL that answers from a shared in-memory cache when
// the device is offline. The first answer to a request stays cached; a later fresh answer
// reaches the caller and leaves the cache as it is, and a GET whose answer is cached is
// answered from the cache without loading. Requests to the SDK's "api/" interface are
// never cached and never answered from the cache (their replies carry accounts and tokens).
#include <functional>
#include <string>

#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"

namespace TKSDKLib
{
// What an operation knows of its request.
struct HMHTTPOperation
{
    std::string method, url;
    bool fromCache = false;
};

// The platform's cache policies a request can carry.
enum class HMHTTPCachePolicy : int
{
    ReturnCacheDataElseLoad = 2,
    // The raw value the client's POST requests carry: always loaded.
    Raw7 = 7,
};

// A built request: method, address, form body and cache policy.
struct HMHTTPRequest
{
    std::string method, path, url, body;
    HMHTTPCachePolicy cachePolicy = HMHTTPCachePolicy::Raw7;
    // The cache key: the request as it travels.
    std::string CacheKey() const;
};

class HMHTTPClient
{
public:
    using Success = std::function<void(const HMHTTPOperation& operation, const Json& response)>;
    using Failure = std::function<void(const HMHTTPOperation& operation, int errorCode, const std::string& error)>;

    // An operation made for a request; start() sends it once and delivers on the main queue.
    class RequestOperation
    {
    public:
        const HMHTTPRequest& request() const { return m_Request; }
        void start();

    private:
        friend class HMHTTPClient;
        HMHTTPRequest m_Request;
        std::string m_HostName;
        // The wrapped callbacks: a body that arrived (or came from the cache), or a failure.
        std::function<void(const HMHTTPOperation&, const std::string& body)> m_Arrived;
        std::function<void(const HMHTTPOperation&, int errorCode, const std::string& error)> m_Failed;
    };

    // The platform's code of a device that is not connected to the Internet.
    static constexpr int kNotConnectedToInternet = -1009;

    // hostName: the name the certificate is checked against when the base URL is an address.
    explicit HMHTTPClient(std::string baseUrl, std::string hostName = std::string());

    // "GET", "PUT" and "DELETE" ask for cached data before loading; "POST" (with parameters,
    // "GET" without) always loads.
    void getPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure);
    void postPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure);
    void putPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure);
    void deletePath(const std::string& path, const SdkParams* parameters, Success success, Failure failure);

    HMHTTPRequest requestWithMethod(const std::string& method, const std::string& path,
                                    const SdkParams* parameters) const;
    // The operation for a request, its callbacks wrapped: a fresh answer is cached unless one
    // is already, and an offline failure is answered from the cache when it holds data.
    RequestOperation HTTPRequestOperationWithRequest(const HMHTTPRequest& request, Success success,
                                                     Failure failure) const;
    static void enqueueHTTPRequestOperation(RequestOperation operation);

    // Empties the shared cache (tests).
    static void ClearSharedCache();
    static size_t SharedCacheCount();

private:
    void Send(const std::string& method, HMHTTPCachePolicy policy, const std::string& path,
              const SdkParams* parameters, Success success, Failure failure);
    std::string m_BaseUrl;
    std::string m_HostName;
};
} // namespace TKSDKLib
