#pragma once
// ObjectCache: spare game objects (instantiated prefabs such as effects) that scripts hand
// back and take again by key, kept inactive under one hidden root, limited in number
// (oldest destroyed first) and destroyed by a trim once older than the expiry.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "game/app/assets/AssetEngine.h"

namespace Game::Assets
{
class ObjectCache
{
public:
    struct entry
    {
        ObjectRef res;
        ObjectRef extra;
        double time = 0.0;
        std::string key;
    };
    inline static const char* const kRootName = "ObjectCacheRoot";

    static ObjectCache& get_Instance();
    // Makes the hidden, deactivated root with the given game-object factory.
    void CreateRoot(const std::function<ObjectRef(const std::string& name)>& createGameObject);
    void Put(const std::string& key, const ObjectRef& res, const ObjectRef& extra);
    bool TryGet(const std::string& key, entry& out);
    bool RemoveOldest();
    void Clear();
    int32_t Trim(int32_t n);
    int32_t get_Count() const { return count; }

    int32_t capacity = 30;
    float expiry = 10.0f;

private:
    typedef std::list<entry>::iterator Node;
    static void DestroyIfGameObject(const ObjectRef& res);

    ObjectRef root;
    std::map<std::string, std::list<Node>> byKey;
    std::list<entry> order;
    int32_t count = 0;
};
} // namespace Game::Assets
