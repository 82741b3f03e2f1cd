#pragma once
// FrameServices: the game systems' per-frame hub. It owns the touch tracker, the orbit
// camera, the game clock, the interactive surfaces and a 2 s heartbeat. At start its
// package step configures the five package layers and opens the game's 17 packages;
// afterwards the start behaviour ticks it every frame and late in every frame.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gc/gc_allocator.h>

#include "game/systems/data/TimeUtil.h"
#include "game/systems/frame/OrbitCamera.h"
#include "game/systems/input/TouchTracker.h"

namespace MovraEngine
{
struct Transform;
}

namespace Game
{
// The movement trail's settings: once the tracked transform has moved farther than
// `threshold` from where it last touched, every registered mesh effect is touched at its
// position with a factor drawn between `minFactor` and `maxFactor` and a square of `size`.
struct MovementTrailSettings
{
    float threshold = 0.25f;
    float minFactor = 0.0f;
    float maxFactor = 0.5f;
    float size = 1.0f;
};

// What the package step needs of the start behaviour.
struct PackageStartupArgs
{
    std::string dataRoot;
    std::string streamingDataFolder;
    bool skipPatch = false;
    // One progress step of the start-up display; may be empty.
    std::function<void()> progress;
};

// A timer that calls its callback every interval of the time it is advanced by.
class RepeatTimer
{
public:
    explicit RepeatTimer(float interval) : interval(interval) {}
    void Reset() { elapsed = 0; }
    void Advance(float seconds);
    float interval;
    float elapsed = 0;
    bool repeat = false;
    std::function<void()> callback;
};

struct PackageTableRow
{
    const char* folder;
    const char* packagePath;
};

class FrameServices
{
public:
    // The key set the game's packages are built with (afpack --key 7).
    static constexpr int kPackageKeySelector = 7;
    static constexpr int kPackageCount = 17;
    static const std::array<PackageTableRow, kPackageCount> kPackageTable;

    static FrameServices& get_Instance();

    // The input facade, the packages, the touch tracker, the object cache's root. False
    // only when the packages cannot be opened.
    bool Startup(const PackageStartupArgs& args);
    // Configures layers 0-4 and opens the packages. False (after an error line naming the
    // package) when a package cannot be opened into layer 1 (when used) or layer 2 (unless
    // loose files are allowed with skipPatch).
    bool RunPackageStartup(const PackageStartupArgs& args);
    // Whether installed update data may fill layer 1: a complete update, or a version file
    // in the update folder whose version is at least kMinimumDataVersion (numeric parts).
    static bool UpdateDataReady(const std::string& updateFolder);
    // What the game session reads of the frame services and the clocks (NetSession's game
    // services); the start-up installs them before the first frame, Startup again.
    static void InstallSessionServices();
    static constexpr const char* kVersionFileName = "update_version.txt";
    static constexpr const char* kMinimumDataVersion = "1.0";
    // Whether an update has been applied completely: the update flow's count
    // (UpdateState::IsComplete); a test seam over that default.
    static bool (*updateComplete)();
    // -1, 0 or 1 as a compares against b by dot-separated numbers ("10.0" after "9.0").
    static int CompareVersions(const std::string& a, const std::string& b);
    bool PackageLayer1Used() const { return updateDataReady; }
    bool get_UpdateDataReady() const { return updateDataReady; }
    void set_UpdateDataReady(bool value) { updateDataReady = value; }
    static std::string DescribeDevice();

    void StartHeartbeat();
    // Lowers the send hold-off by the engine time since the last tick and advances the heartbeat.
    void TickHeartbeat();
    int32_t HeartbeatCount() const { return m_Heartbeats; }
    // Engine time of the heartbeat (null: the movement clock, which is the engine's time in the
    // player; a test seam).
    double (*engineTime)() = nullptr;

    // Makes the object cache's root at the end of the start-up (the player installs the asset
    // layer's, RegisterGameMainBehaviour); may be empty.
    std::function<void()> createObjectCacheRoot;
    TouchTracker tracker;
    OrbitCamera camera;
    bool simulateTouches = false;
    RepeatTimer heartbeat{2.0f};
    // Sends of the game session wait while this is above 0.
    float sendHoldOff = 0;
    bool updateDataReady = false;
    double lastHeartbeatTime = 0;

    // Ticks the game clock's cooldowns and the object agents' motions.
    void Tick(float deltaTime);
    void LateTick(float deltaTime);
    int64_t TickCount() const { return m_Ticks; }
    int64_t LateTickCount() const { return m_LateTicks; }

    // Closes every package (shut-down and restart).
    void Shutdown();
    void ResetForTests();

    GameClock& Clock() { return m_Clock; }

    // The mesh effects' table: a registered effect is touched by the movement trail. The
    // effects are managed objects (kept where the collector sees them) reached only through
    // the toucher their module installs.
    using MeshEffectToucher = void (*)(void* effect, float x, float y, float z, float factor, float size);
    void RegisterMeshEffect(void* effect);
    void RegisterSurface(void* surface) { RegisterMeshEffect(surface); }
    void UnregisterSurface(void* surface) { UnregisterMeshEffect(surface); }
    void UnregisterMeshEffect(void* effect);
    bool HasMeshEffect(void* effect) const;
    size_t MeshEffectCount() const { return m_MeshEffects.size(); }
    void SetMeshEffectToucher(MeshEffectToucher toucher) { m_Toucher = toucher; }
    // For the trail emitters: the toucher and a copy of the table (touching may unregister).
    MeshEffectToucher Toucher() const { return m_Toucher; }
    std::vector<void*, gc_allocator<void*>> MeshEffects() const { return m_MeshEffects; }
    // The random factor between two settings (null: the engine's uniform range; a test seam).
    float (*trailRandom)(float min, float max) = nullptr;

    // The trail follows one transform (null stops it); Tick runs it.
    void SetTrailTarget(MovraEngine::Transform* target);
    MovraEngine::Transform* TrailTarget() const { return m_TrailTarget; }
    MovementTrailSettings& TrailSettings() { return m_Trail; }
    // One step of the trail: touches the effects when the target has moved far enough.
    void StepTrail();

private:
    int32_t m_Heartbeats = 0;
    int64_t m_Ticks = 0;
    int64_t m_LateTicks = 0;
    GameClock m_Clock;
    std::vector<void*, gc_allocator<void*>> m_MeshEffects;
    MeshEffectToucher m_Toucher = nullptr;
    MovraEngine::Transform* m_TrailTarget = nullptr;
    bool m_TrailTouched = false;
    float m_TrailLast[3] = {0.0f, 0.0f, 0.0f};
    MovementTrailSettings m_Trail;
};
} // namespace Game
