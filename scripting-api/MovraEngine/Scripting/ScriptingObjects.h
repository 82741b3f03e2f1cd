#pragma once
// The managed engine classes of objects, behaviours and coroutines ("MovraEngine.dll"):
// the engine object handle and its component and behaviour subclasses, the yield
// instructions a coroutine hands back, the coroutine and asynchronous-operation
// handles, logging, and the helpers the native side calls by name. Members end in
// internal calls resolved once by name.
#include <atomic>
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"

namespace MovraEngine
{
inline constexpr const char* kEngineImageName = "MovraEngine.dll";

namespace detail
{
// The run time's lookup by full name; a missing function raises MissingMethodException.
const void* ResolveScriptingInternalCall(const char* fullName);
// Keeps the unit with the class registrations in the program.
void LinkScriptingObjects();
}

// One static slot per internal call, filled on first use.
template <class Function>
class ScriptingCallSlot
{
public:
    explicit constexpr ScriptingCallSlot(const char* fullName) : m_Name(fullName), m_Function(nullptr) {}
    Function Get()
    {
        Function function = m_Function.load(std::memory_order_relaxed);
        if (function == nullptr)
        {
            function = reinterpret_cast<Function>(detail::ResolveScriptingInternalCall(m_Name));
            m_Function.store(function, std::memory_order_relaxed);
        }
        return function;
    }

private:
    const char* m_Name;
    std::atomic<Function> m_Function;
};

// Layout of every managed engine object: the instance ID and the cached native pointer.
struct Object : tressel::Object
{
    int32_t m_InstanceID;
    void* m_CachedPtr;

    tressel::String* get_name();
    int32_t GetInstanceID() { return m_InstanceID; }
    static bool op_Implicit(Object* object);
};
struct Component : Object
{
};
struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};
struct Coroutine;
struct MovraBehaviour : Behaviour
{
    void Construct();
    void Invoke(tressel::String* methodName, float time);
    void CancelInvoke();
    bool IsInvoking();
    void Internal_CancelInvokeAll();
    bool Internal_IsInvokingAll();
    Coroutine* StartCoroutine(tressel::IEnumerator* routine);
    Coroutine* StartCoroutine_Auto(tressel::IEnumerator* routine);
    Coroutine* StartCoroutineByName(tressel::String* methodName, tressel::Object* value);
    Coroutine* StartCoroutineByNameOnly(tressel::String* methodName);
    void StopCoroutine(tressel::String* methodName);
    void StopCoroutineViaEnumerator_Auto(tressel::IEnumerator* routine);
    void StopCoroutine_Auto(Coroutine* routine);
    void StopAllCoroutines();
};
struct ScriptableObject : Object
{
};
struct GameObject : Object
{
};
struct TextAsset : Object
{
};
struct MovraException : tressel::Exception
{
};

// Base of the objects a coroutine yields to the scheduler.
struct YieldInstruction : tressel::Object
{
};
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;
    void Construct(float seconds) { m_Seconds = seconds; }
};
struct WaitForFixedUpdate : YieldInstruction
{
};
struct WaitForEndOfFrame : YieldInstruction
{
};
// Handle of a native coroutine record; releases it when collected.
struct Coroutine : YieldInstruction
{
    void* m_Ptr;
    void Finalize();
};
// Handle of a native asynchronous operation; drops its reference when collected.
struct AsyncOperation : YieldInstruction
{
    void* m_Ptr;
    bool get_isDone();
    void Finalize();
};

// Calls of a managed method by name with at most one argument, for the native side.
struct SetupCoroutine : tressel::Object
{
    static tressel::Object* InvokeMember(tressel::Object* target, tressel::String* name, tressel::Object* argument);
    static tressel::Object* InvokeStatic(tressel::Object* type, tressel::String* name, tressel::Object* argument);
};

struct Debug : tressel::Object
{
    static void Log(tressel::Object* message);
    static void LogWarning(tressel::Object* message);
    static void LogError(tressel::Object* message);
    static void Internal_Log(int32_t level, tressel::String* message, MovraEngine::Object* context);
    static void Internal_LogException(tressel::Object* exception, MovraEngine::Object* context);
};

// Adds the classes of this library to the program's image (their registrations live
// in this library's units) and the bare classes that the scripting manager resolves
// by name but whose own libraries are not part of the program. Call before the run
// time starts.
void RegisterMovraEngineScripting();
} // namespace MovraEngine
