#pragma once
// The shell's web request: iPhoneWWW, the engine's download object (Runtime/Player/Web/WWW.h)
// over the HTTP layer, through a connection delegate that reports each callback back.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Player/Web/WWW.h"
#include "platform/http/HttpConnection.h"

class iPhoneWWW;

// The platform object of one transfer: builds the request, receives the HTTP layer's
// callbacks and reports each of them to its request through the plain functions below.
class MovraWWWConnectionDelegate : public HttpConnectionClient
{
public:
    MovraWWWConnectionDelegate(iPhoneWWW* udata, const HttpRequest& request);
    ~MovraWWWConnectionDelegate() override;

    void cleanup();
    const std::vector<uint8_t>& data() const { return m_Data; }
    const std::string& url() const { return m_Url; }
    void setShouldAbort() { m_ShouldAbort = true; }
    bool shouldAbort() const { return m_ShouldAbort; }
    void CancelNow();
    // A file: address, read by WebRequestPoll in steps instead of over HTTP.
    bool IsFileTransfer() const { return m_File.active; }
    // One step of a file transfer: the response, one piece of the file, then the finish.
    void AdvanceFileTransfer();

    void OnHttpResponse(int status, uint64_t expectedLength,
                        const std::vector<std::pair<std::string, std::string>>& fields) override;
    void OnHttpData(const uint8_t* bytes, size_t length) override;
    void OnHttpBodySent(uint64_t written, uint64_t expected) override;
    void OnHttpFinished() override;
    void OnHttpFailed(const std::string& text) override;

private:
    iPhoneWWW* m_Udata;
    std::unique_ptr<HttpConnection> m_Connection;
    std::string m_Url;
    std::string m_ResponseHeader;
    int m_Status = 0;
    uint64_t m_EstimatedLength = 0;
    std::vector<uint8_t> m_Data;
    bool m_HaveData = false;
    bool m_ShouldAbort = false;
    struct FileTransfer
    {
        bool active = false;
        bool responded = false;
        std::string path;
        std::string refusal; // set when the address may not be read
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream{nullptr, &std::fclose};
    } m_File;
};

class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const uint8_t* postData, int postLength, const Headers& headers, bool cached,
              int32_t cacheVersion, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override { return GetData(); }
    int GetSize() override;
    int GetPartialSize() override { return GetSize(); }
    double GetETA() override { return m_Done ? 0.0 : m_Eta; }
    // The bytes grow on the main thread while a clip's stream reads them on the kit's.
    void LockPartialData() override { m_PartialLock.lock(); }
    void UnlockPartialData() override { m_PartialLock.unlock(); }
    std::recursive_mutex& PartialLock() { return m_PartialLock; }
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override { return m_ResponseReceived ? 1.0f : float(m_UploadProgress); }
    const char* GetError() override;
    std::string GetUrl() override;
    std::string GetResponseHeaders() override { return m_IPhoneResponseHeaders; }
    bool IsDownloadFinished() override { return m_Done; }
    void FinishWebStream() override;
    int GetRequestKind() override { return 1; }
    bool IsRequestFinished() override { return m_Done; }
    uint32_t GetExpectedLength() override;

    // Reports of the delegate.
    static void OnHTTPError(iPhoneWWW* www, int status, const std::string& text);
    static void OnResponse(iPhoneWWW* www, int status, uint64_t expectedLength, const std::string* headerText);
    static void OnDataReceived(iPhoneWWW* www, uint64_t receivedLength, uint64_t expectedLength);
    static void OnBodyDataSent(iPhoneWWW* www, uint64_t written, uint64_t expected);
    static void OnFinished(iPhoneWWW* www);
    static void OnFailed(iPhoneWWW* www, const std::string& text);

protected:
    ~iPhoneWWW() override;

private:
    MovraWWWConnectionDelegate* m_Connection = nullptr;
    std::string m_IPhoneResponseHeaders;
    std::string m_IPhoneError;
    double m_StartTime;
    double m_Eta = 0.0;
    double m_UploadProgress = 0.0;
    uint64_t m_ExpectedLength = 0;
    bool m_Done = false;
    bool m_ResponseReceived = false;
    std::recursive_mutex m_PartialLock;
};

// Plain functions between the request and its delegate.
MovraWWWConnectionDelegate* MovraStartWWWConnectionGet(iPhoneWWW* www, const WWW::Headers& headers, const char* url);
MovraWWWConnectionDelegate* MovraStartWWWConnectionPost(iPhoneWWW* www, const WWW::Headers& headers, const char* url,
                                                        const uint8_t* data, int length);
void MovraDestroyWWWConnection(MovraWWWConnectionDelegate* delegate);
const uint8_t* MovraGetWWWData(MovraWWWConnectionDelegate* delegate);
int MovraGetWWWDataLength(MovraWWWConnectionDelegate* delegate);
std::string MovraGetWWWURL(MovraWWWConnectionDelegate* delegate);
void MovraShouldCancelWWW(MovraWWWConnectionDelegate* delegate);

namespace WWWImpl
{
// postLength -1: no body. The request comes with one reference.
iPhoneWWW* InitWWW(const char* url, const uint8_t* postData, int postLength, const WWW::Headers& headers, bool cached,
                   int32_t cacheVersion, uint32_t crc);
} // namespace WWWImpl

// Runs the transfers' callbacks: waits up to timeoutMs for activity (not at all while a file
// transfer has a step to make). The main run loop
// calls it through the pump that requests start; tests call it directly.
int WebRequestPoll(int timeoutMs);

// Installs the shell's requests at start-up: how the engine makes a WWW (CreateWWW), and the
// coroutine's wait for one (the scripting layer's web-request hooks).
void InstallWebRequests();
