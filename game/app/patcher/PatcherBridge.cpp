/*
 * Connects the native patcher, which calls back through plain functions, to the game's pack
 * manager, dialogs and main thread. The Start methods hand one operation at a time to StartWorker,
 * which runs it on a detached thread; the operation leaves its code in lastResult, to be read once
 * IsWorkerRunning answers false. Callbacks reach the single bridge through get_Instance and, once
 * a worker has been started, pass free-space checks and message boxes to the main thread and wait
 * for the answer. Release waits for the worker to end before it releases the patcher.
 */
#include "game/app/patcher/PatcherBridge.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>

#include "game/app/AppClock.h"
#include "game/app/AppLog.h"
#include "game/app/patcher/PatcherDialogs.h"
#include "game/app/services/SmallUtilities.h"
#include "game/systems/downloads/Md5Hash.h"

namespace fs = std::filesystem;

namespace Game
{
// ---- small types ------------------------------------------------------------------------

PatchVersion PatchVersion::Parse(const std::string& text)
{
    PatchVersion v;
    int32_t parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i)
    {
        size_t dot = text.find('.', start);
        if ((i < 2) != (dot != std::string::npos))
            return Invalid();
        std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty())
            return Invalid();
        try
        {
            size_t used = 0;
            long long n = std::stoll(part, &used);
            // stoll stops at the first character it cannot use, so "3b" gives 3 with used = 1 and
            // fails the length test. Text without a number, or one too large for long long, throws
            // and ends in the catch below.
            if (used != part.size() || n < INT32_MIN || n > INT32_MAX)
                return Invalid();
            parts[i] = static_cast<int32_t>(n);
        }
        catch (...)
        {
            return Invalid();
        }
        start = dot + 1;
    }
    v.major = parts[0];
    v.minor = parts[1];
    v.build = parts[2];
    return v;
}

// Compares major, then minor, then build, so 1.9.9 is below 2.0.0. Invalid() is -1, 0, 0 and
// therefore sorts below every valid version.
bool PatchVersion::Less(const PatchVersion& a, const PatchVersion& b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    return a.build < b.build;
}

std::string PatchVersion::ToText() const
{
    if (!IsValid())
        return "unknown";
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

namespace
{
std::mutex g_SettingsLock;
// Held in memory only. An empty optional means that no answer is remembered, which
// OnQueryMobileDataChoice treats differently from a stored false.
std::optional<bool> g_MobileChoice;
} // namespace

std::optional<bool> PatcherSettings::GetMobileDataChoice()
{
    std::lock_guard<std::mutex> lock(g_SettingsLock);
    return g_MobileChoice;
}

void PatcherSettings::SetMobileDataChoice(std::optional<bool> choice)
{
    std::lock_guard<std::mutex> lock(g_SettingsLock);
    g_MobileChoice = choice;
}

// ---- the bridge ---------------------------------------------------------------------------

PatcherBridge& PatcherBridge::get_Instance()
{
    // Made on first use and never deleted, so a detached worker or a late callback does not meet a
    // destroyed bridge while the program exits.
    static PatcherBridge* instance = new PatcherBridge();
    return *instance;
}

PatcherBridge::PatcherBridge()
{
    RegisterHostCallbacks();
    // Packs install through the bridge from now on.
    PackManager::SetInstallStarter([](PackManager& manager, const std::string&) {
        MainThreadDispatcher::Post(get_Instance().CreatePackInstallRoutine(manager));
        return true;
    });
}

// Turns an exception from the manager into a null pointer, which ApplyLocalPacks and
// OnForgetAppliedPacks take to mean that there are no packs.
PackManager* PatcherBridge::DefaultPacks()
{
    try
    {
        return &PackManager::Instance();
    }
    catch (const std::exception& e)
    {
        AppLog::Warning(std::string("PatcherBridge: no content packs: ") + e.what());
        return nullptr;
    }
}

// A step returns true to be called again and false to end. The first step checks the pack and
// starts the worker; later steps poll the worker and then close the installation according to
// lastResult. The manager is captured by reference, so it must outlive the routine.
std::unique_ptr<Routine> PatcherBridge::CreatePackInstallRoutine(PackManager& manager)
{
    struct Run
    {
        std::string name;
        bool started = false;
    };
    // Shared, so that the name and the started mark last from one step to the next even if the
    // lambda is copied.
    auto run = std::make_shared<Run>();
    return std::make_unique<LambdaRoutine>([this, &manager, run](LambdaRoutine&) {
        if (!run->started)
        {
            std::optional<std::string> name = manager.Installing();
            if (!name)
                return false;
            run->name = *name;
            if (manager.GetState(run->name) != kPackDownloaded)
            {
                manager.AbortInstall(run->name);
                return false;
            }
            const std::string path = manager.PackPath(run->name);
            const std::string packName = run->name;
            lastResult = 0;
            // One patcher operation at a time: a busy bridge ends the installation unfinished.
            if (!StartWorker(
                    [this, path, packName] {
                        std::u16string p = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(path));
                        std::u16string n = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(packName));
                        lastResult = patcher_UpdateFrom(p.c_str(), n.c_str(), 0.0, 1.0);
                    },
                    [](const std::exception_ptr&) {}))
            {
                AppLog::Warning("PatcherBridge: the pack " + packName + " cannot be installed while the patcher works");
                manager.AbortInstall(packName);
                return false;
            }
            run->started = true;
            return true;
        }
        // The work stores its code in lastResult before RunWorkItem clears the worker pointer, so
        // a code read after this test is the final one.
        if (IsWorkerRunning())
            return true;
        if (lastResult.load() == 0)
            manager.FinishInstall(run->name);
        else
        {
            AppLog::Warning("PatcherBridge: the pack " + run->name + " was not installed (" +
                            std::to_string(lastResult.load()) + ")");
            manager.AbortInstall(run->name);
        }
        return false;
    });
}

// Slots 3 and 6 take an untyped pointer: the compiler cannot check OnDetailText and OnNotify
// against the signatures the patcher calls, so a change to either must be matched by hand.
void PatcherBridge::RegisterHostCallbacks()
{
    patcher_SetHostCallback0(OnProgress);
    patcher_SetHostCallback1(OnSubProgress);
    patcher_SetHostCallback2(OnStatusText);
    patcher_SetHostCallback3(reinterpret_cast<void*>(OnDetailText));
    patcher_SetHostCallback4(OnEnumerateFiles);
    patcher_SetHostCallback5(OnDeleteFolder);
    patcher_SetHostCallback12(OnDownloadFile);
    patcher_SetHostCallback13(OnDownloadVerifiedFile);
    patcher_SetHostCallback7(OnCheckFreeSpace);
    patcher_SetHostCallback8(OnShowMessage);
    patcher_SetHostCallback9(OnQueryMobileDataChoice);
    patcher_SetHostCallback10(OnSaveMobileDataChoice);
    patcher_SetHostCallback11(OnForgetAppliedPacks);
    patcher_SetHostCallback6(reinterpret_cast<void*>(OnNotify));
}

void PatcherBridge::Init(const PatcherHostConfig& config, const std::string& tag)
{
    // The pack manager reads the configuration: made here, on the main thread, before a
    // worker needs it.
    packs();
    hostConfig = config;
    hostTag = tag;
    PatcherSpace::PatcherHostConfig native{};
    native.minVersion = {config.clientVersion[0], config.clientVersion[1], config.clientVersion[2]};
    native.baseVersion = {config.resBaseVersion[0], config.resBaseVersion[1], config.resBaseVersion[2]};
    native.resetOnBaseDowngrade = config.rollbackToBase ? 1 : 0;
    native.preview = config.forceUpdate ? 1 : 0;
    // Sized once, before any pointer is taken: a short string keeps its characters inside the
    // object, so a vector that grew and moved its elements would leave earlier c_str pointers
    // dangling.
    std::vector<std::u16string> buffers(11);
    for (int k = 0; k < 11; ++k)
        if (config.texts[k])
        {
            buffers[k] = *config.texts[k];
            native.texts[k] = buffers[k].c_str();
        }
    patcher_Init(&native);
}

// Made on the first request under its own lock, since the worker's callbacks and Release may ask
// at the same time. The object is not replaced afterwards, so the returned reference stays valid.
WaitSignal& PatcherBridge::GetCancelFlag()
{
    std::lock_guard<std::mutex> lock(cancelLock);
    if (!cancelFlag)
        cancelFlag = std::make_unique<WaitSignal>();
    return *cancelFlag;
}

bool PatcherBridge::StartWorker(std::function<void()> work, Handler handler)
{
    // Set before the thread exists, because the callbacks the work triggers use it to decide
    // whether to go through the main thread. It stays true after the worker ends.
    workerStarted = true;
    // Held until after detach: a very short work item then has to wait in RunWorkItem and cannot
    // clear the worker pointer before it is assigned and detached.
    std::lock_guard<std::mutex> lock(workerLock);
    if (worker && workerAlive && workerAlive->load())
        return false;
    // Each worker owns its flag. A finished worker clears the pointer first and its flag a moment
    // later, so a new worker may already have started in between; the old one then still clears
    // only its own flag.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    workerAlive = alive;
    worker = std::make_shared<std::thread>([this, work, handler, alive] {
        RunWorkItem(work, handler);
        alive->store(false);
    });
    worker->detach();
    return true;
}

// Runs on the worker thread, and so does the handler. Nothing may escape from here, since an
// exception leaving a thread function ends the program; what the handler itself throws is
// therefore dropped too.
void PatcherBridge::RunWorkItem(std::function<void()> work, Handler handler)
{
    try
    {
        work();
    }
    catch (...)
    {
        if (handler)
        {
            try
            {
                handler(std::current_exception());
            }
            catch (...)
            {
            }
        }
    }
    std::lock_guard<std::mutex> lock(workerLock);
    worker.reset();
}

bool PatcherBridge::IsWorkerRunning()
{
    std::lock_guard<std::mutex> lock(workerLock);
    return worker && workerAlive && workerAlive->load();
}

// Polls the flag because a detached thread cannot be joined. The lock is released before the wait,
// as the worker needs it to finish. Called on the worker itself, this would never return.
void PatcherBridge::JoinWorker()
{
    std::shared_ptr<std::atomic<bool>> alive;
    {
        std::lock_guard<std::mutex> lock(workerLock);
        alive = workerAlive;
    }
    while (alive && alive->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool PatcherBridge::StartInitUpdate(Handler handler)
{
    lastResult = 0;
    return StartWorker([this] { lastResult = patcher_InitUpdate(); }, handler);
}

bool PatcherBridge::StartApplyLocalPacks(Handler handler)
{
    lastResult = 0;
    return StartWorker([this] { ApplyLocalPacks(); }, handler);
}

bool PatcherBridge::StartUpdate(Handler handler)
{
    lastResult = 0;
    return StartWorker([this] { lastResult = patcher_Update(); }, handler);
}

bool PatcherBridge::StartUpdateFrom(const std::string& packPath, Handler handler)
{
    lastResult = 0;
    // The path is captured by value because the worker runs on after this call has returned. The
    // whole progress range, 0 to 1, goes to this one pack, and no pack name is passed.
    return StartWorker(
        [this, packPath] {
            std::u16string path = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(packPath));
            lastResult = patcher_UpdateFrom(path.c_str(), nullptr, 0.0, 1.0);
        },
        handler);
}

bool PatcherBridge::StartNoop(Handler handler)
{
    lastResult = 0;
    return StartWorker([this] { lastResult = patcher_Noop(); }, handler);
}

// Runs on the worker. The downloaded packs are listed first and then applied one after another,
// each with a share of the progress range that matches its file size.
void PatcherBridge::ApplyLocalPacks()
{
    PackManager* packManager = packs();
    if (packManager == nullptr)
        return;
    PackManager& manager = *packManager;
    struct Item
    {
        std::string name, path, message;
        int64_t length;
    };
    std::vector<Item> items;
    for (const DownloadEntry& entry : manager.Entries())
        if (manager.GetState(entry.key) == kPackDownloaded)
            items.push_back({entry.key, manager.PackPath(entry.key), entry.text2, 0});
    int64_t total = 0;
    for (Item& it : items)
    {
        std::error_code ec;
        auto size = fs::file_size(it.path, ec);
        // A file whose size cannot be read counts as 0 bytes, so it gets no share of the range but
        // is still handed to the patcher.
        it.length = ec ? 0 : static_cast<int64_t>(size);
        total += it.length;
    }
    int64_t done = 0;
    for (const Item& it : items)
    {
        // With nothing to measure by, each pack covers the whole range.
        double from = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
        // For packs of 100 and 300 bytes the total is 400: the first runs from 0 to 0.25 and the
        // second from 0.25 to 1.
        double to = total > 0 ? static_cast<double>(done + it.length) / static_cast<double>(total) : 1.0;
        std::u16string path = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(it.path));
        std::u16string name = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(it.name));
        int32_t r = patcher_UpdateFrom(path.c_str(), name.c_str(), from, to);
        if (r == 0)
        {
            manager.MarkInstalled(it.name);
            AppLog::Info("PatcherBridge: the pack " + it.name + " is installed");
        }
        else if (r == 3)
        {
            // Code 3 ends the whole run and is passed on in lastResult. Any other failure shows a
            // message and goes on with the next pack, leaving lastResult as it was.
            lastResult = 3;
            return;
        }
        else
        {
            std::string message = localize(kPackFailedKey) + it.message;
            auto holder = std::make_shared<GenericHolder<int32_t>>();
            MainThreadDispatcher::RunAndWait(std::make_unique<MessageBoxRoutine>(message, 1, holder), nullptr);
        }
        // Advanced after a failed pack as well, so the next pack starts where its own share
        // begins.
        done += it.length;
    }
}

// Returns a copy made under the lock, because the patcher's callback may replace the text at any
// moment.
std::string PatcherBridge::get_StatusText()
{
    std::lock_guard<std::mutex> lock(textLock);
    return statusText;
}

std::string PatcherBridge::get_DetailText()
{
    std::lock_guard<std::mutex> lock(textLock);
    return detailText;
}

static PatchVersion FromTriple(const PatcherSpace::VersionTriple& t) { return PatchVersion{t.major, t.minor, t.build}; }
static std::string FromU16(const char16_t* text)
{
    return PatcherSpace::WideToUtf8(PatcherSpace::WideFromUtf16z(text));
}

PatchVersion PatcherBridge::GetCurrentVersion() { return FromTriple(patcher_GetCurrentVersion()); }
PatchVersion PatcherBridge::ReadLocalVersion() { return FromTriple(patcher_ReadLocalVersion()); }
PatchVersion PatcherBridge::GetNewVersion() { return FromTriple(patcher_GetNewVersion()); }
int32_t PatcherBridge::GetState() { return patcher_GetState(); }
int64_t PatcherBridge::GetDownloadSize() { return patcher_GetDownloadSize(); }
std::string PatcherBridge::GetLocalPreviewText() { return FromU16(patcher_GetLocalPreviewText()); }
std::string PatcherBridge::GetServerPreviewText() { return FromU16(patcher_GetServerPreviewText()); }

// Only passes the request on and returns at once; whoever needs the worker gone has to wait with
// JoinWorker or poll IsWorkerRunning.
bool PatcherBridge::RequestStop()
{
    patcher_RequestStop();
    return true;
}

void PatcherBridge::Release()
{
    // Set before the wait below, because the worker may be inside a callback that waits for the
    // main thread with this flag, and that thread may be the one blocked here.
    GetCancelFlag().Set();
    patcher_RequestStop();
    std::shared_ptr<std::thread> taken;
    std::shared_ptr<std::atomic<bool>> alive;
    {
        // Only the copies are taken under the lock. Holding it during the wait would block the
        // worker in RunWorkItem, and its flag would never clear.
        std::lock_guard<std::mutex> lock(workerLock);
        taken = worker;
        alive = workerAlive;
    }
    if (taken)
    {
        AppLog::Info("PatcherBridge: waiting for the patcher worker to stop");
        while (alive && alive->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        AppLog::Info("PatcherBridge: patcher worker stopped");
    }
    {
        std::lock_guard<std::mutex> lock(workerLock);
        if (worker == taken)
            worker.reset();
    }
    // Comes after the wait, since the worker runs inside the patcher until its operation returns.
    patcher_Release();
    hostConfig = PatcherHostConfig();
}

// ---- host callbacks ------------------------------------------------------------------------

void PatcherBridge::OnProgress(double v) { get_Instance().progress = v; }
// Both progress values are atomics, so the game can read them during an operation without taking a
// lock.
void PatcherBridge::OnSubProgress(double v) { get_Instance().subProgress = v; }

void PatcherBridge::OnStatusText(const char* text)
{
    PatcherBridge& b = get_Instance();
    std::lock_guard<std::mutex> lock(b.textLock);
    // Copied, as the pointer belongs to the caller; null becomes an empty text, because a
    // std::string must not be assigned from a null pointer.
    b.statusText = text ? text : "";
}

void PatcherBridge::OnDetailText(const char* text)
{
    PatcherBridge& b = get_Instance();
    std::lock_guard<std::mutex> lock(b.textLock);
    b.detailText = text ? text : "";
}

// Reports the regular files directly in the folder, without descending. A folder that cannot be
// opened reports nothing, and exceptions stop here so that they do not unwind into the native
// caller.
void PatcherBridge::OnEnumerateFiles(const char* folder, void* user, PatcherSpace::PerFileFunc fn)
{
    try
    {
        std::error_code ec;
        fs::directory_iterator it(folder ? folder : "", ec), end;
        for (; !ec && it != end; it.increment(ec))
        {
            // An error on one entry skips just that entry: increment sets ec afresh before the
            // loop condition tests it.
            if (!it->is_regular_file(ec))
                continue;
            std::string path = it->path().string();
            patcher_InvokeFileFunc(fn, user, path.c_str());
        }
    }
    catch (...)
    {
    }
}

void PatcherBridge::OnDeleteFolder(const char* folder)
{
    std::error_code ec;
    // Null and empty paths are ignored. A folder that does not exist is no error for remove_all,
    // and other errors are dropped, as the callback returns nothing.
    if (folder && *folder)
        fs::remove_all(folder, ec);
}

bool PatcherBridge::OnNotify()
{
    AppLog::Info("PatcherBridge: resource base synchronised");
    return true;
}

bool PatcherBridge::OnCheckFreeSpace(const char* path, uint64_t bytes)
{
    PatcherBridge& b = get_Instance();
    std::string p = path ? path : "";
    try
    {
        // Before the first worker starts, the check runs directly on the calling thread; waiting
        // for the main thread from the main thread itself would block.
        if (!b.workerStarted)
            return DiskSpace::HasFreeSpace(p, bytes);
        // Shared with the action, so the action still writes to a live object if the wait ends
        // early; the answer is then the initial false.
        auto answer = std::make_shared<std::atomic<bool>>(false);
        MainThreadDispatcher::RunActionAndWait([answer, p, bytes] { *answer = DiskSpace::HasFreeSpace(p, bytes); },
                                               &b.GetCancelFlag());
        return answer->load();
    }
    catch (...)
    {
        return false;
    }
}

int32_t PatcherBridge::OnShowMessage(const char* text, int32_t kind)
{
    PatcherBridge& b = get_Instance();
    std::string message = text ? text : "";
    try
    {
        // Before the first worker starts, the box is shown without waiting for the player and the
        // answer is 0. Afterwards the worker waits, and the holder brings back the player's
        // answer.
        if (!b.workerStarted)
        {
            MessageBox::Show(message, kind, nullptr);
            return 0;
        }
        auto holder = std::make_shared<GenericHolder<int32_t>>();
        MainThreadDispatcher::RunAndWait(std::make_unique<MessageBoxWaitRoutine>(message, kind, holder),
                                         &b.GetCancelFlag());
        return holder->value;
    }
    catch (...)
    {
        return 0;
    }
}

// A remembered choice is written to the flag and gives 0. Without one the flag becomes true, and
// the result is 1 on a cellular connection and 0 otherwise. A null flag gives 0 and writes
// nothing.
int32_t PatcherBridge::OnQueryMobileDataChoice(bool* flag)
{
    if (!flag)
        return 0;
    if (auto choice = PatcherSettings::GetMobileDataChoice())
    {
        *flag = *choice;
        return 0;
    }
    *flag = true;
    return AppClock::IsOnCellular() ? 1 : 0;
}

// A null flag keeps the remembered choice as it is. After a save, OnQueryMobileDataChoice returns
// 0 even on a cellular connection.
void PatcherBridge::OnSaveMobileDataChoice(bool* flag)
{
    if (flag)
        PatcherSettings::SetMobileDataChoice(*flag);
}

bool PatcherBridge::OnForgetAppliedPacks()
{
    try
    {
        // Without a pack list nothing is installed: there is nothing to forget.
        PackManager* manager = get_Instance().packs();
        return manager == nullptr || manager->ForgetInstalled();
    }
    catch (...)
    {
        // An exception counts as a failure to forget and is kept from reaching the native caller.
        return false;
    }
}
} // namespace Game
