#pragma once
// FrameServices: the game systems' per-frame hub. At start its package step configures
// the five package layers and opens the game's 17 packages; afterwards the start
// behaviour ticks it every frame and late in every frame.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gc/gc_allocator.h>

#include "game/systems/TimeUtil.h"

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

    // Configures layers 0-4 and opens the packages. False (after an error line naming the
    // package) when a package cannot be opened into layer 1 (when used) or layer 2 (unless
    // loose files are allowed with skipPatch).
    bool RunPackageStartup(const PackageStartupArgs& args);
    // The layer-1 version check: whether installed data may use layer 1. No installed
    // data is known yet, so layer 1 does not take part.
    bool Layer1VersionCheck() const;
    bool PackageLayer1Used() const { return m_PackageLayer1; }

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
    void UnregisterMeshEffect(void* effect);
    bool HasMeshEffect(void* effect) const;
    size_t MeshEffectCount() const { return m_MeshEffects.size(); }
    void SetMeshEffectToucher(MeshEffectToucher toucher) { m_Toucher = toucher; }
    // The random factor between two settings (the engine's uniform range; a test hook).
    float (*trailRandom)(float min, float max) = nullptr;

    // The trail follows one transform (null stops it); Tick runs it.
    void SetTrailTarget(MovraEngine::Transform* target);
    MovraEngine::Transform* TrailTarget() const { return m_TrailTarget; }
    MovementTrailSettings& TrailSettings() { return m_Trail; }
    // One step of the trail: touches the effects when the target has moved far enough.
    void StepTrail();

private:
    bool m_PackageLayer1 = false;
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
