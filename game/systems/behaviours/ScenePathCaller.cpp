/*
 * Finds a label by object names and sets its text through a method looked up by name. Start goes
 * down one level per name, and each object found passes through Required, so a missing or
 * destroyed link raises at that point.
 */
#include "game/systems/behaviours/ScenePathCaller.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
tressel::ClassDef<ScenePathCaller, MovraEngine::MovraBehaviour> s_ScenePathCaller(
    "Game.dll", "Game", "ScenePathCaller", [](tressel::ClassBuilder<ScenePathCaller>& c) {
        c.Field("value", &ScenePathCaller::value);
        c.Field("target", &ScenePathCaller::target, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("root", &ScenePathCaller::root, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&ScenePathCaller::Start>("Start", MovraEngine::kPrivateMethod);
    });

// Returns its argument unchanged, which lets lookups nest in one expression. A destroyed object
// counts as missing even though its pointer is not null.
template <class T>
T* Required(T* object)
{
    if (object == nullptr || !MovraEngine::Object::IsAlive(object))
        tressel::RaiseNullReferenceEmpty();
    return object;
}
} // namespace

void ScenePathCaller::Start()
{
    root = MovraEngine::GameObject::Find(tressel::NewString(kRootName));
    MovraEngine::GameObject* current = Required(root);
    for (const char* name : kChildNames)
        current = Required(Required(current->get_transform()->Find(tressel::NewString(name)))->get_gameObject());
    // Stored only once the whole path has resolved, whereas root is stored before its check.
    target = current;
    MovraEngine::Component* label = Required(target->GetComponentByName(tressel::NewString(kTargetClass)));
    // The label's class lives above this library: its text setter is reached through the run time.
    const tressel::MethodHandle setter = tressel::FindMethod(tressel::ObjectClass(label), kOperation, 1);
    // A component class without a matching set_text is treated like a missing object.
    if (setter.method == nullptr)
        tressel::RaiseNullReferenceEmpty();
    tressel::Call(setter.method, label, value);
}

void LinkScenePathCaller() {}
} // namespace Game
