#pragma once
// GameMain: the behaviour that starts the game. It owns the configuration the rest of the
// client reads (data folders, launch options, profiler settings), creates the Lua state in
// Start, runs the intro and start-up coroutine (one step per resume, see StepRoutine) and
// then hands every frame to Lua. The engine's script behaviour forwards its messages here.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/app/DebugOverlay.h"
#include "game/systems/boot/PreparationObject.h"
#include "game/systems/entities/TimerSet.h"

struct lua_State;

namespace Game
{
class GameMain
{
public:
    // What a coroutine step hands back to the scheduler.
    enum class Yield
    {
        NextFrame,  // yield null: resume next frame
        EndOfFrame, // WaitForEndOfFrame
        Done,       // the routine ended
    };

    // Fixed texts of the path set-up.
    inline static const char* const kRelativePrefixA = "./";
    inline static const char* const kRelativePrefixB = "../";
    inline static const char* const kSeparator = "/";
    inline static const char* const kPrimaryFolder = "primary";
    inline static const char* const kSecondaryFolder = "secondary";
    inline static const char* const kStreamingFolder = "packages";
    inline static const char* const kReadinessChunk = "return StartupReady";
    inline static const char* const kMovie1 = "intro_logo.mp4";
    inline static const char* const kMovie2 = "intro_story.mp4";
    static constexpr int kProgressSteps = 79;
    static constexpr float kKeepAwakeSeconds = 30.0f;

    GameMain();
    ~GameMain();
    GameMain(const GameMain&) = delete;
    GameMain& operator=(const GameMain&) = delete;

    // ---- Engine messages ----
    // Throws on a start that cannot go on (missing log services); the caller logs it.
    void Start();
    void RegisterTimerOwners(const void* owner);
    void Update();
    void LateUpdate();
    void OnApplicationPause(bool pause);
    void OnGUI();
    // One step of the intro coroutine that Start started (Done once it ended or failed).
    Yield StepRoutine();
    bool RoutineRunning() const { return m_RoutineState >= 0; }

    // Marks the behaviour's game object to survive scene loads; run early in Start, before the
    // paths and services (set by the behaviour that owns this instance).
    std::function<void()> keepAcrossLoads;

    // ---- Operations ----
    static GameMain* get_Instance() { return instance; }
    // Receives the game-wide flag of the UI glue's flag switches during the start-up
    // (installed by the glue; unset, the flag stays off).
    inline static void (*onGlobalFlag)(bool value) = nullptr;
    // The UI glue's start-up step, run in phase 1 before the start chunk: the event router on
    // the event camera's hook, the list functions as Lua globals and the UI camera rig
    // (installed by the glue; unset, the game starts without them).
    inline static void (*onUIStartup)(lua_State* L) = nullptr;
    static std::string GetDataRoot();
    static std::string GetStreamingDataFolder();
    static std::string StreamingDataFolder();
    static void RequestRestart() { restartRequested = true; }
    // The hidden behaviour that runs the game library's Lua-callback routines (delayed asset
    // deliveries, the unused-asset unload) and whose id tells a pending callback whether the Lua
    // state it was made in still runs: it is made when Start opens a state and destroyed, with
    // its routines, when that state closes (a restart) or GameMain goes. 0 while none runs.
    static int32_t LuaRoutines();
    static bool IsLuaStateOf(int32_t routines) { return routines != 0 && routines == LuaRoutines(); }
    static void Quit();
    bool GetOptionD() const { return optionD; }
    int32_t GetSettingValue() const { return settingValue; }
    bool IsOptionEOrDeviceFlag() const;
    bool CombinedOption() const;
    int32_t GetFrameTimerCount() const { return frameTimers->PendingCount(); }
    int32_t GetLateTimerCount() const { return lateTimers->PendingCount(); }
    int32_t AddTimer(bool repeat, int32_t functionRef, int32_t argumentRef, bool late, float interval);
    void CancelTimer(int32_t id);
    void ResetTimer(int32_t id);
    void DestroySplash();
    void SetProfileFrames(bool on) { profileFrames = on; }
    void WatchTouch(bool pressed);
    void SetShowFps(bool on);
    void SetShowMemorySamples(bool on) { showMemorySamples = on; }
    void SetShowDebugLabels(bool on);
    void AddDebugLabel(const std::string& text, const GuiRect& rect) { debugLabels.push_back({rect, text}); }
    void ClearDebugLabels() { debugLabels.clear(); }
    void UpdateProgress();
    void PublishLaunchParams();
    bool PlayMovie(const std::string& path, int controlMode, int scalingMode);
    static bool MovieDone(int frames) { return frames >= 20; }
    void ReleaseKeepAwakeLater(int32_t id);
    static void AddResidentBundle(const std::string& name);
    void SetupPaths();
    void ReadLaunchOptions();

    // ---- Fields (scene values are set before Start) ----
    bool optionA = false;
    bool optionB = false;
    std::string entryText1;
    std::string entryText2;
    std::string entryText3;
    int32_t entryNumber = 0;
    bool skipPatch = false;
    std::string dataRoot;
    std::string secondaryRoot;
    std::string streamingDataFolder;
    bool optionD = false;
    bool optionE = false;
    bool logForwarding = true;
    int32_t logThreshold = 3;
    bool optionF = false;
    // The remote profiler gives unauthenticated access to the Lua state: debug builds only.
    bool profilerEnabled;
    int32_t profilerPort = 9066;
    int32_t optionNumber = 2;
    bool diagnosticsMode = false;
    std::string centerMessage;
    int32_t settingValue = 1;
    bool started = false;
    std::unique_ptr<TimerSet> frameTimers;
    std::unique_ptr<TimerSet> lateTimers;
    bool profileFrames = false;
    bool showFps = false;
    double fpsTime = 0.0;
    int32_t fpsFrames = 0;
    std::string fpsText;
    std::vector<DebugLabel> debugLabels;
    bool showDebugLabels = false;
    bool showMemorySamples = false;
    std::string progressPrefix;
    // Whether the splash's progress label is taken (the host holds it) and whether the
    // splash was shown.
    bool progressLabel = false;
    bool splash = false;
    bool touchActive = false;

    static float frameTime;
    static float frameDelta;
    static GameMain* instance;
    static std::optional<std::string> statusMessage;
    static bool restartRequested;
    static int32_t progressStep;

private:
    Yield StepMovieWait();
    Yield StepIntro();
    Yield StepStartup();
    void TearDownForRestart();
    void RunDelayedActions();
    void DrawFps();
    void DrawDebugLabels();
    lua_State* State() const;

    struct DelayedAction
    {
        double due;
        std::function<void()> action;
    };
    std::vector<DelayedAction> m_Delayed;

    int m_RoutineState = -1;
    int m_Counter = 0;
    int32_t m_AwakeId = 0;
    std::unique_ptr<PreparationObject::Routine> m_Preparation;
    int m_SavedTop = 0;
};

// Installs the GameLib members that steer GameMain (RequestRestart).
void RegisterGameMainLibrary();
} // namespace Game
