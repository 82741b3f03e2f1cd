#pragma once
// The engine's HTTP download object: WWW, a reference-counted request record that hands a
// container download to a web stream as it arrives. The platform's request (the shell's
// iPhoneWWW) implements the transfer and is made through the function the shell installs at
// start-up, so the engine reaches it without depending on the shell.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Audio/AudioDownload.h"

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
    // The delayed call through which CallWhenDone polls its request; the coroutine's wait names
    // it so that StopAllCoroutines can drop the call.
    static void WhenDoneCheck(Object* object, void* userData);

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

// How the platform makes a request: url, body (postLength -1: none), headers, cached,
// cacheVersion, crc. The request comes with one reference for the caller.
typedef WWW* (*WWWCreateFunction)(const char* url, const uint8_t* postData, int postLength, const WWW::Headers& headers,
                                  bool cached, int32_t cacheVersion, uint32_t crc);
void SetWWWCreateFunction(WWWCreateFunction create);
WWWCreateFunction GetWWWCreateFunction();
// A new request through the installed function; null when none is installed.
WWW* CreateWWW(const char* url, const uint8_t* postData, int postLength, const WWW::Headers& headers, bool cached,
               int32_t cacheVersion, uint32_t crc);
