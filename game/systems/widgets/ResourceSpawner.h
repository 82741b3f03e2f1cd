#pragma once
// Creates UI objects from prefabs in the built-in resources under the UI camera object and
// tracks them so they can be destroyed one by one or all at once. The boot flow, its patch
// run and the patcher's dialogs share UiSpawner::Instance before the Lua UI exists.
// Main thread only.
#include <string>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game::Ui
{
struct ResourceSpawner : tressel::Object
{
    MovraEngine::GameObject* parent;
    tressel::List<MovraEngine::GameObject*>* spawned;

    // The name is not kept.
    static ResourceSpawner* New(tressel::String* name);
    static ResourceSpawner* New();
    void ResetParent();
    MovraEngine::GameObject* Spawn(tressel::String* path);
    template <class T> T* Spawn(tressel::String* path)
    {
        MovraEngine::GameObject* object = Spawn(path);
        return object != nullptr ? object->GetComponent<T>() : nullptr;
    }
    void Despawn(MovraEngine::GameObject* object);
    void Despawn(MovraEngine::Component* component);
    // The spawner's end: every tracked object destroyed, then parent and set cleared.
    void DespawnAll();
    int32_t Count();
};

struct UiSpawner
{
    static ResourceSpawner* Instance();
    // Tests: a fresh shared spawner on the next Instance.
    static void ResetForTests();
};

void LinkResourceSpawner();
} // namespace Game::Ui
