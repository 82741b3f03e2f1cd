#pragma once
// The blocking file download under the patcher bridge's plain download slot (12), over the
// shared blocking transfer: a timeout for connecting and for a stalled transfer, progress
// with cancellation, and the failure classes the slot reports. The verified slot (13)
// resumes through FileDownloader instead.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace Game
{
namespace PatcherHttp
{
struct Result
{
    enum Kind
    {
        kDone,
        kCancelled,
        kWeb,          // network or HTTP failure: status (libcurl code) and the HTTP status
        kAccessDenied, // the destination cannot be created
        kOther,
    };
    Kind kind = kOther;
    int32_t status = 0;
    int32_t httpStatus = 0;
    uint64_t received = 0, total = 0;
    std::string text;
};

// Test seam: a shorter timeout for every transfer (0: the callers' own).
extern std::atomic<int32_t> timeoutOverrideMs;

// onProgress (total or 0, received) answers false to cancel. Only http and https.
Result Download(const std::string& url, const std::string& dest, int32_t timeoutMs,
                const std::function<bool(uint64_t, uint64_t)>& onProgress, const std::atomic<bool>* cancel);
} // namespace PatcherHttp
} // namespace Game
