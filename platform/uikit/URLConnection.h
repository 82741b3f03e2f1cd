#pragma once
// A URL request sent whole: the synchronous send blocks the calling thread until the body has
// arrived or the transfer failed; the asynchronous form runs that send as one block on an
// operation queue and hands its outcome to a completion handler there. Cookies are sent from
// and kept in the application's shared cookie storage; responses are not cached.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class WorkerPool;

struct URLRequest
{
    std::string url;
    // Connecting or a stalled transfer gives up after this long; 0: the transport's default.
    int32_t timeoutMs = 0;
};

struct URLResponse
{
    int status = 0;
    // -1 when the response announced no length.
    int64_t expectedLength = -1;
};

// True with the response and the body; false with the reason (the response is left as it was).
// An HTTP error status is a response, not a failure.
bool SendSynchronousRequest(const URLRequest& request, URLResponse& response, std::vector<uint8_t>& data,
                            std::string& error);

// The response is null when the send failed; the error is empty when it did not.
typedef std::function<void(const URLResponse* response, const std::vector<uint8_t>& data, const std::string& error)>
    URLCompletionHandler;
// Adds the synchronous send to the queue; the handler runs on the queue's thread.
void CustomSendAsynchronousRequest(const URLRequest& request, WorkerPool& queue, URLCompletionHandler completion);
