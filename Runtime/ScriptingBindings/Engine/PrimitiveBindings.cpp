// Internal call of GameObject.CreatePrimitive: one of the six ready-made objects.
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"

#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace EngineBindings
{
ScriptingObjectPtr GameObject_CreatePrimitive(int32_t type)
{
    GameObject* gameObject = GameObjectImpl::CreatePrimitive(type);
    // A null from the factory reaches the script as null; otherwise the script gets the managed
    // wrapper, not the native pointer.
    return gameObject != nullptr ? GetScriptingWrapper(gameObject) : nullptr;
}

namespace
{
// Registration is a side effect of this constant's static initialisation; the bool merely gives
// the lambda something to initialise.
const bool s_PrimitiveBodiesRegistered = [] {
    AddBody("MovraEngine.GameObject::CreatePrimitive", tressel::InternalCallOf<&GameObject_CreatePrimitive>());
    return true;
}();
} // namespace

void LinkPrimitiveBindings() {}
} // namespace EngineBindings
