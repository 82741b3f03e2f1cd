#pragma once
// PatcherBridge: the game's side of the native patcher. It configures it, answers its 14
// host callbacks (files, free space, questions to the player, the remembered mobile-data
// choice, local packs, downloads) and runs each long patcher operation on a worker thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/Patcher/PatcherApi.h"
#include "game/app/services/MainThreadDispatcher.h"
#include "game/systems/downloads/ClientUpdater.h"
#include "game/systems/downloads/PackManager.h"

namespace Game
{
struct PatchVersion
{
    int32_t major = -1, minor = 0, build = 0;
    static PatchVersion Invalid() { return PatchVersion{}; }
    static PatchVersion Parse(const std::string& text);
    bool IsValid() const { return major >= 0 && minor >= 0 && build >= 0; }
    static bool Less(const PatchVersion& a, const PatchVersion& b);
    static bool Greater(const PatchVersion& a, const PatchVersion& b) { return Less(b, a); }
    std::string ToText() const;
};

// The host record as the game fills it; texts absent are passed as null pointers.
struct PatcherHostConfig
{
    int32_t clientVersion[3] = {0, 0, 0};
    int32_t resBaseVersion[3] = {0, 0, 0};
    bool rollbackToBase = false;
    std::optional<std::u16string> texts[11];
    bool forceUpdate = false;
};

// The remembered answer to "download on the carrier network?".
namespace PatcherSettings
{
std::optional<bool> GetMobileDataChoice();
void SetMobileDataChoice(std::optional<bool> choice);
} // namespace PatcherSettings

struct PatcherDownloadEvents
{
    void (*fileStart)(void*, uint64_t);
    void (*fileDone)(void*);
    bool (*progress)(void*, uint64_t);
    void (*retError)(void*, int32_t);
    void (*netError)(void*, int32_t, int32_t);
};
static_assert(sizeof(PatcherDownloadEvents) == 40, "five pointers");

class PatcherBridge
{
public:
    typedef std::function<void(const std::exception_ptr&)> Handler;

    static PatcherBridge& get_Instance();

    void Init(const PatcherHostConfig& config, const std::string& tag);
    bool StartInitUpdate(Handler handler = nullptr);
    bool StartApplyLocalPacks(Handler handler = nullptr);
    bool StartUpdate(Handler handler = nullptr);
    bool StartUpdateFrom(const std::string& packPath, Handler handler = nullptr);
    bool StartNoop(Handler handler = nullptr);

    int32_t get_LastResult() const { return lastResult.load(); }
    bool get_WorkerStarted() const { return workerStarted.load(); }
    bool IsWorkerRunning();
    double get_Progress() const { return progress.load(); }
    double get_SubProgress() const { return subProgress.load(); }
    std::string get_StatusText();
    std::string get_DetailText();

    static PatchVersion GetCurrentVersion();
    static PatchVersion ReadLocalVersion();
    static PatchVersion GetNewVersion();
    static int32_t GetState();
    static int64_t GetDownloadSize();
    static std::string GetLocalPreviewText();
    static std::string GetServerPreviewText();
    static bool RequestStop();

    // Holds a copy of the value (a callback handed to native code) for the life of the
    // bridge, so whatever it captures stays reachable; answers the value. Any thread.
    template <class T> T KeepAlive(T value)
    {
        std::lock_guard<std::mutex> hold(keptLock);
        kept.push_back(std::make_shared<T>(value));
        return value;
    }
    size_t KeptCount()
    {
        std::lock_guard<std::mutex> hold(keptLock);
        return kept.size();
    }

    void Release();
    WaitSignal& GetCancelFlag();
    // Waits for the current worker to end (tests and the patch routine's last step).
    void JoinWorker();

    // Downloads and file verification.
    static std::pair<std::string, int64_t> ComputeFileMd5(const std::string& path);
    static int32_t DownloadOnce(const std::string& url, const std::string& dest, void* user,
                                const PatcherDownloadEvents& events);
    // The pack failure message's text key.
    static constexpr const char* kPackFailedKey = "patch_pack_failed";
    // Slot 13's pause between retries after a suspension.
    static constexpr int kResumeRetryPauseMs = 500;
    // The verified slot's time-out for connecting and for a stalled body.
    static constexpr int32_t kVerifiedTimeoutMs = 30000;

    // The host callbacks (registered once per slot).
    static void OnProgress(double v);
    static void OnSubProgress(double v);
    static void OnStatusText(const char* text);
    static void OnDetailText(const char* text);
    static void OnEnumerateFiles(const char* folder, void* user, PatcherSpace::PerFileFunc fn);
    static void OnDeleteFolder(const char* folder);
    static bool OnNotify();
    static bool OnCheckFreeSpace(const char* path, uint64_t bytes);
    static int32_t OnShowMessage(const char* text, int32_t kind);
    static int32_t OnQueryMobileDataChoice(bool* flag);
    static void OnSaveMobileDataChoice(bool* flag);
    static bool OnForgetAppliedPacks();
    static int32_t OnDownloadFile(const char* url, const char* dest, uint64_t timeoutMs, void* user,
                                  const PatcherSpace::DownloadEventTable* events);
    static int32_t OnDownloadVerifiedFile(const char* url, const char* dest, const char* md5, void* user,
                                          const PatcherSpace::DownloadEventTable* events);

    // The content packs the bridge applies, installs and forgets: the game's one manager
    // (tests hand their own); none when the configuration lists no packs it can read.
    std::function<PackManager*()> packs = &DefaultPacks;
    static PackManager* DefaultPacks();
    // The pack-install coroutine: installs the manager's Installing pack through the
    // patcher on the bridge's worker and ends with FinishInstall or AbortInstall.
    std::unique_ptr<Routine> CreatePackInstallRoutine(PackManager& manager);

    // Text lookup for the pack failure message (the game's text table); identity by default.
    std::function<std::string(const std::string&)> localize = [](const std::string& k) { return k; };

private:
    PatcherBridge();
    void RegisterHostCallbacks();
    bool StartWorker(std::function<void()> work, Handler handler);
    void RunWorkItem(std::function<void()> work, Handler handler);
    void ApplyLocalPacks();

    std::unique_ptr<WaitSignal> cancelFlag;
    std::mutex cancelLock;
    PatcherHostConfig hostConfig;
    std::string hostTag;
    std::atomic<int32_t> lastResult{0};
    std::atomic<bool> workerStarted{false};
    std::shared_ptr<std::thread> worker;
    std::shared_ptr<std::atomic<bool>> workerAlive;
    std::mutex workerLock;
    std::atomic<double> progress{0}, subProgress{0};
    std::mutex textLock;
    std::string statusText, detailText;
    std::mutex keptLock;
    std::vector<std::shared_ptr<void>> kept;
};

// The program package updater's status and clean-up members.
class PackageUpdater
{
public:
    std::atomic<int64_t> totalBytes{0};
    std::shared_ptr<std::thread> worker;
    std::shared_ptr<std::atomic<bool>> workerAlive;
    std::mutex workerLock;
    std::atomic<int32_t> status{0};
    // Guards both texts: the worker writes them, the main thread reads them through their accessors.
    std::mutex textLock;
    std::string messageText, secondText;
    std::atomic<bool> cancelRequested{false};
    std::atomic<double> progress{0}, secondValue{0};
    std::string downloadFolder;

    ~PackageUpdater();
    typedef std::function<bool(const std::string&)> Filter;
    void DeleteTree(const Filter& fileFilter, const Filter& folderFilter, const std::string* folder);
    void DeleteTree(const std::string& folder) { DeleteTree(nullptr, nullptr, &folder); }
    bool Cancel();
    bool IsRunning();
    int32_t GetStatus() const;
    double GetProgress() const { return progress.load(); }
    double GetSecondValue() const { return secondValue.load(); }
    // Starts the worker over a main step (the rest of the updater, outside these members).
    bool Start(std::function<int32_t(PackageUpdater&)> mainStep);
    // The client package update as the main step: the updater's current request run on
    // this worker, reporting into these members (status text, progress, total, cancel).
    bool StartClientUpdate(ClientUpdater& updater);
    std::string GetMessageText();
    std::string GetSecondText();
    void Join();
    // A total of 0 bytes gives the progress 0.
    bool OnProgress(int64_t total, int64_t received);
};
} // namespace Game
