#pragma once
// The least of the services the start-up calls before their own issues land:
// screen-awake requests (IdRegistry), the shake detector, the main-thread dispatcher, the asset loader's
// calls (they deliver null and warn) and its resident bundles.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace Game
{
namespace IdRegistry
{
int32_t Add();
// priority, timeout in seconds (-1: never sleep)
void Set(int32_t id, int32_t priority, float timeout);
void Remove(int32_t id);
bool Contains(int32_t id);
int32_t Count();
} // namespace IdRegistry

// The shake detector's game object (accelerometer events come with the sensors' issue).
namespace ShakeDetector
{
void Create();
bool Exists();
} // namespace ShakeDetector

namespace MainThreadDispatcher
{
void Create();
bool Exists();
} // namespace MainThreadDispatcher

namespace AssetLoader
{
extern bool serializeSpecialLoads;
extern bool specialLoadBusy;
typedef std::function<void(void* asset)> LoadCallback;
// No loader yet: warns and calls back with null at once.
void LoadAsyncWithTarget(const std::string& name, bool readSync, bool createImmediate, const LoadCallback& callback);
void UnloadAll();
std::set<std::string>& ResidentBundles();
} // namespace AssetLoader
} // namespace Game
