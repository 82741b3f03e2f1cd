#pragma once
// A blocking HTTP transfer on the calling thread over the shared libcurl table: http and
// https only (also after redirects), server certificates verified, no credentials taken
// from the environment (no netrc, no URL-embedded login sent), 64-bit range starts. The
// body is handed to the caller in blocks as it arrives; the caller sees the final response's
// status and headers before the first block and may stop the transfer there or at any block.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct HttpFetchResponse
{
    int status = 0;
    // -1 when the response announced no length.
    int64_t contentLength = -1;
    // The Last-Modified header as received; empty when absent.
    std::string lastModified;
    // The Set-Cookie values of the final response, in the order received.
    std::vector<std::string> setCookies;
};

struct HttpFetchOptions
{
    // Connecting and a stalled transfer (no byte for this long) give up; 0: libcurl's defaults.
    int32_t timeoutMs = 0;
    // 0 or more: asks for the bytes from here to the end.
    int64_t rangeStart = -1;
    // Request header lines added to the transfer's own (name, value).
    std::vector<std::pair<std::string, std::string>> headers;
    // Once, before the first block (or at the end for an empty body); false stops the transfer.
    std::function<bool(const HttpFetchResponse&)> onResponse;
    // Each block of the body; false stops the transfer.
    std::function<bool(const uint8_t* bytes, size_t length)> onData;
};

struct HttpFetchResult
{
    enum Kind
    {
        kDone,    // the whole body was delivered
        kStopped, // a callback answered false
        kFailed,  // the transfer failed (curlCode, error)
    };
    Kind kind = kFailed;
    int curlCode = 0;
    std::string error;
    HttpFetchResponse response;
};

// The block size handed to onData (at most).
inline constexpr size_t kHttpFetchBlockSize = 32768;

HttpFetchResult HttpFetch(const std::string& url, const HttpFetchOptions& options);
