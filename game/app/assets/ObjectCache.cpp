/*
 * Stores spare objects by key and hands them back oldest first. The list order owns the entries in
 * the order they were put, and byKey holds, for each key, iterators into that list in the same
 * order. Put, TryGet and RemoveOldest must change both, and count, together. CreateRoot has to run
 * before the first Put, or stored objects get no inactive parent to hide them.
 */
#include "game/app/assets/ObjectCache.h"

#include "game/app/GameHost.h"

namespace Game::Assets
{
ObjectCache& ObjectCache::get_Instance()
{
    static ObjectCache cache;
    return cache;
}

void ObjectCache::CreateRoot(const std::function<ObjectRef(const std::string& name)>& createGameObject)
{
    root = createGameObject ? createGameObject(kRootName) : nullptr;
    if (IsAlive(root))
        root->SetActive(false);
}

void ObjectCache::DestroyIfGameObject(const ObjectRef& res)
{
    if (IsKind(res, AssetKind::GameObject))
        res->Destroy();
}

void ObjectCache::Put(const std::string& key, const ObjectRef& res, const ObjectRef& extra)
{
    const bool isGameObject = res && res->Kind() == AssetKind::GameObject;
    auto it = byKey.find(key);
    // At capacity, a new key pushes out the oldest entry of all, while a known key replaces its
    // own oldest, leaving other keys alone.
    const bool under = count < capacity;
    if (it == byKey.end())
    {
        if (!under)
            RemoveOldest();
        it = byKey.emplace(key, std::list<Node>()).first;
    }
    else if (!under && !it->second.empty())
    {
        Node oldest = it->second.front();
        // Copied first, because erasing the node destroys the entry that holds it.
        const ObjectRef victim = oldest->res;
        it->second.pop_front();
        order.erase(oldest);
        --count;
        DestroyIfGameObject(victim);
    }
    if (isGameObject && IsAlive(res))
        res->SetParent(root);
    order.push_back(entry{res, extra, GameHost::Get().Time(), key});
    it->second.push_back(std::prev(order.end()));
    ++count;
}

bool ObjectCache::TryGet(const std::string& key, entry& out)
{
    auto it = byKey.find(key);
    if (it == byKey.end() || it->second.empty())
    {
        out = entry();
        return false;
    }
    // The object leaves still parented to the hidden root; moving it is up to the caller.
    Node node = it->second.front();
    out = *node;
    it->second.pop_front();
    order.erase(node);
    if (it->second.empty())
        byKey.erase(it);
    --count;
    return true;
}

bool ObjectCache::RemoveOldest()
{
    if (order.empty())
        return false;
    const entry oldest = order.front();
    DestroyIfGameObject(oldest.res);
    auto it = byKey.find(oldest.key);
    if (it != byKey.end())
    {
        // Both lists grow at the back, so the oldest entry overall is also the first of its key.
        it->second.pop_front();
        if (it->second.empty())
            byKey.erase(it);
    }
    order.pop_front();
    --count;
    return true;
}

void ObjectCache::Clear()
{
    for (const entry& e : order)
        DestroyIfGameObject(e.res);
    order.clear();
    byKey.clear();
    count = 0;
}

int32_t ObjectCache::Trim(int32_t n)
{
    if (n <= 0)
        return 0;
    const double now = GameHost::Get().Time();
    int32_t destroyed = 0;
    while (!order.empty())
    {
        // Entries are in time order, so the first fresh one ends the search. With an expiry of 10,
        // an object put at 5 stays at 15 and goes at 15.5.
        if (!(now > order.front().time + expiry))
            return destroyed;
        RemoveOldest();
        if (++destroyed == n)
            return n;
    }
    return destroyed;
}
} // namespace Game::Assets
