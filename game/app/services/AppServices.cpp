/*
 * Forwards asset loads and unloads to the operations last passed to Install; while no load
 * operation is set, a load calls its callback with null before returning.
 */
#include "game/app/services/AppServices.h"

#include "game/app/AppLog.h"

namespace Game::AssetLoader
{
bool serializeSpecialLoads = false;
// The gate starts taken: the first special load waits for GameMain's first release.
bool specialLoadBusy = true;

namespace
{
Operations& Ops()
{
    static Operations ops;
    return ops;
}
} // namespace

void Install(Operations operations) { Ops() = std::move(operations); }
// Judged by the load operation alone; unloadAll may still be empty, and UnloadAll then does
// nothing.
bool Installed() { return static_cast<bool>(Ops().loadAsyncWithTarget); }

void LoadAsyncWithTarget(const std::string& name, bool readSync, bool createImmediate, const LoadCallback& callback)
{
    if (Ops().loadAsyncWithTarget)
    {
        Ops().loadAsyncWithTarget(name, readSync, createImmediate, callback);
        return;
    }
    AppLog::Warning("Asset loader not available, delivering null for " + name);
    if (callback)
        callback(nullptr);
}

void UnloadAll()
{
    if (Ops().unloadAll)
        Ops().unloadAll();
}

std::set<std::string>& ResidentBundles()
{
    static std::set<std::string> bundles;
    return bundles;
}
} // namespace Game::AssetLoader
