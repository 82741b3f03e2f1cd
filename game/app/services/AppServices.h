#pragma once
// The services the game's start calls: screen-awake requests (IdRegistry), the shake
// detector, the main-thread dispatcher, and the asset loader's face. The loader itself
// (game/app/assets) installs its operations here when registered; until then a load
// delivers null with a warning.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "game/app/services/MainThreadDispatcher.h"
#include "game/app/services/ShakeDetector.h"
#include "game/app/services/SleepRequests.h"

namespace Game
{
namespace AssetLoader
{
extern bool serializeSpecialLoads;
extern bool specialLoadBusy;
// The delivered asset is an engine object of the loader's engine (null when none).
typedef std::function<void(void* asset)> LoadCallback;

// What the registered loader provides.
struct Operations
{
    std::function<void(const std::string&, bool, bool, const LoadCallback&)> loadAsyncWithTarget;
    std::function<void()> unloadAll;
};
void Install(Operations operations);
bool Installed();

void LoadAsyncWithTarget(const std::string& name, bool readSync, bool createImmediate, const LoadCallback& callback);
void UnloadAll();
// Bundle names (lower case) whose main asset is pinned and that Unload leaves loaded.
std::set<std::string>& ResidentBundles();
} // namespace AssetLoader
} // namespace Game
