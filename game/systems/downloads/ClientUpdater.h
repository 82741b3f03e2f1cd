#pragma once
// ClientUpdater: fetches a complete client package of one version into the update folder on
// a thread of its own and verifies it against an MD5 text. Only the desktop players start
// it; everywhere else the run ends after the verified download with "did not launch".
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Game
{
// Texts by key; a key without a text reads as the key itself.
class StringTable
{
public:
    StringTable() = default;
    explicit StringTable(std::map<std::string, std::string> texts) : m_Texts(std::move(texts)) {}
    std::string Lookup(const std::string& key) const
    {
        auto it = m_Texts.find(key);
        return it == m_Texts.end() ? key : it->second;
    }

private:
    std::map<std::string, std::string> m_Texts;
};

struct ClientUpdateRequest
{
    std::string dataFolder;
    std::shared_ptr<const StringTable> texts;
    int32_t version = 0;
    std::string url;
    std::string md5;
    std::string folder;
};

class ClientUpdater
{
public:
    enum Result : int32_t
    {
        kStarted = 0,
        kFailed = 1,
        kCancelled = 2,
        kNoSpace = 3,
    };
    static constexpr const char* kVerifyingKey = "update_verifying";
    static constexpr const char* kDownloadingKey = "update_downloading";
    static constexpr const char* kDownloadFailedKey = "update_download_failed";
    static constexpr const char* kPackagePrefix = "client_package_";
    static constexpr const char* kWindowsSuffix = ".exe";
    static constexpr const char* kAndroidSuffix = ".apk";
    static constexpr const char* kSeparator = "/";
    static constexpr const char* kLaunchArgument = "/update";

    // What the application provides: the run-time platform (8 is this client's), the
    // free storage in bytes, and running a check on the main thread while the update
    // thread waits (without one it runs on the update thread).
    struct Hooks
    {
        std::function<int32_t()> platform;
        std::function<int64_t(const std::string& folder)> freeSpace;
        std::function<void(std::function<void()>)> runOnMainAndWait;
    };

    ClientUpdater() = default;
    explicit ClientUpdater(Hooks hooks) : m_Hooks(std::move(hooks)) {}
    ~ClientUpdater();
    ClientUpdater(const ClientUpdater&) = delete;
    ClientUpdater& operator=(const ClientUpdater&) = delete;

    static ClientUpdater& Instance();
    // The engine's shut-down (registered as a shut-down function): the update Instance runs,
    // if any, is cancelled and its thread joined before the exit handlers run.
    static void StopRunning();
    void SetHooks(Hooks hooks) { m_Hooks = std::move(hooks); }

    void SetRequest(const ClientUpdateRequest& request);
    void ClearRequest();
    // Starts the update thread unless one runs; onError receives an error that escapes the run.
    bool Start(std::function<void(const std::exception&)> onError = nullptr);
    bool IsRunning();
    // Waits for the update thread (tests and shut-down).
    void Join();
    int32_t GetResult() const { return m_Result.load(); }
    std::string StatusText() const;
    double Progress() const { return m_Progress.load(); }
    int64_t TotalBytes() const { return m_TotalBytes.load(); }
    bool Cancel()
    {
        m_CancelRequested.store(true);
        return true;
    }
    bool CanUpdate() const { return true; }

    std::string PackageName(int32_t version) const;
    // Deletes the file (ignoring errors) on a mismatch or when it cannot be read.
    static bool VerifyPackage(const std::string& path, const std::string& md5);
    static void TryDelete(const std::string& path);
    typedef std::function<bool(const std::string& path)> PathPredicate;
    // Deletes the folder's files the file predicate accepts (none: all), then its empty
    // subfolders the folder predicate accepts; an I/O error stops silently.
    void CleanFolder(const PathPredicate& filePredicate, const PathPredicate& folderPredicate,
                     const std::string* folder = nullptr);
    void ClearFolder(const std::string& folder) { CleanFolder(nullptr, nullptr, &folder); }
    // Keeps only the files named exactly as this version's package.
    void DeleteOtherPackages(int32_t version, const std::string& folder);
    void DeleteOtherPackages(const std::string& name, const std::string& folder);
    static bool Extract7zArchive(const std::string& archivePath, const std::string& folder);

    // Where one run reports: progress (total, done) answering false to cancel, the status
    // text, and whether a cancel was asked for.
    struct RunSink
    {
        std::function<bool(int64_t total, int64_t done)> onProgress;
        std::function<void(const std::string& text)> onStatus;
        std::function<bool()> cancelled;
        // The package is verified: progress 1.0.
        std::function<void()> onVerified;
    };
    // One update run of the current request on the calling thread: the main step of an
    // updater thread (Start's own, or the patcher's package updater's). Returns the result.
    int32_t RunUpdate(const RunSink& sink);

private:
    // 0 done, 1 cancelled or failed, 2 no space.
    int32_t DownloadPackage(const std::string& url, const std::string& folder, const std::string& path,
                            const std::function<bool(int64_t, int64_t)>& onProgress);
    bool OnProgress(int64_t total, int64_t done);
    int32_t Launch(const std::string& path);
    int32_t Platform() const { return m_Hooks.platform ? m_Hooks.platform() : 8; }

    Hooks m_Hooks;
    ClientUpdateRequest m_Request;
    std::shared_ptr<const StringTable> m_Texts;
    std::atomic<int64_t> m_TotalBytes{0};
    std::mutex m_WorkerMutex;
    std::thread m_Worker;
    std::shared_ptr<std::atomic<bool>> m_WorkerAlive;
    std::atomic<int32_t> m_Result{0};
    mutable std::mutex m_StatusMutex;
    std::string m_StatusText;
    std::atomic<bool> m_CancelRequested{false};
    std::atomic<double> m_Progress{0.0};
};
} // namespace Game
