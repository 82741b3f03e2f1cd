/*
 * Loads a prefab by path, instantiates it under the stored parent and lists the copy until it is
 * despawned. Spawn appends to the list, Despawn takes the entry out before destroying the object,
 * and DespawnAll runs Despawn over a snapshot and then drops the list, after which Spawn raises.
 * The shared instance is built on the first request and sits in a static registered with the
 * managed runtime.
 */
#include "game/systems/widgets/ResourceSpawner.h"

#include "game/ui-glue/widgets/UICameraRig.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"

namespace Game::Ui
{
namespace resource_spawner
{
using MovraEngine::GameObject;
using MovraEngine::Object;

constexpr const char* kDefaultName = "UiSpawner";

ResourceSpawner* s_Instance = nullptr;

struct UiSpawnerHolder : tressel::Object
{
};

tressel::ClassDef<ResourceSpawner, tressel::Object> s_ResourceSpawner(
    "Game.dll", "Game", "ResourceSpawner", [](tressel::ClassBuilder<ResourceSpawner>& c) {
        c.Field("parent", &ResourceSpawner::parent, tressel::kFieldPrivate);
        c.Field("spawned", &ResourceSpawner::spawned, tressel::kFieldPrivate);
    });
// The shared spawner is a static root of the collector.
tressel::ClassDef<UiSpawnerHolder, tressel::Object> s_UiSpawnerHolder(
    "Game.dll", "Game", "UiSpawner", [](tressel::ClassBuilder<UiSpawnerHolder>& c) {
        c.StaticField("Instance", &s_Instance, tressel::kFieldPrivate);
    });

// Removes the first entry with this pointer and keeps the order: taking B out of [A, B, C] moves C
// to index 1, nulls index 2 and leaves size 2. An object that is not listed changes nothing.
void RemoveFromList(tressel::List<GameObject*>* list, GameObject* object)
{
    for (int32_t i = 0; i < list->size; ++i)
        if (list->items->Items()[i] == object)
        {
            for (int32_t k = i + 1; k < list->size; ++k)
                list->items->Items()[k - 1] = list->items->Items()[k];
            // Nulling the vacated slot stops the array from keeping the removed object reachable
            // for the collector.
            list->items->Items()[--list->size] = nullptr;
            ++list->version;
            return;
        }
}
} // namespace resource_spawner

ResourceSpawner* ResourceSpawner::New(tressel::String*)
{
    auto* spawner = static_cast<ResourceSpawner*>(tressel::NewObject(tressel::ClassOf<ResourceSpawner>()));
    spawner->spawned = tressel::NewList<MovraEngine::GameObject*>();
    // The parent is read once here and Spawn uses the stored pointer, so a later change of the
    // camera object needs another ResetParent.
    spawner->ResetParent();
    return spawner;
}

ResourceSpawner* ResourceSpawner::New() { return New(tressel::NewString(resource_spawner::kDefaultName)); }

void ResourceSpawner::ResetParent() { parent = XUI::UICameraRig::get_Camera(); }

MovraEngine::GameObject* ResourceSpawner::Spawn(tressel::String* path)
{
    auto* prefab = MovraEngine::AsInstance<MovraEngine::GameObject>(MovraEngine::Resources::Load(path));
    if (!MovraEngine::Object::op_Implicit(prefab))
        return nullptr;
    // A spawner used after DespawnAll fails before instantiating, so no untracked object is left behind.
    if (spawned == nullptr)
        tressel::RaiseNullReferenceEmpty();
    MovraEngine::GameObject* object = XUI::XUITools::InstantiateChild(parent, prefab);
    if (!MovraEngine::Object::op_Implicit(object))
        return nullptr;
    tressel::ListAdd(spawned, object);
    return object;
}

// An object that is not listed, or that arrives after DespawnAll has dropped the list, is still
// destroyed.
void ResourceSpawner::Despawn(MovraEngine::GameObject* object)
{
    if (spawned != nullptr)
        resource_spawner::RemoveFromList(spawned, object);
    if (object != nullptr)
        MovraEngine::Object::Destroy(object);
}

// Destroys the whole game object the component sits on, not the component alone.
void ResourceSpawner::Despawn(MovraEngine::Component* component)
{
    if (MovraEngine::Object::op_Implicit(component))
        Despawn(component->get_gameObject());
}

void ResourceSpawner::DespawnAll()
{
    if (spawned == nullptr)
        return;
    // Despawn shrinks the list as it goes. Walking [A, B, C] itself by index would remove A, find
    // C at index 1 and miss B.
    const int32_t count = spawned->size;
    auto* copy = tressel::NewArrayOf<MovraEngine::GameObject*>(tressel::ClassOf<MovraEngine::GameObject>(), count);
    for (int32_t i = 0; i < count; ++i)
        copy->Items()[i] = spawned->items->Items()[i];
    for (int32_t i = 0; i < count; ++i)
        Despawn(copy->Items()[i]);
    parent = nullptr;
    spawned = nullptr;
}

int32_t ResourceSpawner::Count() { return spawned != nullptr ? spawned->size : 0; }

// After DespawnAll this still returns the same emptied spawner; only ResetForTests makes the next
// call build another.
ResourceSpawner* UiSpawner::Instance()
{
    if (resource_spawner::s_Instance == nullptr)
        resource_spawner::s_Instance = ResourceSpawner::New();
    return resource_spawner::s_Instance;
}

void UiSpawner::ResetForTests() { resource_spawner::s_Instance = nullptr; }

void LinkResourceSpawner() {}
} // namespace Game::Ui
