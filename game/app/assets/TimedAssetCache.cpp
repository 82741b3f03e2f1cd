/*
 * Keeps assets alive by holding references in a small list searched by key. Add stores or
 * refreshes an entry with the current game time, and Purge later drops those not refreshed within
 * keepTime. count has to match the list's size after each change.
 */
#include "game/app/assets/TimedAssetCache.h"

#include <algorithm>

#include "game/app/GameHost.h"

namespace Game::Assets
{
TimedAssetCache& TimedAssetCache::get_Instance()
{
    static TimedAssetCache cache;
    return cache;
}

void TimedAssetCache::Add(const std::string& key, const ObjectRef& asset)
{
    const double now = GameHost::Get().Time();
    for (auto& [k, node] : entries)
        if (k == key)
        {
            node.time = now; // refreshed; the stored asset stays
            return;
        }
    if (count >= capacity && !entries.empty())
    {
        // Refreshing changes times but not positions, so the oldest entry must be searched for.
        // One leaves and one enters, so count stays the same.
        size_t oldest = 0;
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].second.time < entries[oldest].second.time)
                oldest = i;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(oldest));
        entries.push_back({key, {asset, now}});
        return;
    }
    entries.push_back({key, {asset, now}});
    ++count;
}

bool TimedAssetCache::Remove(const std::string& key)
{
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
    if (it == entries.end())
        return false;
    entries.erase(it);
    --count;
    return true;
}

void TimedAssetCache::Clear()
{
    entries.clear();
    count = 0;
}

void TimedAssetCache::Purge()
{
    const double now = GameHost::Get().Time();
    // Keys are gathered first because Remove erases from the vector being walked.
    scratch.clear();
    for (const auto& [key, node] : entries)
        if (now > node.time + keepTime)
            scratch.push_back(key);
    for (const std::string& key : scratch)
        Remove(key);
}
} // namespace Game::Assets
