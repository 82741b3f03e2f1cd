#include "platform/uikit/URLConnection.h"

#include <utility>

#include "platform/http/HttpFetch.h"
#include "platform/uikit/DispatchQueue.h"

bool SendSynchronousRequest(const URLRequest& request, URLResponse& response, std::vector<uint8_t>& data,
                            std::string& error)
{
    data.clear();
    HttpFetchOptions options;
    options.timeoutMs = request.timeoutMs;
    options.onData = [&data](const uint8_t* bytes, size_t length) {
        data.insert(data.end(), bytes, bytes + length);
        return true;
    };
    const HttpFetchResult result = HttpFetch(request.url, options);
    if (result.kind != HttpFetchResult::kDone)
    {
        data.clear();
        error = result.error.empty() ? "the request failed" : result.error;
        return false;
    }
    response.status = result.response.status;
    response.expectedLength = result.response.contentLength;
    return true;
}

void CustomSendAsynchronousRequest(const URLRequest& request, WorkerPool& queue, URLCompletionHandler completion)
{
    queue.Dispatch([request, completion = std::move(completion)] {
        URLResponse response;
        std::vector<uint8_t> data;
        std::string error;
        const bool sent = SendSynchronousRequest(request, response, data, error);
        if (completion)
            completion(sent ? &response : nullptr, data, error);
    });
}
