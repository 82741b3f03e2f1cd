#pragma once
// PackManager: the optional content packs listed by the client configuration's download
// entries (name, URL, MD5). Pack files download in the background through a DownloadQueue,
// verified files move into the packs folder, and a small XML state file remembers which
// packs are downloaded (stored 0) or installed (stored 1). Installation runs through the
// patcher bridge, which the application hooks in; PackChanged reaches the main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/systems/boot/GameSettings.h"
#include "game/systems/downloads/DownloadQueue.h"

namespace Game
{
struct PackEventArgs
{
    std::string Name;
    bool Completed = false;
};

enum PackStateValue : int32_t
{
    kPackNotListed = -1,
    kPackAbsent = 0,
    kPackDownloaded = 1,
    kPackInstalled = 2,
};

class PackManager
{
public:
    typedef std::function<void(PackManager&, const PackEventArgs&)> PackHandler;
    // What the application provides: the hand-over to the main thread (without one, posted
    // actions wait for RunPosted), whether the start-up settings forbid installing, and the
    // start of the patcher bridge's install coroutine (false when there is no bridge).
    struct Hooks
    {
        std::function<void(std::function<void()>)> postToMain;
        std::function<bool()> installForbidden;
        std::function<bool(PackManager&, const std::string& name)> startInstall;
    };

    static constexpr const char* kSubfolder = "content";
    static constexpr const char* kPacksFolderName = "packs";
    static constexpr const char* kDownloadFolderName = "downloads";
    static constexpr const char* kStateFileName = "pack_states.xml";
    static constexpr const char* kStateRootTag = "packstates";
    static constexpr const char* kStateChildTag = "pack";
    static constexpr const char* kStateAttribute = "state";

    PackManager(std::string dataFolder, std::vector<DownloadEntry> entries, Hooks hooks = Hooks());
    ~PackManager();
    PackManager(const PackManager&) = delete;
    PackManager& operator=(const PackManager&) = delete;

    // The one manager of the game, made on first use from SetDefaults' folder and hooks and
    // the configuration's download entries.
    static PackManager& Instance();
    // The engine's shut-down (registered as a shut-down function): the manager, when one was
    // made, stops its downloads and waits for its worker before the exit handlers run.
    static void StopDownloads();
    static void SetDefaults(std::string dataFolder, Hooks hooks);

    const std::vector<DownloadEntry>& Entries() const { return m_Entries; }
    bool FindEntry(const std::string& name, DownloadEntry& entry) const;
    int32_t GetState(const std::string& name) const;
    bool StartDownload(const std::string& name);
    bool StopDownload(const std::string& name);
    bool GetDownloadInfo(const std::string& name, DownloadTaskInfo& info) const;
    void Install(const std::string& name);
    std::optional<std::string> Installing() const;
    void EndInstall(const std::string& name, bool success);
    void FinishInstall(const std::string& name) { EndInstall(name, true); }
    void AbortInstall(const std::string& name) { EndInstall(name, false); }
    // Installed packs become absent again; answers whether the state file was saved.
    bool ForgetInstalled();
    // Records the pack as installed, saves, and drops pack files no longer needed (the end
    // of a successful installation, also for packs the patcher applied on its own run).
    void MarkInstalled(const std::string& name);
    // The patcher bridge's start of its install coroutine, used when the hooks bring none;
    // registered once the bridge exists.
    typedef std::function<bool(PackManager&, const std::string& name)> InstallStarter;
    static void SetInstallStarter(InstallStarter starter);
    static bool HasInstallStarter();
    // Returns once any state change running on another thread has ended.
    void Synchronize() const;
    std::string PackPath(const std::string& name) const;
    bool LoadStates();
    bool SaveStates();
    // PackChanged subscribers, called in the order they were added. Add answers the
    // subscription to remove (never 0); removing one that is not subscribed does nothing.
    int32_t AddPackChanged(PackHandler handler);
    void RemovePackChanged(int32_t subscription);
    // Drops every subscriber and adds this one (none for an empty handler).
    void SetPackChanged(PackHandler handler);
    // Runs the actions posted for the main thread when no postToMain hook is set.
    size_t RunPosted();

    std::string PacksFolder() const;
    std::string DownloadFolder() const;
    std::string StateFilePath() const;
    // A name that can stand as a file name in the packs folder.
    static bool IsPlainFileName(const std::string& name);

private:
    void OnTaskChanged(const DownloadTaskArgs& args);
    void DeleteStaleFiles();
    void PostToMain(std::function<void()> action);
    void RaisePackChanged(const PackEventArgs& args);

    std::string m_DataFolder;
    std::vector<DownloadEntry> m_Entries;
    Hooks m_Hooks;
    mutable std::mutex m_Mutex;
    std::map<std::string, int32_t> m_States;
    // Keeps state file writes in order: a snapshot never overwrites a newer one.
    std::mutex m_SaveMutex;
    std::optional<std::string> m_Installing;
    std::mutex m_HandlerMutex;
    std::vector<std::pair<int32_t, PackHandler>> m_PackChanged;
    int32_t m_NextSubscription = 1;
    std::mutex m_PostedMutex;
    std::deque<std::function<void()>> m_Posted;
    // Last: the queue's worker ends before the rest goes away.
    std::unique_ptr<DownloadQueue> m_Queue;
};
} // namespace Game
