#include "QuarnEngine/Quarn/BiLog/BilogUploader.h"

#include <chrono>

#include "QuarnEngine/Quarn/BiLog/BiLogText.h"
#include "QuarnEngine/Quarn/BiLog/LogShared.h"
#include "Runtime/Core/Word.h"
#include "platform/http/CurlLibrary.h"

namespace PV
{
namespace
{
size_t CollectBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

bool IsQueryAllowed(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c)
    {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=': case ':': case '@': case '/': case '?':
        return true;
    default:
        return false;
    }
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The run of the worker on this thread; 0 on any other thread.
thread_local uint64_t t_WorkerRun = 0;
}

// libcurl is opened (and initialised) by the first request, not by the uploader's creation.
CurlHttpGetter::CurlHttpGetter() = default;

bool CurlHttpGetter::Get(const std::string& url, int timeoutSeconds, long* status, std::string* response)
{
    // Without libcurl, or for an address that is not an absolute http(s) one (which libcurl
    // would otherwise take for a host name to look up), the upload fails as one without an
    // answer does.
    const CurlApi* api = IOSBilogUploader::IsUploadAddress(url) ? Curl() : nullptr;
    CURL* curl = api != nullptr ? api->easy_init() : nullptr;
    if (!curl)
    {
        if (status)
            *status = 0;
        if (response)
            *response = "(null)";
        return false;
    }
    std::string body;
    struct curl_slist* headers = nullptr;
    headers = api->slist_append(headers, "Cache-Control: no-cache");
    headers = api->slist_append(headers, "Pragma: no-cache");
    api->easy_setopt(curl, CURLOPT_URL, url.c_str());
    api->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    api->easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    api->easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = api->easy_perform(curl);
    long code = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    api->slist_free_all(headers);
    api->easy_cleanup(curl);
    if (status)
        *status = code;
    if (response)
        *response = rc == CURLE_OK ? "<response status " + std::to_string(code) + ", " + std::to_string(body.size()) +
                                         " bytes>"
                                   : std::string("(null)");
    return rc == CURLE_OK;
}

// ---------------------------------------------------------------------------------------

BilogUploader* BilogUploader::Instance()
{
    static IOSBilogUploader s_uploader;
    return &s_uploader;
}

IOSBilogUploader::IOSBilogUploader(KVFile* store, std::shared_ptr<HttpGetter> http)
    : queue(new IOSThreadSafeQueue(store)), httpGetter(http ? http : std::make_shared<CurlHttpGetter>())
{
    // What the workers use must outlive them at exit: build it first.
    Log::Instance();
    LogShared::Instance();
}

IOSBilogUploader::~IOSBilogUploader()
{
    Stop();
    WaitForStoppedWorkers();
    queue.reset();
}

void IOSBilogUploader::SetHttpGetter(std::shared_ptr<HttpGetter> http)
{
    std::lock_guard lock(httpMutex);
    httpGetter = http ? http : std::make_shared<CurlHttpGetter>();
}

std::string IOSBilogUploader::EncodeUrl(const std::string& text)
{
    // Escapes already present in the text stay as they are.
    return PercentEncode(text, [](std::string_view t, size_t i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        return IsQueryAllowed(c) || (c == '%' && i + 2 < t.size() && IsHex(t[i + 1]) && IsHex(t[i + 2]));
    });
}

bool IOSBilogUploader::IsUploadAddress(const std::string& text)
{
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
        if (text.size() >= scheme.size() &&
            CompareCaseInsensitive(std::string_view(text).substr(0, scheme.size()), scheme) == 0)
            return text.size() > scheme.size() && text[scheme.size()] != '/' && text[scheme.size()] != '?';
    return false;
}

void IOSBilogUploader::Push(const std::string& text)
{
    if (queue)
        queue->Push(text + "0", true);
}

bool IOSBilogUploader::Start(const std::string& baseUrl, const std::string& fallbackBase, const std::string& gameId)
{
    std::lock_guard lock(controlMutex);
    // Only the first Start of the uploader runs it; a later one, after a Stop too, changes
    // nothing, and texts pushed after a Stop wait in the saved queue for a later process.
    if (started)
        return true;
    started = true;
    LogShared::Instance()->SetGameId(gameId);
    {
        std::lock_guard http(httpMutex);
        endpoints = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{baseUrl, fallbackBase});
    }
    uint64_t run = 0;
    {
        std::lock_guard pause(pauseMutex);
        run = currentRun.fetch_add(1) + 1;
        stopped.store(false);
    }
    pauseCondition.notify_all();
    queue->Load();
    // Without an address to send to, the texts wait in the saved queue for a run that has
    // one: no worker runs and nothing leaves the process.
    if (!IsUploadAddress(baseUrl) && !IsUploadAddress(fallbackBase))
        return true;
    for (int32_t i = 0; i < workerCount; ++i)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, run, done] {
            WorkerLoop(run);
            done->store(true);
        });
        workers.push_back(Worker{std::move(thread), done});
    }
    return true;
}

bool IOSBilogUploader::IsRunning() const
{
    std::lock_guard lock(controlMutex);
    return !workers.empty() && !stopped.load();
}

bool IOSBilogUploader::Stop()
{
    // The workers end after their current iteration; they are joined later (a Start, the
    // destructor), so the caller never waits for a request in flight.
    {
        std::lock_guard lock(pauseMutex);
        stopped.store(true);
    }
    pauseCondition.notify_all();
    return true;
}

void IOSBilogUploader::WaitForStoppedWorkers()
{
    // Joined outside the lock: a Start meanwhile is not held up.
    std::vector<Worker> ending;
    {
        std::lock_guard lock(controlMutex);
        ending = std::move(stoppedWorkers);
        stoppedWorkers.clear();
        if (stopped.load())
        {
            for (Worker& worker : workers)
                ending.push_back(std::move(worker));
            workers.clear();
        }
    }
    for (Worker& worker : ending)
        if (worker.thread.joinable())
            worker.thread.join();
}

void IOSBilogUploader::Pause()
{
    const uint64_t run = t_WorkerRun;
    std::unique_lock lock(pauseMutex);
    pauseCondition.wait_for(lock, std::chrono::milliseconds(pauseMs.load()),
                            [this, run] { return run != 0 ? RunEnded(run) : stopped.load(); });
}

void IOSBilogUploader::OnUploadSucceeded(const std::string& message, const std::string& /*response*/)
{
    Log::Instance()->Print("upload succeed [msg: %s]\n", message.c_str());
}

void IOSBilogUploader::OnUploadFailed(const std::string& message, const std::string& /*response*/)
{
    Log::Instance()->Print("upload failed [msg: %s]\n", message.c_str());
    if (queue->Count() > kDropThreshold)
        return;
    queue->Push(message + "1", true);
    Pause();
}

void IOSBilogUploader::WorkerLoop(uint64_t run)
{
    t_WorkerRun = run;
    // No exception may leave a worker thread.
    while (true)
    {
        try
        {
            std::string entry;
            if (!queue->Pop(entry))
                Pause();
            else if (entry.size() >= 2)
            {
                std::string message = entry.substr(0, entry.size() - 1);
                std::shared_ptr<HttpGetter> http;
                std::shared_ptr<const std::vector<std::string>> bases;
                {
                    std::lock_guard lock(httpMutex);
                    http = httpGetter;
                    bases = endpoints;
                }
                const std::string& base = entry.back() == '0' ? (*bases)[0] : (*bases)[1];
                std::string url = EncodeUrl(base + message);
                long status = 0;
                std::string response;
                bool answered = http->Get(url, 10, &status, &response);
                if (answered && status == 200)
                    OnUploadSucceeded(message, response);
                else
                    OnUploadFailed(message, response);
            }
        }
        catch (const std::exception& e)
        {
            Log::Instance()->Print("upload worker error: %s", e.what());
        }
        if (RunEnded(run))
            return;
    }
}
}
