// Host slots 12 and 13 of the patcher bridge: downloads over libcurl (opened on first use
// by the web layer's loader) with the patcher's event functions, slot 13 resumable through
// FileDownloader; the file MD5; the program package updater's members and main step.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "game/app/AppClock.h"
#include "game/app/AppLog.h"
#include "game/app/patcher/PatcherBridge.h"
#include "game/app/patcher/PatcherHttp.h"
#include "game/systems/downloads/FileDownloader.h"
#include "game/systems/downloads/Md5Hash.h"
#include "platform/http/CurlLibrary.h"
#include "platform/http/HttpFetch.h"

namespace fs = std::filesystem;

namespace Game
{
namespace
{
// Copies the function pointers out of the patcher's table, so the table itself is not needed
// later. A null table gives an event set whose pointers are all null.
PatcherDownloadEvents ToEvents(const PatcherSpace::DownloadEventTable* t)
{
    PatcherDownloadEvents e{};
    if (t)
    {
        e.fileStart = t->OnFileStart;
        e.fileDone = t->OnFileDone;
        e.progress = t->OnProgressChange;
        e.retError = t->OnRetError;
        e.netError = t->OnNetError;
    }
    return e;
}
} // namespace

// Process-wide override used by both download slots. A positive value replaces the timeout they
// would otherwise use; 0 leaves it alone.
std::atomic<int32_t> PatcherHttp::timeoutOverrideMs{0};

// Fetches the URL straight into dest and reports the outcome in the Result. An existing dest is
// truncated before the request is sent, and whatever was written stays there after a cancel or a
// failure.
PatcherHttp::Result PatcherHttp::Download(const std::string& url, const std::string& dest, int32_t timeoutMs,
                                          const std::function<bool(uint64_t, uint64_t)>& onProgress,
                                          const std::atomic<bool>* cancel)
{
    Result result;
    // Without libcurl the download fails as a network failure does, before the destination
    // is touched.
    if (Curl() == nullptr)
    {
        result.kind = Result::kWeb;
        result.status = static_cast<int32_t>(CURLE_FAILED_INIT);
        result.text = CurlLoadError();
        return result;
    }
    if (timeoutOverrideMs.load() > 0)
        timeoutMs = timeoutOverrideMs.load();
    FILE* fp = std::fopen(dest.c_str(), "wb");
    if (!fp)
    {
        result.kind = Result::kAccessDenied;
        result.text = "cannot create " + dest;
        return result;
    }
    bool cancelled = false, writeFailed = false, httpFailed = false;
    HttpFetchOptions options;
    options.timeoutMs = timeoutMs;
    options.onResponse = [&](const HttpFetchResponse& response) {
        // A total of 0 stands for an unknown length, which also turns off the size check at the
        // end.
        result.total = response.contentLength > 0 ? static_cast<uint64_t>(response.contentLength) : 0;
        if (response.status >= 400)
        {
            // The callback can only answer yes or no, so the flag records why it refused. Refusing
            // here keeps the body of an error page out of the destination file.
            httpFailed = true;
            return false;
        }
        return true;
    };
    options.onData = [&](const uint8_t* bytes, size_t length) {
        if (std::fwrite(bytes, 1, length, fp) != length)
        {
            writeFailed = true;
            return false;
        }
        result.received += length;
        // Cancellation is looked at after a chunk has been written and counted, so it takes effect
        // only when data arrives. A false from onProgress counts the same as the cancel flag.
        if ((cancel && cancel->load()) || (onProgress && !onProgress(result.total, result.received)))
        {
            cancelled = true;
            return false;
        }
        return true;
    };
    const HttpFetchResult fetched = HttpFetch(url, options);
    // Buffered bytes may reach the disk only at close, so a failed close counts as a write failure
    // even when each fwrite succeeded.
    const bool closed = std::fclose(fp) == 0;
    result.httpStatus = static_cast<int32_t>(fetched.response.status);
    // The flags set by the callbacks are tested before the fetch's own result, so a stop requested
    // here is reported under its real cause and not as a network failure. Cancelling wins over the
    // others.
    if (cancelled)
        result.kind = Result::kCancelled;
    else if (writeFailed || !closed)
    {
        result.kind = Result::kOther;
        result.text = "cannot write " + dest;
    }
    else if (httpFailed)
    {
        result.kind = Result::kWeb;
        result.status = static_cast<int32_t>(CURLE_HTTP_RETURNED_ERROR);
        result.text = "the server answered " + std::to_string(fetched.response.status);
    }
    else if (fetched.kind == HttpFetchResult::kFailed)
    {
        result.kind = Result::kWeb;
        result.status = static_cast<int32_t>(fetched.curlCode);
        result.text = fetched.error;
    }
    else if (result.total && result.received != result.total)
    {
        // With 1000 bytes announced and 600 received, the fetch may have ended without an error,
        // yet the result is still a web failure with CURLE_PARTIAL_FILE.
        result.kind = Result::kWeb;
        result.status = static_cast<int32_t>(CURLE_PARTIAL_FILE);
        result.text = "body cut short";
    }
    else
        result.kind = Result::kDone;
    return result;
}

// Blocks the calling thread until the transfer ends and returns 1 for a finished file, 0 for a
// cancel or failure. Start, progress and done events are raised on the transfer thread; error
// events are raised on the calling thread after the join. A cancel raises no error event.
int32_t PatcherBridge::OnDownloadFile(const char* url, const char* dest, uint64_t timeoutMs, void* user,
                                      const PatcherSpace::DownloadEventTable* table)
{
    try
    {
        PatcherDownloadEvents events = ToEvents(table);
        std::string u = url ? url : "", d = dest ? dest : "";
        AppLog::Info("PatcherBridge: downloading " + u + " to " + d);
        struct State
        {
            std::atomic<bool> started{false};
            std::atomic<bool> done{false};
            PatcherHttp::Result result;
        };
        auto state = std::make_shared<State>();
        std::thread transfer([state, u, d, timeoutMs, user, events] {
            auto progress = [&](uint64_t total, uint64_t received) {
                // The exchange lets just the first progress call raise the start event, ahead of
                // its progress event. It waits until then because the total is known only once the
                // response has arrived.
                if (!state->started.exchange(true))
                    patcher_InvokeFileStart(events.fileStart, user, total);
                return patcher_InvokeProgressChange(events.progress, user, received);
            };
            state->result = PatcherHttp::Download(u, d, static_cast<int32_t>(timeoutMs), progress, nullptr);
            if (state->result.kind == PatcherHttp::Result::kDone)
                patcher_InvokeFileDone(events.fileDone, user);
            // Set last, after the result is stored and the done event has returned, because the
            // waiting thread takes it as the end of the transfer.
            state->done = true;
        });
        while (!state->done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        transfer.join();
        const PatcherHttp::Result& r = state->result;
        switch (r.kind)
        {
        case PatcherHttp::Result::kDone: return 1;
        case PatcherHttp::Result::kCancelled: return 0;
        case PatcherHttp::Result::kWeb:
            AppLog::Warning("PatcherBridge: download of " + u + " failed: " + r.text);
            // The patcher gets both codes: a 404 answer arrives as CURLE_HTTP_RETURNED_ERROR with
            // 404 beside it, while a failure inside libcurl carries that library's own code.
            patcher_InvokeNetError(events.netError, user, r.status, r.httpStatus);
            return 0;
        case PatcherHttp::Result::kAccessDenied:
            AppLog::Warning("PatcherBridge: download of " + u + " failed: " + r.text);
            patcher_InvokeRetError(events.retError, user, 4);
            return 0;
        default:
            AppLog::Warning("PatcherBridge: download of " + u + " failed: " + r.text);
            patcher_InvokeRetError(events.retError, user, 7);
            return 0;
        }
    }
    catch (...)
    {
        return 0;
    }
}

// Returns the MD5 as 32 lowercase hex digits together with the file's length in bytes. If the file
// can't be opened or hashing fails, the pair is an empty text and 0.
std::pair<std::string, int64_t> PatcherBridge::ComputeFileMd5(const std::string& path)
{
    try
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return {std::string(), 0};
        in.seekg(0, std::ios::end);
        int64_t length = static_cast<int64_t>(in.tellg());
        // The length was read by seeking to the end, so the stream must be rewound or the hash
        // would cover no bytes.
        in.seekg(0, std::ios::beg);
        Md5Hash hash;
        std::vector<uint8_t> digest = hash.ComputeHash(in);
        if (digest.size() != 16)
            return {std::string(), 0};
        static const char kHex[] = "0123456789abcdef";
        std::string text;
        for (uint8_t b : digest)
        {
            // High half first, then low half: byte 0xA7 adds 'a' and then '7'.
            text += kHex[b >> 4];
            text += kHex[b & 15];
        }
        return {text, length};
    }
    catch (...)
    {
        return {std::string(), 0};
    }
}

// Makes one attempt and returns 0 for a complete file, 1 for a cancel or an error already
// reported, and 2 when the caller should try again. Mind that 0 is success here, while the host
// slots return 1 for it.
int32_t PatcherBridge::DownloadOnce(const std::string& url, const std::string& dest, void* user,
                                    const PatcherDownloadEvents& events)
{
    bool started = false;
    bool cancelled = false;
    FileDownloader downloader;
    downloader.SetTimeout(PatcherHttp::timeoutOverrideMs.load() > 0 ? PatcherHttp::timeoutOverrideMs.load()
                                                                     : kVerifiedTimeoutMs);
    downloader.ProgressChanged = [&](FileDownloader& self, const DownloadProgressArgs& args) {
        if (!started)
        {
            started = true;
            // A negative total is sent as 0, because a plain cast would turn -1 into a huge
            // unsigned number. The started flag belongs to this attempt, so a retry can raise the
            // start event again.
            patcher_InvokeFileStart(events.fileStart, user, args.Total > 0 ? static_cast<uint64_t>(args.Total) : 0);
        }
        const uint64_t done = args.Done > 0 ? static_cast<uint64_t>(args.Done) : 0;
        if (!patcher_InvokeProgressChange(events.progress, user, done))
        {
            cancelled = true;
            self.Cancel();
        }
    };
    downloader.Completed = [&](FileDownloader&) { patcher_InvokeFileDone(events.fileDone, user); };
    try
    {
        downloader.Download(url, dest);
        return cancelled ? 1 : 0;
    }
    catch (const DownloadWebError& e)
    {
        AppLog::Warning("PatcherBridge: download of " + url + " failed: " + e.what());
        // Tested before the error event is raised, so the patcher is not told of a failure that is
        // about to be retried.
        if (AppClock::RecentlyResumed())
        {
            AppLog::Info("PatcherBridge: download failed right after a resume; retrying");
            return 2;
        }
        patcher_InvokeNetError(events.netError, user, static_cast<int32_t>(e.status), e.httpStatus);
        return 1;
    }
    catch (const DownloadArgumentError& e)
    {
        AppLog::Warning("PatcherBridge: download of " + url + " failed: " + e.what());
        patcher_InvokeRetError(events.retError, user, 4);
        return 1;
    }
    catch (const std::exception& e)
    {
        AppLog::Warning("PatcherBridge: download of " + url + " failed: " + e.what());
        patcher_InvokeRetError(events.retError, user, 7);
        return 1;
    }
}

// Returns 1 when the file is in place and 0 otherwise. The md5 decides whether a file already at
// dest makes the download unnecessary; it is compared as text with lowercase digits, so an
// uppercase value would not match.
int32_t PatcherBridge::OnDownloadVerifiedFile(const char* url, const char* dest, const char* md5, void* user,
                                              const PatcherSpace::DownloadEventTable* table)
{
    try
    {
        PatcherDownloadEvents events = ToEvents(table);
        std::string u = url ? url : "", d = dest ? dest : "", expected = md5 ? md5 : "";
        std::error_code ec;
        // A file with a resume record beside it is a partial download: it is resumed, not hashed.
        if (fs::exists(d, ec) && !FileDownloader::HasResumeRecord(d))
        {
            auto [text, length] = ComputeFileMd5(d);
            if (text == expected)
            {
                // A matching file is announced like a download, with its length at the start and
                // then done, but without progress events.
                patcher_InvokeFileStart(events.fileStart, user, static_cast<uint64_t>(length));
                patcher_InvokeFileDone(events.fileDone, user);
                return 1;
            }
            fs::remove(d, ec);
        }
        // A failure right after a suspension is retried for as long as the suspension is
        // blamed; the pause keeps the retries from spinning the patcher's thread.
        for (;;)
        {
            int32_t r = DownloadOnce(u, d, user, events);
            if (r == 0)
                return 1;
            if (r == 1)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(kResumeRetryPauseMs));
        }
    }
    catch (...)
    {
        return 0;
    }
}

// ---- program package updater ---------------------------------------------------------------

PackageUpdater::~PackageUpdater() { Join(); }

// Clears one folder level: first the files the filter accepts, then the accepted folders, which
// must be empty. An empty filter accepts everything, and a null folder means downloadFolder. Files
// that can't be removed are skipped.
void PackageUpdater::DeleteTree(const Filter& fileFilter, const Filter& folderFilter, const std::string* folder)
{
    std::string dir = folder ? *folder : downloadFolder;
    std::error_code ec;
    std::vector<fs::path> files, folders;
    fs::directory_iterator it(dir, ec), end;
    if (ec)
        return;
    for (; it != end; it.increment(ec))
    {
        if (ec)
            return;
        std::error_code typeEc;
        if (it->is_directory(typeEc))
            folders.push_back(it->path());
        else
            files.push_back(it->path());
    }
    // A failed increment moves the iterator to the end and leaves the loop, so the error must be
    // tested again here. Deletion therefore starts only from a complete listing.
    if (ec)
        return;
    for (const fs::path& f : files)
        if (!fileFilter || fileFilter(f.string()))
        {
            std::error_code removeEc;
            fs::remove(f, removeEc);
        }
    for (const fs::path& d : folders)
        if (!folderFilter || folderFilter(d.string()))
        {
            std::error_code removeEc;
            // Not recursive: a folder that still holds files ends the walk.
            if (!fs::remove(d, removeEc) || removeEc)
                return;
        }
}

// Only raises a flag and doesn't wait. The running update learns of it through the sink's
// cancelled callback or through OnProgress returning false.
bool PackageUpdater::Cancel()
{
    cancelRequested = true;
    return true;
}

bool PackageUpdater::IsRunning()
{
    std::lock_guard<std::mutex> lock(workerLock);
    return worker && workerAlive && workerAlive->load();
}

int32_t PackageUpdater::GetStatus() const
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return status.load();
}

// Runs mainStep on a detached thread and keeps its return value as the status; returns false while
// an earlier run is alive. The step must not let an exception escape, since that would end the
// process.
bool PackageUpdater::Start(std::function<int32_t(PackageUpdater&)> mainStep)
{
    std::lock_guard<std::mutex> lock(workerLock);
    if (worker && workerAlive && workerAlive->load())
        return false;
    auto alive = std::make_shared<std::atomic<bool>>(true);
    workerAlive = alive;
    worker = std::make_shared<std::thread>([this, mainStep, alive] {
        int32_t r = mainStep(*this);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The status is stored before alive is cleared, so whoever sees IsRunning turn false reads
        // the final status of that run.
        status = r;
        alive->store(false);
    });
    // Destroying a joinable std::thread ends the process, and the next Start replaces this one.
    // Waiting therefore goes through the alive flag, as Join does.
    worker->detach();
    return true;
}

// Resets the shared state and starts the update on the worker. The updater is captured by
// reference and must outlive the run.
bool PackageUpdater::StartClientUpdate(ClientUpdater& updater)
{
    if (IsRunning())
        return false;
    // Reset before the thread starts, because afterwards the worker writes these values. The check
    // above keeps a refused call from wiping the progress of a running update.
    status = 0;
    cancelRequested = false;
    totalBytes = 0;
    progress = 0.0;
    return Start([&updater](PackageUpdater& self) {
        ClientUpdater::RunSink sink;
        sink.onProgress = [&self](int64_t total, int64_t done) { return self.OnProgress(total, done); };
        sink.onStatus = [&self](const std::string& text) {
            std::lock_guard<std::mutex> lock(self.textLock);
            self.messageText = text;
        };
        sink.cancelled = [&self]() { return self.cancelRequested.load(); };
        sink.onVerified = [&self]() { self.progress = 1.0; };
        try
        {
            return updater.RunUpdate(sink);
        }
        catch (const std::exception& e)
        {
            // Turns the exception into a status, as there is no caller on the worker thread to
            // catch it.
            AppLog::Error(std::string("PackageUpdater: the update failed: ") + e.what());
            return static_cast<int32_t>(ClientUpdater::kFailed);
        }
    });
}

std::string PackageUpdater::GetMessageText()
{
    // The worker replaces this text during a run, so it is copied under the same lock.
    std::lock_guard<std::mutex> lock(textLock);
    return messageText;
}

std::string PackageUpdater::GetSecondText()
{
    std::lock_guard<std::mutex> lock(textLock);
    return secondText;
}

// Waits for the current run to end without asking it to stop; call Cancel first for an early end.
// The destructor relies on this because the worker uses the object through a raw this. It must not
// be called from the worker, which would wait for itself.
void PackageUpdater::Join()
{
    std::shared_ptr<std::atomic<bool>> alive;
    {
        std::lock_guard<std::mutex> lock(workerLock);
        // Only the pointer is fetched under the lock; polling while holding it would block
        // IsRunning and Start. It is null if nothing was ever started, and the wait is then
        // skipped.
        alive = workerAlive;
    }
    while (alive && alive->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Stores the fraction, so 250 of 1000 bytes gives 0.25 and an unknown total gives 0.0 instead of a
// division by zero. The return value tells the updater whether to go on.
bool PackageUpdater::OnProgress(int64_t total, int64_t received)
{
    totalBytes = total;
    progress = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
    return !cancelRequested.load();
}
} // namespace Game
