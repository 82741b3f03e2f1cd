#pragma once
// PV::IOSBilogUploader: five workers that take the queued analytics texts and send each
// with one HTTP GET, falling back from the first base URL to the second.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/BiLog/ThreadSafeQueue.h"

namespace PV
{
// The uploader's HTTP GET: true when an answer came; *status holds its HTTP status and
// *response a description of it.
class HttpGetter
{
public:
    virtual ~HttpGetter() = default;
    virtual bool Get(const std::string& url, int timeoutSeconds, long* status, std::string* response) = 0;
};

// libcurl, without any cache, one easy handle per request.
class CurlHttpGetter : public HttpGetter
{
public:
    CurlHttpGetter();
    bool Get(const std::string& url, int timeoutSeconds, long* status, std::string* response) override;
};

class BilogUploader
{
public:
    static BilogUploader* Instance();
    virtual ~BilogUploader() = default;
    virtual void Push(const std::string& text) = 0;
    virtual bool Start(const std::string& baseUrl, const std::string& fallbackBase, const std::string& gameId) = 0;
    virtual bool Stop() = 0;
};

class BilogUploadResponder
{
public:
    virtual ~BilogUploadResponder() = default;
    virtual void OnUploadSucceeded(const std::string& message, const std::string& response) = 0;
    virtual void OnUploadFailed(const std::string& message, const std::string& response) = 0;
};

class IOSBilogUploader : public BilogUploader, public BilogUploadResponder
{
public:
    static const int kWorkerCount = 5;
    static const int32_t kDropThreshold = 359;

    explicit IOSBilogUploader(KVFile* store = IOSKVFile::Instance(), std::shared_ptr<HttpGetter> http = nullptr);
    // Stops and joins the workers before the queue goes.
    ~IOSBilogUploader() override;

    void Push(const std::string& text) override;
    // The first Start runs the workers (none when neither base is an upload address: the
    // texts stay in the saved queue); every later Start, after a Stop too, changes nothing.
    bool Start(const std::string& baseUrl, const std::string& fallbackBase, const std::string& gameId) override;
    // Workers end after their current iteration (Stop does not wait for them).
    bool Stop() override;
    // Waits until the stopped workers have ended: no request of theirs is in flight.
    void WaitForStoppedWorkers();

    void OnUploadSucceeded(const std::string& message, const std::string& response) override;
    void OnUploadFailed(const std::string& message, const std::string& response) override;

    IOSThreadSafeQueue* Queue() { return queue.get(); }
    bool IsRunning() const;
    // The pause of a worker after a failure and between looks at an empty queue (5 s).
    void SetPauseMilliseconds(int ms) { pauseMs.store(ms); }
    void SetHttpGetter(std::shared_ptr<HttpGetter> http);

    // The whole URL text encoded for the request: every character outside the URL query
    // set is percent-encoded, escapes already in the text are kept.
    static std::string EncodeUrl(const std::string& text);
    // An absolute http or https address with a host: the only kind a request is sent to.
    static bool IsUploadAddress(const std::string& text);

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // One run of workers: they end when Stop is called or a later Start begins another run.
    void WorkerLoop(uint64_t run);
    bool RunEnded(uint64_t run) const { return stopped.load() || currentRun.load() != run; }
    void Pause();

    std::unique_ptr<IOSThreadSafeQueue> queue;
    std::atomic<bool> stopped{true};
    bool started = false; // set by the first Start, under controlMutex
    std::atomic<uint64_t> currentRun{0};
    int32_t workerCount = kWorkerCount;
    std::atomic<int> pauseMs{5000};
    mutable std::mutex controlMutex;
    std::mutex pauseMutex;
    std::condition_variable pauseCondition;
    std::vector<Worker> workers;        // the current run's
    std::vector<Worker> stoppedWorkers; // earlier runs', ending on their own
    std::mutex httpMutex; // guards the getter and the bases, read by every request
    std::shared_ptr<HttpGetter> httpGetter;
    // The bases of the first Start.
    std::shared_ptr<const std::vector<std::string>> endpoints;
};
}
