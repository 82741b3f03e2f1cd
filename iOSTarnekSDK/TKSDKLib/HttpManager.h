#pragma once
// HttpManager: one request of the SDK's server interface. It builds the address from the
// facade's base URL and the path (blanks removed), installs the SDK's headers, sends the
// parameters form-encoded (POST, or GET for the sig) from a network thread and sorts the answer
// on the main queue: the reply object, or one failure object ("NULL Response", the reply's
// "code" value, or the transport's message). Nothing is cached.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"

namespace TKSDKLib
{
// Name and value pairs in the order the call built them.
using SdkParams = std::vector<std::pair<std::string, std::string>>;

// One blocking transfer over libcurl on the calling thread: certificates verified (against
// hostName when the URL names an address), the SDK's limits; the body when the status is 2xx.
struct SdkTransferResult
{
    bool transportOk = false;
    int curlCode = 0;
    std::string message;
    std::string body;
};
SdkTransferResult SdkTransfer(const std::string& method, std::string url, const std::string& form,
                              const std::vector<std::pair<std::string, std::string>>& headers,
                              const std::string& hostName);
// The pool of threads the SDK's transfers run on.
void DispatchNetwork(std::function<void()> block);

class HttpManager
{
public:
    using Success = std::function<void(const Json& reply)>;
    using Failure = std::function<void(const Json& failure)>;

    // The alert flag is not used (every caller passes false). Null parameters send none.
    void postHttpToNoCatcheJson(const std::string& path, bool showAlertFlag, const SdkParams* postInfo,
                                Success success, Failure failure);
    void getHttpToNoCatcheJson(const std::string& path, bool showAlertFlag, const SdkParams* postInfo,
                               Success success, Failure failure);

    // The form encoding: each name and value percent-escaped, pairs sorted by name ignoring
    // case, joined with "&".
    static std::string FormEncode(const SdkParams& params);
    static std::string EscapeValue(const std::string& text);
    static std::string EscapeName(const std::string& text);
    // "Accept-Language" from the preferred languages, best first.
    static std::string AcceptLanguage(const std::vector<std::string>& languages);
    static std::string UserAgent();

    // The limit of one request (10 s); tests shorten it.
    static void SetTimeoutMs(int32_t ms);
    static int32_t TimeoutMs();
    // Replies larger than this fail (1 MiB).
    static constexpr uint64_t kMaxReplyBytes = uint64_t(1) << 20;
    // A CA file trusted instead of the system store ("" for the system store).
    static void SetCaFile(const std::string& path);
    // Requests sent so far, and those whose handlers have not run yet.
    static uint64_t SentCount();
    static int InFlight();

private:
    void Send(bool post, const std::string& path, const SdkParams* params, Success success, Failure failure);
};
} // namespace TKSDKLib
