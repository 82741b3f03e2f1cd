#pragma once
// TimedAssetCache: strong references to assets under string keys, so they stay loaded for
// a while after the scripts last asked for them. Bounded by a count (the entry stored
// longest ago goes first) and by a keep time that a purge applies. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/app/assets/AssetEngine.h"

namespace Game::Assets
{
class TimedAssetCache
{
public:
    struct assetnode
    {
        ObjectRef asset;
        double time;
    };

    static TimedAssetCache& get_Instance();
    void Add(const std::string& key, const ObjectRef& asset);
    bool Remove(const std::string& key);
    void Clear();
    void Purge();
    int32_t get_Count() const { return count; }

    int32_t capacity = 20;
    float keepTime = 30.0f;

private:
    // Insertion order stands for the dictionary's enumeration order.
    std::vector<std::pair<std::string, assetnode>> entries;
    int32_t count = 0;
    std::vector<std::string> scratch;
};
} // namespace Game::Assets
