/*
 * Takes the player from process start to exit and carries out level changes. Start-up has a fixed
 * order: RecordMainThreadAndArgs, then engine start without graphics, which sets up persistence
 * and preloads the global managers, then graphics, which loads them, and LoadFirstScene, which
 * wakes them and loads a level. Level loads go through ResolveLevelFiles, which turns a name or
 * index into files, and PlayerLoadLevel, which swaps the worlds. Both communicate through
 * g_LevelState, which the script-facing queries also read. ShutdownPlayer undoes the start-up,
 * unless a script cancels the quit.
 */
#include "Runtime/Player/Player.h"

#include <cstdlib>
#include <set>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/LevelIntegration.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPersistence.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/GameObjectLookups.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "base/FileUtilities.h"
#include "base/FreeMemory.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/ThreadId.h"

namespace
{
enum
{
    // Must equal kIntegrationDontUnloadHideFlag in LevelIntegration.cpp, where DestroyWorld skips
    // objects that carry this bit.
    kPlayerDontUnloadHideFlag = 4,
    kAwakeQueueLabel = 58,
};

const char* const kMainDataFile = "mainData";
const char* const kFirstSharedAssetsFile = "sharedassets0.assets";

// The pending name is written by ResolveLevelFiles and becomes the loaded name only in
// PlayerLoadLevel, so queries keep giving the old level until the swap.
LevelState g_LevelState;
int g_PauseState = kPlayerRunning;
int g_TargetFrameRate = -1;
// True while there is start-up work for PlayerExitHandler to undo.
bool g_MainThreadRecorded = false;
bool g_StartupRan = false; // the exit handler clears the recorded flag; start-up still runs only once

bool BuildSettingsLoaded()
{
    return GetBuildSettings() != nullptr;
}

void ExitHandlerTrampoline()
{
    PlayerExitHandler();
}
}

LevelState& GetLevelState()
{
    return g_LevelState;
}

// Leaves keepList alone, so objects registered through DontDestroyOnLoad stay registered.
void ResetLevelState(int index)
{
    g_LevelState.loadedLevelIndex = index;
    g_LevelState.loadedByName = false;
    g_LevelState.loadedLevelName.clear();
    g_LevelState.pendingLevelName.clear();
}

// Appends to out without clearing it. The set removes duplicates within one call only, so an
// object reachable from two roots appears twice after two calls.
void CollectReferencedObjectIds(Object* root, std::vector<int32_t>& out)
{
    if (root == nullptr)
        return;
    std::set<int32_t> ids;
    CollectStrongReferences(*root, ids);
    out.insert(out.end(), ids.begin(), ids.end());
}

void RecordMainThreadAndArgs()
{
    if (g_MainThreadRecorded || g_StartupRan)
        return;
    // The thread id is recorded before the start-up callbacks run, so they can already compare
    // against it.
    SetMainThreadId(CurrentThreadId());
    g_MainThreadRecorded = true;
    g_StartupRan = true;
    InitializeThreadMemory();
    RunStartupCallbacks();
    // Exit handlers run in reverse order of registration, so this one runs before any that the
    // start-up callbacks registered.
    atexit(&ExitHandlerTrampoline);
}

void PlayerExitHandler()
{
    if (!g_MainThreadRecorded)
        return;
    // Cleared before the work starts, so a direct call followed by the one at process exit does
    // the shutdown once.
    g_MainThreadRecorded = false;
    RunShutdownCallbacks();
    ClearBaseDirectory();
    MemoryManager::GetInstance().NotifyFrame(true);
    CleanupThreadMemory();
}

// The mainData check uses the full path and comes first, so a missing data folder fails before
// anything is created. The persistent manager must exist before the path remaps, and the remaps
// are in place before the engine initializes.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    if (!IsFileAtPath(AppendPathName(dataFolder, kMainDataFile)))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    CreatePlayerPersistentManager();
    SetBaseDirectory(dataFolder);

    PersistenceSetPathRemap("library/movra default resources",
                            AppendPathName(AppendPathName(applicationFolder, "Data"), "movra default resources"));
    const std::string extra = "Resources/movra_builtin_extra";
    // The lower-cased spelling leads to the mixed-case one, so a request in lower case still
    // reaches the file where file names are case-sensitive.
    PersistenceSetPathRemap(ResourceManager::LowerCasePath(extra), extra);

    if (!InitializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    const std::string error = PreloadGlobalManagers(kMainDataFile);
    // The loader reports failure as text; an empty string means success.
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Expects PlayerInitEngineNoGraphics to have succeeded. The managers are loaded only once the
// graphics engine is up, and the default GUI font is set after them.
bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // Every device is accepted: the capability check gives no reason.
    const std::string unsupportedReason;
    if (!unsupportedReason.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupportedReason.c_str());
        return false;
    }
    CallHook(GetEngineModuleHooks().startHardwareReport);
    const std::string error = LoadGlobalManagers(kMainDataFile);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    CallHook(GetEngineModuleHooks().setDefaultGUIFont);
    return true;
}

void LoadFirstLevel()
{
    ResetLevelState(0);
    // The returned operation is released only after the wait, so the pointer stays valid
    // throughout the load.
    PreloadLevelOperation* operation =
        ApplicationImpl::LoadLevelAsync(kMainDataFile, kFirstSharedAssetsFile, 0, kLoadMainData, true);
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
    CallHook(GetEngineModuleHooks().timeResetTime);
}

namespace
{
std::string g_StartLevel;
// Set by LoadStartLevel alone, so it stays false when the first scene is loaded instead.
bool g_StartLevelUnreadable = false;

// The start level by name: the managers are awake, the first scene is never read.
void LoadStartLevel()
{
    std::string levelFile;
    std::string sharedAssetsFile;
    int index = -1;
    // Passing -1 asks for a lookup by name. A streamed level leaves index at -1, while a level of
    // the build gives its number; ResetLevelState then records whichever it was.
    if (!ResolveLevelFiles(g_StartLevel, -1, levelFile, sharedAssetsFile, index))
        return;
    ResetLevelState(index);
    PreloadLevelOperation* operation =
        ApplicationImpl::LoadLevelAsync(levelFile, sharedAssetsFile, index, kLoadLevelSingle, true);
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
    // Asked after the wait, since a refusal is known only once the file was tried.
    g_StartLevelUnreadable = PersistenceIsFileRefused(levelFile);
}
} // namespace

void SetStartLevel(const std::string& name)
{
    g_StartLevel = name;
}

const std::string& GetStartLevel()
{
    return g_StartLevel;
}

// Looks only at the levels of the build. With levels A and B and start level X, the reason reads:
// no level "X" in the data (A, B).
bool CheckStartLevel(std::string& error)
{
    if (g_StartLevel.empty())
        return true;
    const BuildSettings* build = GetBuildSettings();
    if (build != nullptr && build->FindLevelIndexByName(g_StartLevel) >= 0)
        return true;
    std::string names;
    for (int i = 0; build != nullptr && i < build->GetLevelCount(); ++i)
        names += (i > 0 ? ", " : "") + build->GetLevelName(i);
    error = "no level \"" + g_StartLevel + "\" in the data (" + names + ")";
    return false;
}

bool StartLevelWasRead()
{
    return !g_StartLevelUnreadable;
}

void LoadFirstScene()
{
    // The queue starts out empty and is there for the managers loaded during start-up, which must
    // be awake before a level's objects arrive.
    LoadAwakeQueue queue(kAwakeQueueLabel);
    AwakeLoadedManagers(queue);
    if (g_StartLevel.empty())
        LoadFirstLevel();
    else
        LoadStartLevel();
    // Loading took real time that the first frame must not count. LoadFirstLevel resets the clock
    // itself, but LoadStartLevel relies on this call.
    CallHook(GetEngineModuleHooks().timeResetTime);
}

// Running and paused with notification are announced to game objects; the plain pause is silent.
// Both pauses stop the audio and restart frame timing.
void SetPlayerPause(int state)
{
    // A plain pause asked for during a notified one is ignored, as it would downgrade the state.
    // Going from plain to notified is allowed and sends the message then.
    if (state == g_PauseState || (g_PauseState == kPlayerPausedWithNotification && state == kPlayerPaused) ||
        !BuildSettingsLoaded())
        return;
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    if (hooks.audioSetPause)
        hooks.audioSetPause(state != kPlayerRunning);
    CallHook(hooks.timeRestartFrameTiming);
    if (state == kPlayerPausedWithNotification)
    {
        if (hooks.screenSetCursorInsideWindow)
            hooks.screenSetCursorInsideWindow(false);
        if (hooks.screenSetAllowCursorLock)
            hooks.screenSetAllowCursorLock(false);
        g_PauseState = state;
    }
    else if (state == kPlayerPaused)
    {
        g_PauseState = state;
        return;
    }
    else
    {
        g_PauseState = kPlayerRunning;
    }
    // Only the notified pause and the return to running get this far, so the value is true for the
    // first and false for the second.
    MessageData paused = MessageData::Bool(state == kPlayerPausedWithNotification);
    SendMessageToAllActiveGameObjects(kApplicationPause, paused);
}

int GetPlayerPauseState()
{
    return g_PauseState;
}

void SetPlayerFocus(bool focused)
{
    const BuildSettings* build = GetBuildSettings();
    if (build == nullptr)
        return;
    // Worked out once, on the first call that finds build settings. The null check has to stay
    // above it, because the result is then kept for the rest of the process.
    static const bool s_SendsFocus = build->GetNumericVersion() > VersionTextToNumber("2.6.1f3");
    if (s_SendsFocus)
    {
        MessageData data = MessageData::Bool(focused);
        SendMessageToAllActiveGameObjects(kApplicationFocus, data);
    }
}

// Returns true when the quit may go on, including when no player settings were loaded and there is
// nobody to tell. With force set the scripts still get the message, but their answer is not read.
bool RunQuitSequence(bool force)
{
    if (GetPlayerSettingsIfLoaded() == nullptr)
        return true;
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // Must be set before the message goes out, or the check below could not tell a cancelled quit
    // from an untouched flag.
    if (hooks.inputSetQuitFlag)
        hooks.inputSetQuitFlag(true);
    MessageData none = MessageData::None();
    SendMessageToAllActiveGameObjects(kApplicationQuit, none);
    // A script may cancel the quit by clearing the flag during the message.
    if (!force && hooks.inputGetQuitFlag && !hooks.inputGetQuitFlag())
        return false;

    // From here on the quit is certain, so things may be stopped for good.
    CallHook(hooks.audioStopVideoTextures);
    for (int slot : {static_cast<int>(kNetworkManager), static_cast<int>(kMasterServerInterface)})
    {
        // The cast gives null for an empty slot or a manager of another kind, which is then
        // skipped.
        if (GameManager* manager = dynamic_cast<GameManager*>(GetManagerFromTable(slot)))
            manager->ApplicationQuit();
    }
    if (hooks.screenSetCursorInsideWindow)
        hooks.screenSetCursorInsideWindow(false);
    if (hooks.screenSetAllowCursorLock)
        hooks.screenSetAllowCursorLock(false);
    if (IsPreloadManagerCreated())
        GetPreloadManager().Stop();
    return true;
}

bool ShutdownPlayer(bool cleanupEngine, bool force)
{
    // Written directly rather than through SetPlayerPause, so no pause message precedes the quit
    // message.
    g_PauseState = kPlayerPausedWithNotification;
    if (!RunQuitSequence(force))
    {
        g_PauseState = kPlayerRunning;
        return false;
    }
    // Loading ends before the engine is cleaned up, and the persistent manager outlives the engine
    // clean-up. A cancelled quit returned above, so preferences are not saved for it here.
    DestroyPreloadManager();
    PlayerPrefs::Save();
    CallHook(GetEngineModuleHooks().platformShutdown);
    if (cleanupEngine)
        CleanupEngine();
    DestroyPlayerPersistentManager();
    CallHook(GetEngineModuleHooks().releaseHardwareReport);
    return true;
}

// An index of -1 means the level is known by name only. For a build level with index 3 the result
// is its run-time file, sharedassets3.assets and 3. For a streamed level Cave it is
// BuildPlayer-Cave, BuildPlayer-Cave.sharedAssets and -1. On failure both file names are empty and
// resolvedIndex is -1.
bool ResolveLevelFiles(const std::string& name, int index, std::string& levelFile, std::string& sharedAssetsFile,
                       int& resolvedIndex)
{
    levelFile.clear();
    sharedAssetsFile.clear();
    resolvedIndex = -1;
    if (index == -1)
    {
        const std::string streamed = FormatString("BuildPlayer-%s", name.c_str());
        // A streamed level wins over a build level of the same name. Its name has to be remembered
        // here, because index -1 cannot identify it later.
        if (PersistenceIsStreamedFile(streamed))
        {
            levelFile = streamed;
            sharedAssetsFile = FormatString("BuildPlayer-%s.sharedAssets", name.c_str());
            g_LevelState.pendingLevelName = name;
            return true;
        }
        const BuildSettings* build = GetBuildSettings();
        index = build != nullptr ? build->FindLevelIndexByName(name) : -1;
    }
    const BuildSettings* build = GetBuildSettings();
    // A level of the build lies under its run-time name ("mainData", "level0", ...).
    const std::string path = build != nullptr ? build->GetRuntimeLevelName(index) : std::string();
    // Being listed in the build is not enough; the file must also exist on disk.
    if (!path.empty() && IsFileAtPath(MakeAbsolutePath(path)))
    {
        levelFile = path;
        sharedAssetsFile = FormatString("sharedassets%d.assets", index);
        resolvedIndex = index;
        return true;
    }
    ErrorString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                             "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                             name.c_str(), index));
    return false;
}

// Replaces the world. Objects reachable from keepList are flagged so that DestroyWorld spares
// them, and the flag is taken off again before the new level is integrated. The level message goes
// out last, when the new objects are awake.
void PlayerLoadLevel(int levelIndex, const std::string& levelFile, LoadAwakeQueue& queue)
{
    CallHook(GetEngineModuleHooks().hideKeyboard);

    std::vector<int32_t>& keep = g_LevelState.keepList;
    std::vector<int32_t> collected;
    for (size_t i = 0; i < keep.size();)
    {
        Object* object = FindObjectByInstanceId(keep[i]);
        if (object == nullptr)
        {
            // The last entry fills the gap and i stays put, so the moved entry is checked next.
            // From {1, gone, 3} the list becomes {1, 3} with 3 examined at position 1.
            keep[i] = keep.back();
            keep.pop_back();
            continue;
        }
        CollectReferencedObjectIds(object, collected);
        ++i;
    }
    // Kept by instance id: a marked child still goes with an unmarked root it hangs under.
    std::vector<int32_t> marked;
    for (int32_t id : collected)
    {
        Object* object = FindObjectByInstanceId(id);
        // Only objects without the flag are noted, so an object that had it beforehand keeps it
        // after the load. It also makes a repeated id count once.
        if (object != nullptr && (object->GetHideFlags() & kPlayerDontUnloadHideFlag) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | kPlayerDontUnloadHideFlag);
            marked.push_back(id);
        }
    }

    CallHook(GetEngineModuleHooks().audioSuspendVideoTextures);
    DestroyWorld();

    for (int32_t id : marked)
    {
        if (Object* object = FindObjectByInstanceId(id))
            object->SetHideFlags(object->GetHideFlags() & ~kPlayerDontUnloadHideFlag);
    }

    // Updated before IntegrateLevel, so whatever wakes there and asks for the loaded level gets
    // the new one.
    g_LevelState.loadedLevelIndex = levelIndex;
    g_LevelState.loadedByName = false;
    // A negative index marks a level known only by name, and the pending name is used up here.
    if (levelIndex < 0)
    {
        g_LevelState.loadedByName = true;
        g_LevelState.loadedLevelName = g_LevelState.pendingLevelName;
        g_LevelState.pendingLevelName.clear();
    }

    IntegrateLevel(levelFile, queue);

    // A level loaded by name reports its negative index.
    MessageData level = MessageData::Int(levelIndex);
    SendMessageToAllActiveGameObjects(kLevelWasLoaded, level);
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // List 0 is the one LevelIntegration.cpp calls kAfterLevelLoadedCallbacks.
    if (hooks.runGlobalCallbackList)
        hooks.runGlobalCallbackList(0);
    CallHook(hooks.timeLevelLoaded);
    // The old level's objects and the load's buffers are gone; their memory need not stay.
    ReturnFreeMemoryToSystem();
}

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

namespace ApplicationImpl
{
int get_loadedLevel()
{
    return g_LevelState.loadedLevelIndex;
}

std::string get_loadedLevelName()
{
    // A negative index covers two cases: a level loaded by name, whose stored name is returned,
    // and no level at all, which gives an empty string.
    if (g_LevelState.loadedLevelIndex < 0)
        return g_LevelState.loadedByName ? g_LevelState.loadedLevelName : std::string();
    const BuildSettings* build = GetBuildSettings();
    return build != nullptr ? build->GetLevelName(g_LevelState.loadedLevelIndex) : std::string();
}

int get_levelCount()
{
    const BuildSettings* build = GetBuildSettings();
    return build != nullptr ? build->GetLevelCount() : 0;
}

bool CanStreamedLevelBeLoadedByName(const std::string& name)
{
    const BuildSettings* build = GetBuildSettings();
    if (build != nullptr && build->FindLevelIndexByName(name) != -1)
        return true;
    return PersistenceIsStreamedFile(FormatString("BuildPlayer-%s", name.c_str()));
}

bool get_runInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return settings != nullptr && settings->GetRunInBackground();
}

void set_runInBackground(bool value)
{
    PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    if (settings == nullptr || settings->GetRunInBackground() == value)
        return;
    settings->SetRunInBackgroundField(value);
    // Switching the setting on ends a current pause; switching it off does not start one.
    if (value)
        SetPlayerPause(kPlayerRunning);
}

int get_targetFrameRate()
{
    return g_TargetFrameRate;
}

void set_targetFrameRate(int rate)
{
    g_TargetFrameRate = rate;
    if (GetEngineModuleHooks().targetFrameRateChanged)
        GetEngineModuleHooks().targetFrameRateChanged(rate);
}

bool get_isLoadingLevel()
{
    // Checks for the manager first, so the query answers false before start-up and after shutdown.
    return IsPreloadManagerCreated() && GetPreloadManager().IsLoadingOrQueued();
}

int get_backgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

void set_backgroundLoadingPriority(int priority)
{
    GetPreloadManager().SetThreadPriority(priority);
}
}

namespace ObjectImpl
{
void DontDestroyOnLoad(Object* object)
{
    // Stores the id rather than the pointer, since the object may be destroyed before the next
    // load; PlayerLoadLevel drops such entries. A null object is stored as 0, and repeated calls
    // add repeated entries.
    g_LevelState.keepList.push_back(object != nullptr ? object->GetInstanceID() : 0);
}
}
