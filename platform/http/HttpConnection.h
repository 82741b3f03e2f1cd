#pragma once
// HTTP transfers over libcurl's multi interface (opened by the first transfer; without it
// every request fails with the reason), polled on the main thread: each transfer
// reports its response (status, header fields, expected length), data chunks, body-sent
// progress, the end or a readable failure to its client. Server certificates are always
// verified (the system store plus an optional extra CA file); credentials from a URL go
// only over https to that URL's host, once, and never to a redirect's target.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class HttpConnectionClient
{
public:
    virtual ~HttpConnectionClient() = default;
    // The final response of a transfer (redirects are followed first). header fields in
    // arrival order; expectedLength 0 when the response announced none.
    virtual void OnHttpResponse(int status, uint64_t expectedLength,
                                const std::vector<std::pair<std::string, std::string>>& fields) = 0;
    virtual void OnHttpData(const uint8_t* bytes, size_t length) = 0;
    virtual void OnHttpBodySent(uint64_t written, uint64_t expected) = 0;
    virtual void OnHttpFinished() = 0;
    virtual void OnHttpFailed(const std::string& text) = 0;
};

struct HttpRequest
{
    std::string method = "GET"; // "GET" or "POST"
    std::string url;            // may carry user:password@
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<uint8_t> body; // POST only
    // "HOST:PORT:ADDRESS:PORT": connect to the address while the URL (and the certificate
    // check) names the host; empty for none.
    std::string connectTo;
    // The whole transfer's limit in milliseconds; 0 for none.
    long timeoutMs = 0;
};

// The parts of a URL this layer cares about. False, with the reason in `problem` when one is
// given, when it is not an absolute http(s) URL, or when its host or port are malformed (a
// colon in the host outside an IPv6 address's brackets, a port that is empty or not decimal).
struct HttpUrl
{
    std::string scheme, user, password, host, port, path, query, fragment;
    // The URL without user and password; query and fragment kept.
    std::string WithoutCredentials() const;
};
bool ParseHttpUrl(const std::string& url, HttpUrl& out, std::string* problem = nullptr);

class HttpConnection
{
public:
    // Starts at once; the client must outlive the connection (or Cancel it first).
    HttpConnection(const HttpRequest& request, HttpConnectionClient* client);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Stops the transfer; no callback follows.
    void Cancel();
    bool IsActive() const { return m_Transfer != nullptr; }
    // The URL without user and password.
    const std::string& GetUrl() const { return m_Url; }
    int GetRedirectCount() const { return m_Redirects; }

    // libcurl's side (called from the poll).
    size_t HandleHeader(const char* data, size_t length);
    size_t HandleWrite(const char* data, size_t length);
    int HandleProgress(uint64_t uploadTotal, uint64_t uploaded);
    void HandleDone(int code, const std::string& redirectUrl, const std::string& errorText);
    void DetachTransfer(struct HttpTransfer* transfer)
    {
        if (m_Transfer == transfer)
            m_Transfer = nullptr;
    }
    void ReportPendingFailure();
    static std::vector<HttpConnection*>& PendingFailures();

private:
    bool StartTransfer(const std::string& url, bool withCredentials);
    bool MayOfferCredentials() const;
    // False when the client destroyed the connection from inside the callback.
    bool DeliverResponse();

    HttpConnectionClient* m_Client;
    HttpRequest m_Request;
    std::string m_Url;
    HttpUrl m_Parsed;
    struct HttpTransfer* m_Transfer = nullptr;
    std::shared_ptr<bool> m_Alive;
    int m_Status = 0;
    uint64_t m_Expected = 0;
    int m_Redirects = 0;
    std::string m_Location;
    std::vector<std::pair<std::string, std::string>> m_Fields;
    bool m_ResponseDelivered = false;
    bool m_Following = false;
    bool m_RetryWithCredentials = false;
    bool m_CredentialsOffered = false;
    uint64_t m_Received = 0;
    uint64_t m_LastSent = 0;
    std::string m_Abort; // failure text set inside a callback
};

// Runs the transfers: waits up to timeoutMs for activity, then hands what arrived to the
// clients. Main thread only. Answers the number of transfers still running.
int HttpPoll(int timeoutMs);
int HttpActiveTransferCount();

// A CA file trusted besides the system store ("" for none). Main thread.
void HttpSetExtraCaFile(const std::string& path);
const std::string& HttpExtraCaFile();
// Largest response body accepted (announced or received); larger ones fail.
void HttpSetMaxResponseSize(uint64_t bytes);
uint64_t HttpGetMaxResponseSize();
// The standard phrase of a status ("Not Found").
const char* HttpStatusPhrase(int status);
