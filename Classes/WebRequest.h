#pragma once
// The engine's HTTP download object: WWW, a reference-counted request record that hands a
// container download to a web stream as it arrives, and iPhoneWWW, its implementation over
// the HTTP layer through a connection delegate that reports each callback back.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioDownload.h"
#include "platform/http/HttpConnection.h"

class Object;
class WebStream;

class WWW
{
public:
    typedef std::map<std::string, std::string> Headers;
    typedef void (*DoneCallback)(Object* object, void* userData);
    typedef void (*DoneCleanup)(void* userData);

    WWW(bool cached, int32_t cacheVersion, uint32_t crc);
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    int Retain();
    void Release();
    bool IsDone();
    // Base composition: the base error, else the web stream's error with the URL; null when none.
    const char* GetBaseError();
    void FeedWebStream(bool final);
    static double ComputeETA(int32_t received, int32_t expected, double startTime);
    void CallWhenDone(DoneCallback callback, Object* object, void* userData, DoneCleanup cleanup);

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual int GetSize() = 0;
    virtual int GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    virtual const char* GetError() { return GetBaseError(); }
    virtual void SetError(const std::string& text) { m_Error = text; }
    virtual std::string GetUrl() = 0;
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    virtual bool IsDownloadFinished() = 0;
    virtual void FinishWebStream() = 0;
    virtual int GetSecurityPolicy() { return 1; }
    virtual int GetRequestKind() = 0;
    virtual WebStream* GetWebStream() { return m_WebStream; }
    virtual bool IsCached();
    virtual void SetThreadPriority(int priority);
    virtual bool IsRequestFinished() = 0;
    virtual uint32_t GetExpectedLength() = 0;

protected:
    virtual ~WWW();

    WebStream* m_WebStream = nullptr;
    bool m_HeaderChecked = false;
    int32_t m_BytesFed = 0;
    std::string m_Error;
    bool m_Cached;
    int32_t m_CacheVersion;
    uint32_t m_Crc;
    int32_t m_ThreadPriority = 2;
    std::string m_ResponseHeaders;
    std::atomic<int32_t> m_RefCount{1};
};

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

// A request as the audio clip's download: the clip's references are the adapter's, and the
// adapter holds one reference to the request until its own last one goes.
class WWWAudioDownload final : public AudioDownload
{
public:
    // With one reference, for the caller.
    static WWWAudioDownload* Create(WWW& request);

    void LockPartialData() override { m_Request.LockPartialData(); }
    void UnlockPartialData() override { m_Request.UnlockPartialData(); }
    const uint8_t* GetPartialData() const override { return m_Request.GetPartialData(); }
    size_t GetPartialSize() const override;
    float GetProgress() const override { return m_Request.GetProgress(); }
    bool IsDone() const override { return m_Request.IsDone(); }
    std::string GetUrl() const override { return m_Request.GetUrl(); }
    void Retain() override { m_RefCount.fetch_add(1); }
    void Release() override;
    WWW& Request() const { return m_Request; }

private:
    explicit WWWAudioDownload(WWW& request);
    ~WWWAudioDownload() override;

    WWW& m_Request;
    std::atomic<int32_t> m_RefCount{1};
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

// Coroutines that yield a WWW wait for it to finish (the scripting layer's web-request hooks).
void InstallCoroutineWebRequests();
