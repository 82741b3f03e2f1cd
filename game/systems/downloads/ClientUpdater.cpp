#include "game/systems/downloads/ClientUpdater.h"

#include <spawn.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "QuarnEngine/Quarn/Patcher/PatcherApi.h"
#include "QuarnEngine/Quarn/Patcher/PatcherText.h"
#include "Runtime/Core/StartupCallbacks.h"
#include "game/lua/LuaLog.h"
#include "game/systems/downloads/FileDownloader.h"
#include "game/systems/downloads/Md5Hash.h"

extern char** environ;

namespace Game
{
namespace fs = std::filesystem;

namespace
{
// The updater Instance made; cleared by its destructor.
std::atomic<ClientUpdater*> g_MadeUpdater{nullptr};

// An update left running to the exit handlers would go on downloading, on its own thread,
// while the statics it uses are destroyed. Run first among the shut-down functions.
void* g_UpdaterShutdownRegistration =
    RegisterStartupCallbacks(&g_UpdaterShutdownRegistration, nullptr, &ClientUpdater::StopRunning, 1000);
} // namespace

ClientUpdater& ClientUpdater::Instance()
{
    static ClientUpdater updater;
    g_MadeUpdater.store(&updater);
    return updater;
}

void ClientUpdater::StopRunning()
{
    if (ClientUpdater* updater = g_MadeUpdater.load())
    {
        updater->Cancel();
        updater->Join();
    }
}

ClientUpdater::~ClientUpdater()
{
    ClientUpdater* self = this;
    g_MadeUpdater.compare_exchange_strong(self, nullptr);
    Cancel();
    Join();
}

void ClientUpdater::SetRequest(const ClientUpdateRequest& request)
{
    m_Request = request;
    m_Texts = request.texts;
}

void ClientUpdater::ClearRequest()
{
    m_Request = ClientUpdateRequest();
    m_Texts.reset();
}

std::string ClientUpdater::StatusText() const
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_StatusText;
}

bool ClientUpdater::Start(std::function<void(const std::exception&)> onError)
{
    std::lock_guard<std::mutex> lock(m_WorkerMutex);
    // The run's state is reset only when a run starts: a second Start must not drop a Cancel.
    if (m_WorkerAlive && m_WorkerAlive->load())
        return false;
    if (m_Worker.joinable())
        m_Worker.join();
    m_Result.store(0);
    m_CancelRequested.store(false);
    m_TotalBytes.store(0);
    m_Progress.store(0.0);
    auto alive = std::make_shared<std::atomic<bool>>(true);
    m_WorkerAlive = alive;
    try
    {
        m_Worker = std::thread([this, alive, onError]() {
            try
            {
                RunSink sink;
                sink.onProgress = [this](int64_t total, int64_t done) { return OnProgress(total, done); };
                sink.onStatus = [this](const std::string& text) {
                    std::lock_guard<std::mutex> lock(m_StatusMutex);
                    m_StatusText = text;
                };
                sink.cancelled = [this]() { return m_CancelRequested.load(); };
                sink.onVerified = [this]() { m_Progress.store(1.0); };
                m_Result.store(RunUpdate(sink));
            }
            catch (const std::exception& e)
            {
                // An error that ends the run is a failed run, never "started".
                m_Result.store(kFailed);
                if (onError)
                    onError(e);
                else
                    LuaLog::Error(std::string("ClientUpdater: the update failed: ") + e.what());
            }
            alive->store(false);
        });
    }
    catch (const std::system_error& e)
    {
        alive->store(false);
        LuaLog::Error(std::string("ClientUpdater: no update thread: ") + e.what());
        return false;
    }
    return true;
}

bool ClientUpdater::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_WorkerMutex);
    return m_WorkerAlive && m_WorkerAlive->load();
}

void ClientUpdater::Join()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_WorkerMutex);
        worker = std::move(m_Worker);
    }
    if (worker.joinable())
        worker.join();
}

std::string ClientUpdater::PackageName(int32_t version) const
{
    std::string name = kPackagePrefix + std::to_string(version);
    const int32_t platform = Platform();
    if (platform == 2 || platform == 7)
        name += kWindowsSuffix;
    else if (platform == 11)
        name += kAndroidSuffix;
    return name;
}

bool ClientUpdater::VerifyPackage(const std::string& path, const std::string& md5)
{
    bool matches = false;
    {
        std::ifstream in(path, std::ios::binary);
        if (in)
        {
            try
            {
                Md5Hash hash;
                matches = Md5Hash::ToHex(hash.ComputeHash(in)) == md5;
            }
            catch (const std::exception&)
            {
                matches = false;
            }
        }
    }
    if (!matches)
        TryDelete(path);
    return matches;
}

void ClientUpdater::TryDelete(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

void ClientUpdater::CleanFolder(const PathPredicate& filePredicate, const PathPredicate& folderPredicate,
                                const std::string* folder)
{
    const std::string target = folder ? *folder : m_Request.folder;
    try
    {
        std::vector<fs::path> files, folders;
        for (const fs::directory_entry& entry : fs::directory_iterator(target))
        {
            if (entry.is_directory())
                folders.push_back(entry.path());
            else
                files.push_back(entry.path());
        }
        for (const fs::path& file : files)
            if (!filePredicate || filePredicate(file.string()))
                fs::remove(file);
        // Not recursive: a folder that still holds something stops the clean-up.
        for (const fs::path& sub : folders)
            if (!folderPredicate || folderPredicate(sub.string()))
                fs::remove(sub);
    }
    catch (const fs::filesystem_error&)
    {
    }
}

void ClientUpdater::DeleteOtherPackages(int32_t version, const std::string& folder)
{
    DeleteOtherPackages(PackageName(version), folder);
}

void ClientUpdater::DeleteOtherPackages(const std::string& name, const std::string& folder)
{
    LuaLog::Info("ClientUpdater: keeping only the package " + name);
    // Every path naming the package stays, its resume record among them.
    CleanFolder([&name](const std::string& path) { return path.find(name) == std::string::npos; }, nullptr,
                &folder);
}

bool ClientUpdater::Extract7zArchive(const std::string& archivePath, const std::string& folder)
{
    const std::u16string archive = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(archivePath));
    const std::u16string destination = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(folder));
    return patcher_Extract7zArchive(archive.c_str(), destination.c_str()) != 0;
}

bool ClientUpdater::OnProgress(int64_t total, int64_t done)
{
    m_TotalBytes.store(total);
    // No announced length (or none at all) only reports at the end.
    m_Progress.store(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
    return !m_CancelRequested.load();
}

int32_t ClientUpdater::RunUpdate(const RunSink& sink)
{
    auto status = [&](const char* key) {
        if (sink.onStatus)
            sink.onStatus(m_Texts ? m_Texts->Lookup(key) : std::string(key));
    };
    auto progress = [&](int64_t total, int64_t done) { return !sink.onProgress || sink.onProgress(total, done); };
    const std::string name = PackageName(m_Request.version);
    const std::string path = m_Request.folder + kSeparator + name;
    std::error_code ec;
    bool verified = false;
    if (fs::exists(path, ec))
    {
        status(kVerifyingKey);
        if (VerifyPackage(path, m_Request.md5))
        {
            LuaLog::Info("ClientUpdater: the package is already here: " + path);
            verified = true;
        }
    }
    if (!verified)
    {
        status(kDownloadingKey);
        fs::create_directories(m_Request.folder, ec);
        LuaLog::Info("ClientUpdater: fetching " + m_Request.url + " to " + path);
        const int32_t code = DownloadPackage(m_Request.url, m_Request.folder, path, progress);
        if (sink.cancelled && sink.cancelled())
            return kCancelled;
        if (code == 2)
            return kNoSpace;
        if (code == 1)
        {
            status(kDownloadFailedKey);
            return kFailed;
        }
        status(kVerifyingKey);
        if (!VerifyPackage(path, m_Request.md5))
            return kFailed;
    }
    if (sink.onVerified)
        sink.onVerified();
    LuaLog::Info("ClientUpdater: the package is verified: " + path);
    return Launch(path);
}

int32_t ClientUpdater::DownloadPackage(const std::string& url, const std::string& folder, const std::string& path,
                                       const std::function<bool(int64_t, int64_t)>& onProgress)
{
    FileDownloader downloader;
    bool spacePending = true, cancelled = false, noSpace = false;
    downloader.ProgressChanged = [&](FileDownloader& self, const DownloadProgressArgs& args) {
        if (onProgress && !onProgress(args.Total, args.Done))
        {
            cancelled = true;
            self.Cancel();
        }
        if (!spacePending)
            return;
        spacePending = false;
        bool enough = true;
        auto check = [&]() {
            int64_t free = 0;
            if (m_Hooks.freeSpace)
                free = m_Hooks.freeSpace(folder);
            else
            {
                std::error_code ec;
                const fs::space_info space = fs::space(folder, ec);
                free = ec ? INT64_MAX : static_cast<int64_t>(space.available);
            }
            enough = free >= args.Total;
        };
        if (m_Hooks.runOnMainAndWait)
            m_Hooks.runOnMainAndWait(check);
        else
            check();
        if (!enough)
        {
            LuaLog::Warning("ClientUpdater: not enough free storage for the package");
            noSpace = true;
            self.Cancel();
        }
    };
    LuaLog::Info("ClientUpdater: downloading " + url + " to " + path);
    try
    {
        downloader.Download(url, path);
    }
    catch (const DownloadWebError& e)
    {
        LuaLog::Error(std::string("ClientUpdater: the package download failed: ") + e.what());
        return 1;
    }
    catch (const DownloadArgumentError& e)
    {
        LuaLog::Error(std::string("ClientUpdater: the package cannot be downloaded: ") + e.what());
        return 1;
    }
    catch (const fs::filesystem_error& e)
    {
        LuaLog::Error(std::string("ClientUpdater: the package cannot be downloaded: ") + e.what());
        return 1;
    }
    if (noSpace)
        return 2;
    if (cancelled)
        return 1;
    return 0;
}

int32_t ClientUpdater::Launch(const std::string& path)
{
    const int32_t platform = Platform();
    if (platform != 2 && platform != 7)
        return kFailed;
    std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>(kLaunchArgument), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    {
        // Not started is a failed run, never "started".
        LuaLog::Error("ClientUpdater: the package could not be started: " + path);
        return kFailed;
    }
    return kStarted;
}
} // namespace Game
