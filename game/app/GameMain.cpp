/*
 * Runs the game's life from launch to restart. Start builds the Lua state, paths and services.
 * StepRoutine then carries the intro and start-up as a state machine, one step per call, until the
 * started flag is set. From then on Update and LateUpdate drive timers, frame services and the Lua
 * callbacks, and a requested restart closes everything in a fixed order. The Lua state is shared
 * by all of these through a global holder, so code that runs between steps must leave its stack as
 * it found it.
 */
#include "game/app/GameMain.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "base/FormatString.h"
#include "game/app/AppClock.h"
#include "game/app/AppLog.h"
#include "game/app/services/AppServices.h"
#include "game/app/services/BiLogNative.h"
#include "game/app/services/ServiceFrame.h"
#include "game/app/ChannelSettings.h"
#include "game/app/GameHost.h"
#include "game/app/LaunchConfig.h"
#include "game/app/services/LogServices.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/native/LuaHostBridge.h"
#include "game/lua/native/ProfilerHooks.h"
#include "game/lua/native/NativeFiles.h"
#include "game/net/NetSession.h"
#include "game/lua/LuaException.h"
#include "game/systems/data/DeviceInfo.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/downloads/ClientUpdater.h"
#include "game/systems/downloads/PackManager.h"
#include "game/app/services/SmallUtilities.h"
#include "game/ui-glue/markup/MarkupText.h"
#include "platform/services/CrashReporter.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Text.h"

namespace Game
{
float GameMain::frameTime = 0.0f;
// Update refreshes this, and LateUpdate passes the same value on, so both halves of a frame see
// one delta.
float GameMain::frameDelta = 0.0f;
// Set in Start and cleared by the destructor. The static getters and hooks read it at call time
// and have to cope with null.
GameMain* GameMain::instance = nullptr;
std::optional<std::string> GameMain::statusMessage;
bool GameMain::restartRequested = false;
int32_t GameMain::progressStep = 0;

namespace
{
// Analytics milestone codes of the start.
const char* const kCodeStart1 = "start_1";
const char* const kCodeStart2 = "start_2";
const char* const kCodeStart3 = "start_3";
const char* const kCodeMovie1 = "movie_1";
const char* const kCodeMovie2 = "movie_2";
const char* const kCodeNetwork = "network";
const char* const kCodePhase0 = "startup_0";
const char* const kCodePhase1 = "startup_1";
const char* const kCodePhase2 = "startup_2";
const char* const kCodePhase4 = "startup_4";
const char* const kCodeStarted = "startup_done";
const char* const kCodeRestart = "restart";
const char* const kCodePause = "pause";
const char* const kModuleName = "game";
// A bundle of the models package: bundles are read from the opened packages, and a name
// outside every package's folder would only ever be found as a loose patched file.
const char* const kPhase1Asset = "models/startup_assets";

bool StartsWithPrefix(const std::string& value)
{
    // A search limited to position 0 matches only at the beginning, so a prefix further inside the
    // path does not count.
    return value.rfind(GameMain::kRelativePrefixA, 0) == 0 || value.rfind(GameMain::kRelativePrefixB, 0) == 0;
}

// The second part must be relative: an absolute one would replace the first part instead of being
// appended to it.
std::string Join(const std::string& a, const std::string& b) { return (std::filesystem::path(a) / b).string(); }

// The profiler keeps a plain function pointer, so the flag is read through the instance on each
// call and is false when there is none.
bool ProfilerEnabledFlag() { return GameMain::instance != nullptr && GameMain::instance->profilerEnabled; }
int32_t FrameNumber() { return GameHost::Get().FrameCount(); }

std::string TopText(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    // lua_tostring gives null for values that are neither strings nor numbers, such as an error
    // raised with a table.
    return text != nullptr ? text : "(error object is not a string)";
}

std::string ManagedFailureText(const tressel::ManagedException& e) { return ManagedMessage(e); }

int LuaRequestRestart(lua_State*)
{
    GameMain::RequestRestart();
    return 0;
}
} // namespace

GameMain::GameMain()
{
#ifdef NDEBUG
    profilerEnabled = false;
#else
    profilerEnabled = true;
#endif
    // Two separate sets, because one runs in Update ahead of the Lua frame callback and the other
    // in LateUpdate behind it.
    frameTimers = std::make_unique<TimerSet>();
    lateTimers = std::make_unique<TimerSet>();
}

namespace
{
// The id of the service object that carries the Lua routines. Zero means there is none.
int32_t g_LuaRoutines = 0;

void CloseLuaRoutines()
{
    if (g_LuaRoutines != 0)
        ServiceFrame::DestroyObject(g_LuaRoutines);
    // Clearing the id makes a second call harmless, which matters because start, restart and
    // destruction all come through here.
    g_LuaRoutines = 0;
}
} // namespace

int32_t GameMain::LuaRoutines()
{
    // A stored id is not proof enough, as the object may have been destroyed through the service
    // frame. Callers get zero in that case too.
    return g_LuaRoutines != 0 && ServiceFrame::Exists(g_LuaRoutines) ? g_LuaRoutines : 0;
}

GameMain::~GameMain()
{
    // A newer GameMain may already have taken over the instance and the routine object. Without
    // this test the old one's destruction would tear down the new one's routines.
    if (instance == this)
    {
        instance = nullptr;
        CloseLuaRoutines();
    }
}

lua_State* GameMain::State() const
{
    LuaVm* vm = LuaVmHolder::Get();
    // Null before the first Lua state is made and after a restart has closed it.
    return vm != nullptr ? vm->L : nullptr;
}

// ---- Start ----

void GameMain::Start()
{
    GameHost& host = GameHost::Get();
    // Has to come before the first RecordMemory call, which returns without storing anything while
    // the flag is off.
    DebugUtil::enabled = host.IsDebugBuild();
    BiLogNative::Init(ChannelSettings::Get(ChannelSettings::kAnalyticsIdA),
                      ChannelSettings::Get(ChannelSettings::kAnalyticsIdB), "client");
    BiLogNative::NotifyHostName(host.OperatingSystem());
    BiLogNative::NotifyModuleName(kModuleName);
    BiLogNative::UploadLogByLogCode(kCodeStart1);
    DebugUtil::RecordMemory("start");
    instance = this;
    if (diagnosticsMode)
        AssetLoader::serializeSpecialLoads = true;

    // The previous Lua host is shut down before its replacement is installed. The routine object
    // is then made anew, so no routine left from an earlier run is carried into this state.
    LuaHost::Shutdown();
    LuaVmHolder::Set(std::make_unique<LuaVm>());
    CloseLuaRoutines();
    g_LuaRoutines = ServiceFrame::CreateObject("GameMainRoutines", nullptr);
    LuaProfiler::SetEnabledSource(&ProfilerEnabledFlag);
    LuaProfiler::SetFrameSource(&FrameNumber);
    // The profiler's running state and frame pumps reach the hook functions the scripts bind.
    ProfilerHooks::Install();
    // Needs the state that was put into the holder just above, so it cannot move ahead of it.
    LuaHost::OpenNativeModules(State());
    RegisterGameMainLibrary();
    LuaVmHolder::Get()->RegisterWrapClasses();
    DebugUtil::RecordMemory("lua");

    Platform::CrashReporter::Init(ChannelSettings::Get(ChannelSettings::kCrashReporterId));
    Platform::CrashReporter::ConfigureExceptionCapture();
    // An optional hook: when nobody has set it, the step is left out.
    if (keepAcrossLoads)
        keepAcrossLoads();

    SetupPaths();
    BiLogNative::UploadLogByLogCode(kCodeStart2);
    ReadLaunchOptions();

    // EnsureServices: both log listeners must exist before the start goes on.
    FileLogger::get_Instance();
    LuaLogForwarder::get_Instance();
    // The exception leaves Start, so the dispatcher, the clock and the routine's first state below
    // are not set up when a log service is missing.
    if (!FileLogger::Exists() || !LuaLogForwarder::Exists())
        throw std::runtime_error("GameMain: the log services could not be created");

    NativeLogBridge::Install();
    MainThreadDispatcher::Create();
    AppClock::Start();
    BiLogNative::UploadLogByLogCode(kCodeStart3);

    // Rewinds the routine to the first intro state, so the next StepRoutine call begins with the
    // waits before the first movie.
    m_RoutineState = 0;
    m_Counter = 0;
}

void GameMain::RegisterTimerOwners(const void* owner)
{
    frameTimers->SetOwner(owner);
    lateTimers->SetOwner(owner);
}

void GameMain::SetupPaths()
{
    GameHost& host = GameHost::Get();
    // An empty root becomes the cache folder, one with a known prefix is placed under the data
    // path, and any other text is used unchanged. The final value must be settled here, since the
    // pack manager, the file layer and the folders below are all built from it.
    if (dataRoot.empty())
        dataRoot = host.TemporaryCachePath();
    else if (StartsWithPrefix(dataRoot))
        dataRoot = host.DataPath() + kSeparator + dataRoot;
    AppLog::Info("Data root: " + dataRoot);
    GameFiles::SetRoot(dataRoot);
    // Content packs and the client package updater reach the main thread through the dispatcher.
    PackManager::Hooks packHooks;
    // Pack actions are queued without waiting, whereas the updater's hook further down blocks
    // until the main thread has run its check.
    packHooks.postToMain = [](std::function<void()> action) { MainThreadDispatcher::RunAction(std::move(action)); };
    // Reads skipPatch when it is asked, not now: Start reads the launch options only after the
    // paths are set up, so a copied value would miss them.
    packHooks.installForbidden = [] { return instance != nullptr && instance->skipPatch; };
    PackManager::SetDefaults(dataRoot, packHooks);
    ClientUpdater::Hooks updaterHooks;
    updaterHooks.freeSpace = [](const std::string& folder) {
        // The free space is unsigned, so it is capped before the cast. A value above INT64_MAX
        // would otherwise turn negative.
        return static_cast<int64_t>(std::min<uint64_t>(DiskSpace::GetFreeSpace(folder), INT64_MAX));
    };
    updaterHooks.runOnMainAndWait = [](std::function<void()> check) {
        MainThreadDispatcher::RunActionAndWait(std::move(check));
    };
    ClientUpdater::Instance().SetHooks(updaterHooks);
    NativeFiles::PrimaryFolder = Join(dataRoot, kPrimaryFolder);
    NativeFiles::SecondaryFolder = Join(dataRoot, kSecondaryFolder);
    streamingDataFolder = StreamingDataFolder();
    AppLog::Info("Streaming data folder: " + streamingDataFolder);
    // Resolved against the finished data root: a prefixed path goes beneath it, an empty one
    // becomes equal to it, and anything else stays as given.
    if (!secondaryRoot.empty() && StartsWithPrefix(secondaryRoot))
        secondaryRoot = dataRoot + kSeparator + secondaryRoot;
    else if (secondaryRoot.empty())
        secondaryRoot = dataRoot;
}

void GameMain::ReadLaunchOptions()
{
    optionA = LaunchConfig::ReadBool("option_a");
    optionB = LaunchConfig::ReadBool("option_b");
    optionE = LaunchConfig::ReadBool("option_e");
    optionD = LaunchConfig::ReadBool("option_d");
    skipPatch = LaunchConfig::ReadBool("skip_patch");
    optionF = LaunchConfig::ReadBool("option_f");
    optionNumber = LaunchConfig::ReadInt("option_number", 0);
    logThreshold = LaunchConfig::ReadInt("log_threshold", 3);
}

std::string GameMain::GetDataRoot() { return instance != nullptr ? instance->dataRoot : std::string(); }

std::string GameMain::GetStreamingDataFolder()
{
    return instance != nullptr ? instance->streamingDataFolder : std::string();
}

// Works the folder out from the host each time, while GetStreamingDataFolder returns the value
// stored by SetupPaths.
std::string GameMain::StreamingDataFolder() { return Join(GameHost::Get().StreamingAssetsPath(), kStreamingFolder); }

void GameMain::Quit() { GameHost::Get().Quit(); }

bool GameMain::IsOptionEOrDeviceFlag() const { return optionE || DeviceInfo::firstFlag; }

bool GameMain::CombinedOption() const
{
    // These two options decide alone. Otherwise option E or the first device flag is needed and
    // the second device flag vetoes: E set with secondFlag set gives false, E set without it gives
    // true.
    if (optionB || skipPatch)
        return true;
    if (IsOptionEOrDeviceFlag())
        return !DeviceInfo::secondFlag;
    return false;
}

int32_t GameMain::AddTimer(bool repeat, int32_t functionRef, int32_t argumentRef, bool late, float interval)
{
    TimerSet& set = late ? *lateTimers : *frameTimers;
    // The current time is handed over with the interval, so the timer is measured from this call
    // and not from the last frame.
    return set.Add(repeat, functionRef, argumentRef, interval, GameHost::Get().Time());
}

void GameMain::CancelTimer(int32_t id)
{
    // The caller gives only an id and not which set it belongs to, so the late set is asked when
    // the frame set does not know it.
    if (!frameTimers->Cancel(id))
        lateTimers->Cancel(id);
}

void GameMain::ResetTimer(int32_t id)
{
    const double now = GameHost::Get().Time();
    if (!frameTimers->Rearm(id, now))
        lateTimers->Rearm(id, now);
}

void GameMain::DestroySplash()
{
    // The label flag goes first and regardless of the splash, which stops UpdateProgress from
    // writing to a label that is about to vanish.
    progressLabel = false;
    if (splash)
        GameHost::Get().DestroySplash();
    splash = false;
}

void GameMain::WatchTouch(bool pressed)
{
    if (pressed)
        touchActive = true;
    else
    {
        // Only a release that follows a press clears the loader's busy flag. Repeated calls with
        // false have no effect on it.
        if (touchActive)
            AssetLoader::specialLoadBusy = false;
        touchActive = false;
    }
}

void GameMain::AddResidentBundle(const std::string& name)
{
    std::string lower = name;
    // The character passes through unsigned char because tolower is undefined for negative values,
    // which bytes above 127 can be in a plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    AssetLoader::ResidentBundles().insert(lower);
}

// ---- Start-up ----

void GameMain::UpdateProgress()
{
    GameHost& host = GameHost::Get();
    // Start-up code calls this freely: without a splash, or after its label has died, the count
    // does not move either.
    if (!progressLabel || !host.SplashProgressLabelAlive())
        return;
    // Capped because the wait for the scripts can call this any number of times. The percentage is
    // rounded down, so one step of three would read 33%.
    progressStep = std::min(progressStep + 1, kProgressSteps);
    host.SetSplashProgressText(progressPrefix + FormatString("%d%%", progressStep * 100 / kProgressSteps));
}

void GameMain::PublishLaunchParams()
{
    lua_State* L = State();
    // The table is stored in package.loaded, so a script's require of "LaunchParams" returns it
    // without searching for a file.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_newtable(L);
    lua_pushinteger(L, optionNumber);
    lua_setfield(L, -2, "option");
    lua_pushboolean(L, skipPatch);
    lua_setfield(L, -2, "skipPatch");
    lua_pushlstring(L, dataRoot.data(), dataRoot.size());
    lua_setfield(L, -2, "dataRoot");
    lua_pushlstring(L, streamingDataFolder.data(), streamingDataFolder.size());
    lua_setfield(L, -2, "streamingFolder");
    lua_pushlstring(L, secondaryRoot.data(), secondaryRoot.size());
    lua_setfield(L, -2, "secondaryRoot");
    lua_pushboolean(L, profilerEnabled);
    lua_setfield(L, -2, "profilerOn");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "reserved");
    // Setting a field pops its value, so the new table is now on top and the loaded table right
    // below it. This call consumes the new table, and the pop that follows removes the two tables
    // fetched at the start.
    lua_setfield(L, -2, "LaunchParams");
    lua_pop(L, 2);
}

bool GameMain::PlayMovie(const std::string& path, int controlMode, int scalingMode)
{
    AppLog::Info("Playing movie " + path);
    if (!GameHost::Get().PlayFullScreenMovie(path, controlMode, scalingMode))
    {
        AppLog::Error("Movie could not be played: " + path);
        return false;
    }
    return true;
}

void GameMain::ReleaseKeepAwakeLater(int32_t id)
{
    // The id is captured by value, so the delayed removal still concerns this entry if the member
    // changes. Real time is used for the due moment.
    m_Delayed.push_back({GameHost::Get().RealtimeSinceStartup() + kKeepAwakeSeconds, [id] { IdRegistry::Remove(id); }});
}

void GameMain::RunDelayedActions()
{
    const double now = GameHost::Get().RealtimeSinceStartup();
    for (size_t i = 0; i < m_Delayed.size();)
    {
        if (m_Delayed[i].due <= now)
        {
            // The action is moved out and its entry erased before it runs, because an action may
            // add another one and so reallocate the list. The index stays put, since the next
            // entry has slid into this place.
            std::function<void()> action = std::move(m_Delayed[i].action);
            m_Delayed.erase(m_Delayed.begin() + static_cast<std::ptrdiff_t>(i));
            action();
        }
        else
            ++i;
    }
}

GameMain::Yield GameMain::StepRoutine()
{
    if (m_RoutineState < 0)
        return Yield::Done;
    Yield result = Yield::Done;
    try
    {
        // States below 100 belong to the intro and the rest to the start-up. Whichever runs, an
        // exception is logged here and treated as the end of the routine.
        result = m_RoutineState < 100 ? StepIntro() : StepStartup();
    }
    catch (const tressel::ManagedException& e)
    {
        AppLog::Exception(ManagedFailureText(e));
        result = Yield::Done;
    }
    catch (const std::exception& e)
    {
        AppLog::Exception(e.what());
        result = Yield::Done;
    }
    if (result == Yield::Done)
        m_RoutineState = -1;
    return result;
}

// A movie's wait loop (states 1 and 2): end-of-frame waits until it is done, then its milestone
// and one more wait before the next step (state 10 or 11).
GameMain::Yield GameMain::StepMovieWait()
{
    // The counter holds the number of frames waited for the current movie, and must be zero when a
    // new wait begins.
    if (!MovieDone(m_Counter))
    {
        ++m_Counter;
        return Yield::EndOfFrame;
    }
    BiLogNative::UploadLogByLogCode(m_RoutineState == 1 ? kCodeMovie1 : kCodeMovie2);
    m_RoutineState = m_RoutineState == 1 ? 10 : 11;
    return Yield::EndOfFrame;
}

// Intro states 0-99, start-up phases from 100; every return ends one step.
GameMain::Yield GameMain::StepIntro()
{
    GameHost& host = GameHost::Get();
    switch (m_RoutineState)
    {
    case 0:
        // Four end-of-frame waits, then the first movie and the first look at its end.
        if (m_Counter < 4)
        {
            ++m_Counter;
            return Yield::EndOfFrame;
        }
        PlayMovie(kMovie1, 3, 1);
        // The counter served the opening waits and is now reused for the movie. PlayMovie's answer
        // is not checked, so a movie that fails is logged and the intro carries on through the
        // same wait.
        m_Counter = 0;
        m_RoutineState = 1;
        return StepMovieWait();
    case 1:
    case 2:
        return StepMovieWait();
    case 10: // the first movie's milestone waited its frame: the second movie
        PlayMovie(kMovie2, 2, 1);
        m_Counter = 0;
        m_RoutineState = 2;
        // Goes straight into the first look at the movie's end instead of spending another frame.
        return StepMovieWait();
    case 11: // the second movie's milestone waited its frame: the splash, then screen awake
        splash = host.ShowSplash();
        m_AwakeId = IdRegistry::Add();
        IdRegistry::Set(m_AwakeId, 20000, -1.0f);
        m_RoutineState = 3;
        return Yield::NextFrame;
    case 3:
    {
        BiLogNative::UploadLogByLogCodeAndExtInfo(kCodeNetwork, host.OnCarrierNetwork() ? "carrier" : "other", "");
        PreparationObject* preparation = PreparationObject::get_Instance();
        if (preparation == nullptr)
            throw std::runtime_error("The preparation object of the game systems is missing");
        // Hands back a routine that is advanced one step per frame in the next state. Its first
        // step runs in this same call through the fall-through.
        m_Preparation = preparation->Prepare();
        m_RoutineState = 4;
        [[fallthrough]];
    }
    case 4:
        // An absent routine counts as finished. Otherwise the state is kept, so the next call
        // returns here.
        if (m_Preparation && m_Preparation->MoveNext())
            return Yield::NextFrame;
        m_Preparation.reset();
        // The splash's progress label counts the start-up's steps from here.
        if (splash)
            progressLabel = host.TakeSplashProgressLabel(progressPrefix);
        m_RoutineState = 5;
        return Yield::NextFrame;
    case 5:
        m_RoutineState = 6;
        return Yield::NextFrame;
    case 6:
        // The entry added with the splash is given up only after a delay, and so stays in force
        // while the first start-up phases run.
        ReleaseKeepAwakeLater(m_AwakeId);
        m_RoutineState = 100;
        // Phase 0 begins within this step, with no frame between intro and start-up.
        return StepStartup();
    default: return Yield::Done;
    }
}

GameMain::Yield GameMain::StepStartup()
{
    GameHost& host = GameHost::Get();
    LuaVm* vm = LuaVmHolder::Get();
    // Without a Lua state the routine ends here, and since started stays false no frame callback
    // reaches the scripts.
    if (vm == nullptr || vm->L == nullptr)
        return Yield::Done;
    lua_State* L = vm->L;
    switch (m_RoutineState)
    {
    case 100: // phase 0: the packages
    {
        AppLog::Info(FormatString("Start-up begins at %.3f", host.RealtimeSinceStartup()));
        // The flag switches' game-wide flag, before any script or UI starts: the own setting,
        // else the device's flag.
        if (onGlobalFlag != nullptr)
            onGlobalFlag(IsOptionEOrDeviceFlag());
        BiLogNative::UploadLogByLogCode(kCodePhase0);
        PackageStartupArgs args{dataRoot, streamingDataFolder, skipPatch, [this] { UpdateProgress(); }};
        // The packages are needed by every later phase, so a failure here asks the application to
        // quit rather than only ending the routine.
        if (!FrameServices::get_Instance().Startup(args))
        {
            AppLog::Error("Start-up failed: the game's packages could not be opened");
            Quit();
            return Yield::Done;
        }
        m_RoutineState = 101;
        return Yield::NextFrame;
    }
    case 101: // phase 1: the Lua start chunk
    {
        BiLogNative::UploadLogByLogCode(kCodePhase1);
        // The UI's event hooks are in place before any script runs.
        if (onUIStartup != nullptr)
            onUIStartup(L);
        ShakeDetector::Create();
        LuaMarshal::SetScriptRoot(secondaryRoot);
        UpdateProgress();
        // The empty callback shows that the result is not used here. The call just sets the load
        // going while start-up continues.
        AssetLoader::LoadAsyncWithTarget(kPhase1Asset, false, false, [](void*) {});
        UpdateProgress();
        AppLog::Info("Running the start chunk: " + vm->StartChunk);
        // On failure the routine ends for good and the game stays in its unstarted condition.
        if (!vm->RunStartChunk())
            return Yield::Done;
        UpdateProgress();
        m_RoutineState = 102;
        return Yield::NextFrame;
    }
    case 102: // phase 2: libraries, launch data and the readiness chunk
    {
        UpdateProgress();
        BiLogNative::UploadLogByLogCode(kCodePhase2);
        PublishLaunchParams();
        LuaGameLib::Register(L);
        MarkupLua::Register(L);
        UpdateProgress();
        // The readiness function will sit just above this height, and stays on the stack from one
        // frame to the next until phase 3 is over. With a saved top of 0 it is at index 1.
        m_SavedTop = lua_gettop(L);
        // A failing readiness chunk is logged with its traceback and ends the start-up.
        if (luaL_loadbuffer(L, kReadinessChunk, std::char_traits<char>::length(kReadinessChunk), "=startup") != 0)
        {
            AppLog::Error("Start-up readiness chunk does not compile: " + TopText(L));
            lua_settop(L, m_SavedTop);
            return Yield::Done;
        }
        if (!vm->PCall(0, LUA_MULTRET))
        {
            lua_settop(L, m_SavedTop);
            return Yield::Done;
        }
        // A chunk that returns nothing still has to fill the slot phase 3 reads. Calling the nil
        // then fails and is logged there, instead of some unrelated index being read.
        if (lua_gettop(L) == m_SavedTop)
            lua_pushnil(L);
        m_RoutineState = 103;
        [[fallthrough]];
    }
    case 103: // phase 3: poll StartupReady
    {
        UpdateProgress();
        // A call consumes the function it is given, so a copy is pushed and the original stays for
        // the next frame's poll.
        lua_pushvalue(L, m_SavedTop + 1);
        if (!vm->PCall(0, 1))
        {
            AppLog::Error("StartupReady failed: " + TopText(L));
            lua_settop(L, m_SavedTop);
            return Yield::Done;
        }
        // Lua truth applies: nil and false mean not yet, while any other value, even 0, means
        // ready.
        const bool ready = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (ready)
        {
            // Also drops the readiness function, which returns the stack to its height before
            // phase 2.
            lua_settop(L, m_SavedTop);
            m_RoutineState = 104;
            return Yield::NextFrame;
        }
        // A frame that is still waiting advances the progress twice, here and at the top of the
        // phase, so a long wait runs into the cap.
        UpdateProgress();
        return Yield::NextFrame;
    }
    case 104: // phase 4: the entry calls with the launch data
    {
        UpdateProgress();
        BiLogNative::UploadLogByLogCode(kCodePhase4);
        AppLog::Info(FormatString("Lua entry at %.3f", host.RealtimeSinceStartup()));
        lua_getglobal(L, "OnAppStart");
        lua_pushlstring(L, entryText1.data(), entryText1.size());
        lua_pushlstring(L, entryText2.data(), entryText2.size());
        lua_pushlstring(L, entryText3.data(), entryText3.size());
        lua_pushinteger(L, entryNumber);
        // The outcome of the two entry calls is not examined, so the start-up goes on past them.
        // The two list queries that follow end it when they fail.
        vm->PCallNoResults(4);
        lua_getglobal(L, "OnStartOption");
        lua_pushboolean(L, optionF);
        vm->PCallNoResults(1);

        lua_getglobal(L, "GetLuaProtocols");
        if (!vm->PCall(0, 1))
        {
            lua_pop(L, 1);
            return Yield::Done;
        }
        if (lua_istable(L, -1))
        {
            // The list is read as a plain sequence from 1 to n. Each element is popped within the
            // loop so that the table is back on top for the next read.
            const int n = static_cast<int>(lua_objlen(L, -1));
            for (int i = 1; i <= n; ++i)
            {
                lua_rawgeti(L, -1, i);
                const int32_t id = static_cast<int32_t>(lua_tointeger(L, -1));
                NetSession::Instance().AddLuaHandledType(id);
                lua_pop(L, 1);
            }
        }
        else if (!lua_isnil(L, -1))
            AppLog::Warning("GetLuaProtocols did not return a table");
        lua_pop(L, 1);

        lua_getglobal(L, "GetResidentBundles");
        if (!vm->PCall(0, 1))
        {
            lua_pop(L, 1);
            return Yield::Done;
        }
        if (lua_istable(L, -1))
        {
            const int n = static_cast<int>(lua_objlen(L, -1));
            for (int i = 1; i <= n; ++i)
            {
                lua_rawgeti(L, -1, i);
                // Entries that are neither strings nor numbers give null and are skipped. A number
                // is converted in the pushed copy, which leaves the script's table unchanged.
                const char* name = lua_tostring(L, -1);
                if (name != nullptr)
                    AddResidentBundle(name);
                lua_pop(L, 1);
            }
        }
        else if (!lua_isnil(L, -1))
            AppLog::Warning("GetResidentBundles did not return a table");
        lua_pop(L, 1);
        UpdateProgress();
        m_RoutineState = 105;
        return Yield::NextFrame;
    }
    case 105: // phase 5: the scripts take over
    {
        lua_getglobal(L, "OnStartupComplete");
        vm->PCallNoResults(0);
        UpdateProgress();
        // Set only after the scripts' completion callback has returned, so OnUpdate cannot reach
        // them before it.
        started = true;
        AppLog::Info("Start-up complete");
        DebugUtil::RecordMemory("started");
        BiLogNative::UploadLogByLogCode(kCodeStarted);
        return Yield::Done;
    }
    default: return Yield::Done;
    }
}

// ---- Frames ----

void GameMain::Update()
{
    GameHost& host = GameHost::Get();
    LuaProfiler& profiler = LuaProfiler::get_Instance();
    if (profileFrames)
        profiler.RecordFrame(host.FrameCount());
    // The work from here to the started test runs during the intro and start-up as well, because
    // the clock, the delayed actions and the log forwarding are needed from the beginning.
    profiler.OnUpdate();
    AppClock::Tick();
    RunDelayedActions();
    if (LuaLogForwarder::Exists())
        LuaLogForwarder::get_Instance().Update();
    if (!started)
        return;
    // Checked only once the game has started, so a restart asked for during start-up waits until
    // that is finished. The frame ends after the teardown because the Lua state no longer exists.
    if (restartRequested)
    {
        TearDownForRestart();
        return;
    }
    lua_State* L = State();
    try
    {
        frameTime = static_cast<float>(host.Time());
        frameDelta = host.DeltaTime();
        // Timers come first, then the services, then the Lua callback. An exception in one of them
        // skips the rest of this frame only, and the next frame tries all of them again.
        frameTimers->Tick(host.Time());
        FrameServices::get_Instance().Tick(frameDelta);
        lua_getglobal(L, "OnUpdate");
        lua_pushnumber(L, frameDelta);
        LuaVmHolder::Get()->PCallNoResults(1);
    }
    catch (const tressel::ManagedException& e)
    {
        AppLog::Exception(ManagedFailureText(e));
        AppLog::Error(tressel::StringToUtf8(LuaMarshal::Traceback(L, "Lua stack at the failure")));
    }
    catch (const std::exception& e)
    {
        AppLog::Exception(e.what());
        AppLog::Error(tressel::StringToUtf8(LuaMarshal::Traceback(L, "Lua stack at the failure")));
    }
}

void GameMain::LateUpdate()
{
    if (started)
    {
        lua_State* L = State();
        try
        {
            FrameServices::get_Instance().LateTick(frameDelta);
            lua_getglobal(L, "OnLateUpdate");
            lua_pushnumber(L, frameDelta);
            LuaVmHolder::Get()->PCallNoResults(1);
            // Late timers fire after the scripts' late callback, the reverse of the order in
            // Update.
            lateTimers->Tick(GameHost::Get().Time());
        }
        catch (const tressel::ManagedException& e)
        {
            AppLog::Exception(ManagedFailureText(e));
        }
        catch (const std::exception& e)
        {
            AppLog::Exception(e.what());
        }
    }
    // Outside the started test, as the services' queues and routines must also advance while the
    // game is starting up.
    LuaProfiler::get_Instance().OnLateUpdate();
    // The services' hidden behaviours and coroutines (queues, dispatcher, shake detector).
    ServiceFrame::Tick();
}

void GameMain::OnApplicationPause(bool pause)
{
    // The milestone is reported at any time, but the scripts hear of the pause only once they have
    // started.
    BiLogNative::UploadLogByLogCodeAndExtInfo(kCodePause, pause ? "paused" : "resumed", "");
    if (!started)
        return;
    try
    {
        lua_State* L = State();
        lua_getglobal(L, "OnAppPause");
        lua_pushboolean(L, pause);
        LuaVmHolder::Get()->PCallNoResults(1);
    }
    catch (const tressel::ManagedException& e)
    {
        AppLog::Exception(ManagedFailureText(e));
    }
    catch (const std::exception& e)
    {
        AppLog::Exception(e.what());
    }
}

void GameMain::TearDownForRestart()
{
    // The flag is cleared and the old state closed first, so the next GameMain starts a
    // fresh Lua state and an empty object store instead of tearing itself down again.
    restartRequested = false;
    started = false;
    BiLogNative::UploadLogByLogCode(kCodeRestart);
    AppLog::Info("Restart: tearing the game down");
    // The timers hold references to Lua functions, so they are emptied while the state those
    // references belong to is still open.
    frameTimers->Clear();
    lateTimers->Clear();
    LuaHost::Shutdown();
    LuaVmHolder::Reset();
    // The routines and pending callbacks of the closed state end with it: none may reach the
    // state the next GameMain opens with a reference of this one.
    CloseLuaRoutines();
    FrameServices::get_Instance().Shutdown();
    GameHost& host = GameHost::Get();
    host.DestroyGameMainObject();
    // Assets go after the services and the main object that use them, the collection follows once
    // they are released, and the first scene is reloaded last.
    AssetLoader::UnloadAll();
    host.CollectAndUnload();
    host.ReloadFirstScene();
}

// ---- Overlay ----

void GameMain::SetShowFps(bool on)
{
    showFps = on;
    if (on)
        fpsTime = 0.0;
}

void GameMain::SetShowDebugLabels(bool on)
{
    showDebugLabels = on;
    // Cleared when switching on as well as off, so old labels do not come back.
    debugLabels.clear();
}

void GameMain::OnGUI()
{
    GameHost& host = GameHost::Get();
    if (showFps)
        DrawFps();
    if (showDebugLabels)
        DrawDebugLabels();
    if (showMemorySamples)
        DebugUtil::DrawMemorySamples();
    if (diagnosticsMode && statusMessage)
        host.Label({100.0f, 200.0f, 1080.0f, 600.0f}, *statusMessage, 100);
    // The centre message is the last thing drawn, which is why the method can return here.
    if (centerMessage.empty())
        return;
    const int32_t w = host.ScreenWidth() / 2;
    const int32_t h = host.ScreenHeight() / 2;
    // On a screen of 1280 by 720 the label's box begins at (640, 360).
    host.Label({static_cast<float>(w), static_cast<float>(h), 1080.0f, 100.0f}, centerMessage, 40);
}

void GameMain::DrawFps()
{
    GameHost& host = GameHost::Get();
    const double now = host.Time();
    // The first call only records a baseline and draws nothing. The text then stays empty until a
    // full second has passed.
    if (fpsTime == 0.0)
    {
        fpsTime = now;
        fpsFrames = host.FrameCount();
        fpsText.clear();
        return;
    }
    if (now >= fpsTime + 1.0)
    {
        // The true elapsed time is the divisor, as a frame rarely ends exactly on the second: 61
        // frames in 1.02 seconds give 59.8. The text is kept and redrawn until the next
        // measurement.
        const float rate = static_cast<float>(host.FrameCount() - fpsFrames) / static_cast<float>(now - fpsTime);
        fpsText = FormatString("%.1f fps", static_cast<double>(rate));
        fpsTime = now;
        fpsFrames = host.FrameCount();
    }
    host.Label({480.0f, 10.0f, 150.0f, 100.0f}, fpsText, 50);
}

void GameMain::DrawDebugLabels()
{
    for (const DebugLabel& label : debugLabels)
        GameHost::Get().Label(label.rect, label.text, 40);
}

void RegisterGameMainLibrary()
{
    // Start calls this before phase 2 registers the game library with Lua, so the restart function
    // has its implementation by then.
    LuaGameLib::Implement("RequestRestart", &LuaRequestRestart);
}
} // namespace Game
