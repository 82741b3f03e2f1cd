/*
 * Forwards the managed operations on engine objects (comparison, cloning, destruction, search,
 * name and hide flags) to the engine's internal calls. The calls go through static slots that look
 * their function up by full managed name on the first Get and reuse it afterwards, so a wrong name
 * or signature shows up at the first call and not at start-up. The static class definitions
 * register the same members for managed code. Equality, inequality and the liveness test share one
 * comparison slot, so they agree on which handles count as null.
 */
#include "scripting-api/MovraEngine/Scripting/Object.h"

#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace detail
{
// Stands between the slot template in the header and the run time, so units that only use slots do
// not need Runtime.h for the lookup. A slot comes here until it holds a non-null function.
const void* ResolveScriptingInternalCall(const char* fullName, const std::type_info& signature)
{
    return tressel::ResolveInternalCall(fullName, signature);
}

// Calling this from elsewhere makes the linker keep this unit. An object file in a static library
// that nothing refers to is left out, and the static class definitions below would go with it.
void LinkEngineObject() {}
} // namespace detail

namespace
{
// The slots are constant-initialised (constexpr constructor, literal name), so they are ready
// before any static constructor runs. The name is the lookup key and has to match to the
// character, parameter types included.
ScriptingCallSlot<bool (*)(Object*, Object*)> s_Compare(
    "MovraEngine.Object::CompareBaseObjectsInternal(MovraEngine.Object,MovraEngine.Object)");
// Adjacent literals join without a separator, so the comma at the end of the first piece is what
// divides the two parameter types.
ScriptingCallSlot<Object* (*)(Object*, Vector3*, Quaternion*)> s_InstantiateSingle(
    "MovraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(MovraEngine.Object,MovraEngine.Vector3&,"
    "MovraEngine.Quaternion&)");
ScriptingCallSlot<Object* (*)(Object*)> s_CloneSingle("MovraEngine.Object::Internal_CloneSingle(MovraEngine.Object)");
ScriptingCallSlot<void (*)(Object*, float)> s_Destroy("MovraEngine.Object::Destroy(MovraEngine.Object,System.Single)");
ScriptingCallSlot<void (*)(Object*, bool)> s_DestroyImmediate(
    "MovraEngine.Object::DestroyImmediate(MovraEngine.Object,System.Boolean)");
ScriptingCallSlot<tressel::Array* (*)(tressel::TypeObject*)> s_FindObjectsOfType(
    "MovraEngine.Object::FindObjectsOfType(System.Type)");
ScriptingCallSlot<String* (*)(Object*)> s_GetName("MovraEngine.Object::get_name()");
ScriptingCallSlot<void (*)(Object*, String*)> s_SetName("MovraEngine.Object::set_name(System.String)");
ScriptingCallSlot<void (*)(Object*)> s_DontDestroyOnLoad(
    "MovraEngine.Object::DontDestroyOnLoad(MovraEngine.Object)");
ScriptingCallSlot<int32_t (*)(Object*)> s_GetHideFlags("MovraEngine.Object::get_hideFlags()");
// The managed parameter type is the enum, while the C++ side passes its int32_t base; name and
// function type therefore differ here on purpose of the key, not of the value.
ScriptingCallSlot<void (*)(Object*, int32_t)> s_SetHideFlags("MovraEngine.Object::set_hideFlags(MovraEngine.HideFlags)");
ScriptingCallSlot<String* (*)(Object*)> s_ToString("MovraEngine.Object::ToString()");

ClassDef<HideFlags> s_HideFlags(kEngineImageName, "MovraEngine", "HideFlags");

// Overloaded members (Instantiate, Destroy, DestroyImmediate) need the static_cast, because the
// bare address of an overload set does not pick one function. Both forms are registered under one
// managed name and differ by parameters only.
ClassDef<Object> s_Object(kEngineImageName, "MovraEngine", "Object", [](ClassBuilder<Object>& c) {
    c.Field("m_InstanceID", &Object::m_InstanceID, tressel::kFieldPrivate);
    c.Field("m_CachedPtr", &Object::m_CachedPtr, tressel::kFieldPrivate);
    c.Constructor<&Object::Construct>();
    c.Method<&Object::op_Implicit>("op_Implicit");
    c.Method<&Object::IsAlive>("IsAlive");
    c.Method<&Object::op_Equality>("op_Equality");
    c.Method<&Object::op_Inequality>("op_Inequality");
    c.Method<&Object::CompareBaseObjectsInternal>("CompareBaseObjectsInternal", kPrivateMethod);
    c.Method<&Object::NotEqual>("NotEqual", kPrivateMethod);
    c.Virtual<&Object::Equals>("Equals");
    c.Virtual<&Object::GetHashCode>("GetHashCode");
    c.Method<&Object::GetInstanceID>("GetInstanceID");
    c.Method<static_cast<Object* (*)(Object*, Vector3, Quaternion)>(&Object::Instantiate)>("Instantiate");
    c.Method<static_cast<Object* (*)(Object*)>(&Object::Instantiate)>("Instantiate");
    c.Method<&Object::Internal_CloneSingle>("Internal_CloneSingle", kPrivateMethod);
    c.Method<&Object::INTERNAL_CALL_Internal_InstantiateSingle>("INTERNAL_CALL_Internal_InstantiateSingle",
                                                                 kPrivateMethod);
    c.Method<static_cast<void (*)(Object*, float)>(&Object::Destroy)>("Destroy");
    c.Method<static_cast<void (*)(Object*)>(&Object::Destroy)>("Destroy");
    c.Method<static_cast<void (*)(Object*, bool)>(&Object::DestroyImmediate)>("DestroyImmediate");
    c.Method<static_cast<void (*)(Object*)>(&Object::DestroyImmediate)>("DestroyImmediate");
    c.Method<&Object::FindObjectsOfType>("FindObjectsOfType");
    c.Method<&Object::FindObjectOfType>("FindObjectOfType");
    c.Method<&Object::DontDestroyOnLoad>("DontDestroyOnLoad");
    c.Method<&Object::get_name>("get_name");
    c.Method<&Object::set_name>("set_name");
    c.Method<&Object::get_hideFlags>("get_hideFlags");
    c.Method<&Object::set_hideFlags>("set_hideFlags");
    c.Virtual<&Object::ToString>("ToString");
}, tressel::kTypePublic | tressel::kTypeSerializable);
} // namespace

bool Object::CompareBaseObjectsInternal(Object* lhs, Object* rhs) { return s_Compare.Get()(lhs, rhs); }
// A handle is alive when it does not compare equal to null. For a null handle the comparison gives
// true, so the result is false.
bool Object::op_Implicit(Object* object) { return !s_Compare.Get()(object, nullptr); }
bool Object::op_Equality(Object* lhs, Object* rhs) { return s_Compare.Get()(lhs, rhs); }
bool Object::op_Inequality(Object* lhs, Object* rhs) { return !s_Compare.Get()(lhs, rhs); }

// An argument of another class becomes null in AsInstance, so the answer is then whether this
// handle itself counts as null.
bool Object::Equals(tressel::Object* other) { return s_Compare.Get()(this, AsInstance<Object>(other)); }

Object* Object::Instantiate(Object* original, Vector3 position, Quaternion rotation)
{
    // Tests the pointer only. A non-null handle whose native object is gone passes this check and
    // reaches the engine call.
    if (original == nullptr)
        tressel::RaiseArgumentException("The thing you want to instantiate is null.");
    // The parameters are copies on this stack frame, so the addresses hold only until the call
    // returns.
    return s_InstantiateSingle.Get()(original, &position, &rotation);
}

Object* Object::Instantiate(Object* original)
{
    if (original == nullptr)
        tressel::RaiseArgumentException("The object you want to instantiate is null.");
    return s_CloneSingle.Get()(original);
}

// The private forms go straight to the slot without the null check of Instantiate.
Object* Object::Internal_CloneSingle(Object* original) { return s_CloneSingle.Get()(original); }
Object* Object::INTERNAL_CALL_Internal_InstantiateSingle(Object* original, Vector3& position, Quaternion& rotation)
{
    return s_InstantiateSingle.Get()(original, &position, &rotation);
}

void Object::Destroy(Object* object, float delay) { s_Destroy.Get()(object, delay); }
void Object::DestroyImmediate(Object* object, bool allowDestroyingAssets)
{
    s_DestroyImmediate.Get()(object, allowDestroyingAssets);
}

tressel::ArrayOf<Object*>* Object::FindObjectsOfType(tressel::TypeObject* type)
{
    // The cast is not checked at run time, unlike CastArrayTo; it relies on the engine returning
    // an array of engine objects.
    return static_cast<tressel::ArrayOf<Object*>*>(s_FindObjectsOfType.Get()(type));
}

Object* Object::FindObjectOfType(tressel::TypeObject* type)
{
    // Runs the full search and keeps the first item, so it costs as much as FindObjectsOfType.
    // With three matches item 0 is returned, with none the result is null.
    tressel::ArrayOf<Object*>* found = FindObjectsOfType(type);
    // A null array is an error and raises, whereas an empty one is the normal answer for no match.
    if (found == nullptr)
        tressel::RaiseNullReferenceEmpty();
    if (found->length < 1)
        return nullptr;
    return (*found)[0];
}

void Object::DontDestroyOnLoad(Object* target) { s_DontDestroyOnLoad.Get()(target); }
String* Object::get_name() { return s_GetName.Get()(this); }
void Object::set_name(String* name) { s_SetName.Get()(this, name); }
int32_t Object::get_hideFlags() { return s_GetHideFlags.Get()(this); }
void Object::set_hideFlags(int32_t flags) { s_SetHideFlags.Get()(this, flags); }
String* Object::ToString() { return s_ToString.Get()(this); }
} // namespace MovraEngine
