#include "game/app/services/AppServices.h"

#include <map>

#include "game/app/AppLog.h"

namespace Game
{
namespace IdRegistry
{
namespace
{
struct Request
{
    int32_t priority;
    float timeout;
};
std::map<int32_t, Request> g_Requests;
int32_t g_Next = 0;
} // namespace

int32_t Add()
{
    const int32_t id = ++g_Next;
    g_Requests[id] = {0, 0.0f};
    return id;
}

void Set(int32_t id, int32_t priority, float timeout)
{
    auto it = g_Requests.find(id);
    if (it != g_Requests.end())
        it->second = {priority, timeout};
}

void Remove(int32_t id) { g_Requests.erase(id); }
bool Contains(int32_t id) { return g_Requests.count(id) != 0; }
int32_t Count() { return static_cast<int32_t>(g_Requests.size()); }
} // namespace IdRegistry

namespace ShakeDetector
{
namespace
{
bool g_Exists = false;
}
void Create() { g_Exists = true; }
bool Exists() { return g_Exists; }
} // namespace ShakeDetector

namespace MainThreadDispatcher
{
namespace
{
bool g_Exists = false;
}
void Create() { g_Exists = true; }
bool Exists() { return g_Exists; }
} // namespace MainThreadDispatcher

namespace AssetLoader
{
bool serializeSpecialLoads = false;
bool specialLoadBusy = false;

void LoadAsyncWithTarget(const std::string& name, bool, bool, const LoadCallback& callback)
{
    AppLog::Warning("Asset loader not available, delivering null for " + name);
    if (callback)
        callback(nullptr);
}

void UnloadAll() { ResidentBundles().clear(); }

std::set<std::string>& ResidentBundles()
{
    static std::set<std::string> bundles;
    return bundles;
}
} // namespace AssetLoader
} // namespace Game
