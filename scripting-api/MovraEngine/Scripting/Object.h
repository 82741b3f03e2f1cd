#pragma once
// The managed engine object: a handle holding the instance ID and the cached pointer of
// a native object. Its comparison decides when a handle counts as null (its native
// object is gone) for the whole managed layer. Also the once-resolved internal-call slot
// every member of the engine image goes through.
#include <atomic>
#include <cstdint>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/InternalCall.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"

namespace MovraEngine
{
inline constexpr const char* kEngineImageName = "MovraEngine.dll";

struct Vector3;
struct Quaternion;

namespace detail
{
// The run time's lookup by full name for a caller of that signature; a missing function or
// one of other types raises MissingMethodException.
const void* ResolveScriptingInternalCall(const char* fullName, const std::type_info& signature);
// Keep the units with the class registrations in the program.
void LinkScriptingObjects();
void LinkEngineObject();
void LinkGameObject();
void LinkTransform();
void LinkBehaviour();
void LinkEngineHelpers();
void LinkClassLibraryServices();
} // namespace detail

// Method access bits: private.
inline constexpr uint16_t kPrivateMethod = 0x1;
// Type attribute bits of a static class.
inline constexpr uint32_t kStaticClass = tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed;

// One static slot per internal call, filled on first use and shared by every member that
// resolves the same name. Resolving twice is harmless, so a relaxed atomic is enough. The
// call goes through the registered thunk with the slot's own types (tressel::InternalCaller).
template <class Function>
class ScriptingCallSlot
{
public:
    using Caller = tressel::InternalCaller<Function>;

    explicit constexpr ScriptingCallSlot(const char* fullName) : m_Name(fullName), m_Function(nullptr) {}
    Caller Get()
    {
        const void* function = m_Function.load(std::memory_order_relaxed);
        if (function == nullptr)
        {
            function = detail::ResolveScriptingInternalCall(m_Name, Caller::GetSignature());
            m_Function.store(function, std::memory_order_relaxed);
        }
        return Caller(function);
    }
    const char* GetName() const { return m_Name; }

private:
    const char* m_Name;
    std::atomic<const void*> m_Function;
};

// The slot of an internal call of the given result and argument types.
template <class R, class... A>
using CallSlot = ScriptingCallSlot<R (*)(A...)>;

// Bits of an engine object's hide flags (kept by the native object).
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSave = 4,
    NotEditable = 8,
    HideAndDontSave = 13,
};

// Layout of every managed engine object: the instance ID and the cached native pointer,
// both zero until the native side binds the handle.
struct Object : tressel::Object
{
    int32_t m_InstanceID;
    void* m_CachedPtr;

    void Construct() {}

    // Whether the handle is a live engine object (false for null and destroyed handles).
    static bool op_Implicit(Object* object);
    static bool IsAlive(Object* object) { return op_Implicit(object); }
    static bool op_Equality(Object* lhs, Object* rhs);
    static bool op_Inequality(Object* lhs, Object* rhs);
    static bool CompareBaseObjectsInternal(Object* lhs, Object* rhs);
    static bool NotEqual(Object* lhs, Object* rhs) { return op_Inequality(lhs, rhs); }
    // The system object's equality: another class counts as null.
    bool Equals(tressel::Object* other);
    int32_t GetHashCode() { return m_InstanceID; }
    int32_t GetInstanceID() { return m_InstanceID; }

    static Object* Instantiate(Object* original, Vector3 position, Quaternion rotation);
    static Object* Instantiate(Object* original);
    static Object* Internal_CloneSingle(Object* original);
    static Object* INTERNAL_CALL_Internal_InstantiateSingle(Object* original, Vector3& position,
                                                            Quaternion& rotation);
    static void Destroy(Object* object, float delay);
    static void Destroy(Object* object) { Destroy(object, 0.0f); }
    static void DestroyImmediate(Object* object, bool allowDestroyingAssets);
    static void DestroyImmediate(Object* object) { DestroyImmediate(object, false); }
    static tressel::ArrayOf<Object*>* FindObjectsOfType(tressel::TypeObject* type);
    static Object* FindObjectOfType(tressel::TypeObject* type);
    static void DontDestroyOnLoad(Object* target);

    tressel::String* get_name();
    void set_name(tressel::String* name);
    int32_t get_hideFlags();
    void set_hideFlags(int32_t flags);
    tressel::String* ToString();
};

// The type object of a C++ managed class, looked up once (type objects live for the
// process, outside the collected heap).
template <class T>
tressel::TypeObject* TypeOfClass()
{
    static tressel::TypeObject* const type =
        static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(tressel::ClassOf<T>()));
    return type;
}

// The object as T when its run-time class is T or derives from it, else null.
template <class T>
T* AsInstance(tressel::Object* object)
{
    return tressel::IsInstanceOf(object, tressel::ClassOf<T>()) ? static_cast<T*>(object) : nullptr;
}

// The object as T, raising InvalidCastException for another class (null stays null).
template <class T>
T* CastTo(tressel::Object* object)
{
    return static_cast<T*>(tressel::CastClass(object, tressel::ClassOf<T>()));
}

// The array as an array of T, raising InvalidCastException when its item class is not T.
template <class T>
tressel::ArrayOf<T*>* CastArrayTo(tressel::Array* array)
{
    if (array == nullptr)
        return nullptr;
    return static_cast<tressel::ArrayOf<T*>*>(tressel::CastClass(array, tressel::ArrayClass(tressel::ClassOf<T>(), 1)));
}
} // namespace MovraEngine
