#pragma once
// HMHTTPClient: an HTTP client of a base URL that answers from a shared in-memory cache when
// the device is offline. The first answer to a request stays cached; a later fresh answer
// reaches the caller and leaves the cache as it is. Requests to the SDK's "api/" interface are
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

class HMHTTPClient
{
public:
    using Success = std::function<void(const HMHTTPOperation& operation, const Json& response)>;
    using Failure = std::function<void(const HMHTTPOperation& operation, int errorCode, const std::string& error)>;

    // The platform's code of a device that is not connected to the Internet.
    static constexpr int kNotConnectedToInternet = -1009;

    // hostName: the name the certificate is checked against when the base URL is an address.
    explicit HMHTTPClient(std::string baseUrl, std::string hostName = std::string());

    void getPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure);
    // "POST" with parameters, "GET" without.
    void postPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure);
    void putPath(const std::string& path, const SdkParams* parameters, Success success, Failure failure);
    void deletePath(const std::string& path, const SdkParams* parameters, Success success, Failure failure);

    // Empties the shared cache (tests).
    static void ClearSharedCache();
    static size_t SharedCacheCount();

private:
    void Enqueue(const std::string& method, const std::string& path, const SdkParams* parameters, Success success,
                 Failure failure);
    std::string m_BaseUrl;
    std::string m_HostName;
};
} // namespace TKSDKLib
