#pragma once
// FrameServices: the game systems' per-frame hub. At start its package step configures
// the five package layers and opens the game's 17 packages; afterwards the start
// behaviour ticks it every frame and late in every frame.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/systems/TimeUtil.h"

namespace Game
{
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

private:
    bool m_PackageLayer1 = false;
    int64_t m_Ticks = 0;
    int64_t m_LateTicks = 0;
    GameClock m_Clock;
};
} // namespace Game
