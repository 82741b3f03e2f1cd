/*
 * Supplies the native side of script behaviours, coroutines, asynchronous operations and the debug
 * log. Most bodies resolve the managed object, convert any name to UTF-8 and forward to the native
 * behaviour. Coroutines and asynchronous operations are different: their managed objects hold a
 * raw native pointer, which the release calls set to null so that later calls can tell it is gone.
 * The static objects at the end tie the managed names to these functions.
 */
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"

#include <string>

#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "base/Logging.h"

namespace BehaviourBindings
{
namespace
{
// The file and line that managed log calls report.
const char* const kDebugLogFile = "artifacts/iPhonePlayer-armv7-tresselGenerated/MovraEngineDebug";
// Every message from a script's log call carries this fixed place, because the native line that
// forwards it would tell the reader nothing.
constexpr int kDebugLogLine = 56;

// The native behaviour of a managed MovraBehaviour; none raises NullReferenceException.
MovraBehaviour& NativeBehaviour(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<MovraBehaviour>(self); }

// The coroutine calls need a script behaviour, not only any behaviour.
MovraBehaviour& ScriptBehaviour(ScriptingObjectPtr self, const char* message)
{
    ::Object* object = ScriptApi::ObjectFromManaged<::Object>(self);
    // A missing object and an object of the wrong class are told apart: the first raises a null
    // reference, the second an argument exception with the caller's message. That is why the
    // lookup asks for the base Object class and the cast comes afterwards.
    if (object == nullptr)
        tressel::RaiseNullReferenceEmpty();
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(object);
    // The message goes through "%s" so that a percent sign in it would be printed and not read as
    // a format.
    if (behaviour == nullptr)
        ScriptApi::RaiseArgumentException("%s", message);
    return *behaviour;
}

// Reads the pointer field without any test. The caller must pass a non-null managed object that
// really has the ManagedNativePointerHolder layout.
void* NativePointer(ScriptingObjectPtr holder) { return static_cast<ManagedNativePointerHolder*>(holder)->m_Ptr; }

// The native operation behind a managed one. A null reference and a wrapper whose pointer
// AsyncOperation_InternalDestroy has cleared raise the same exception.
AsyncOperation& Operation(ScriptingObjectPtr self)
{
    // The null test has to stay on the left, since NativePointer reads through the reference.
    if (self == nullptr || NativePointer(self) == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    return *static_cast<AsyncOperation*>(NativePointer(self));
}
} // namespace

bool Behaviour_get_enabled(ScriptingObjectPtr self) { return ScriptApi::ObjectFromManagedChecked<Behaviour>(self)->GetEnabled(); }

void Behaviour_set_enabled(ScriptingObjectPtr self, bool value)
{
    ScriptApi::ObjectFromManagedChecked<Behaviour>(self)->SetEnabled(value);
}

// Answers from whether the behaviour is added to its manager, not from the enabled flag, so it can
// be false while get_enabled is true.
bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return ScriptApi::ObjectFromManagedChecked<Behaviour>(self)->IsAddedToManager();
}

// Nothing to do natively, but the managed constructor is an internal call and needs a body to bind
// to.
void MovraBehaviour_ctor(ScriptingObjectPtr) {}

void MovraBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time)
{
    MovraBehaviour& behaviour = NativeBehaviour(self);
    // The UTF-8 copy lives until the function returns, so the c_str() pointer is valid only during
    // the call below.
    const std::string name = ScriptApi::StringFieldToUtf8(&methodName);
    behaviour.InvokeDelayed(name.c_str(), time);
}

void MovraBehaviour_CancelInvokeAll(ScriptingObjectPtr self) { NativeBehaviour(self).CancelInvokeAll(); }

bool MovraBehaviour_IsInvokingAll(ScriptingObjectPtr self) { return NativeBehaviour(self).IsInvokingAll(); }

ScriptingObjectPtr MovraBehaviour_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // The routine is tested before the behaviour, so a null routine raises this exception even
    // when the behaviour is gone too.
    if (routine == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    return ScriptBehaviour(self, "Coroutines can only be started from a MovraBehaviour").StartCoroutineAuto(routine);
}

ScriptingObjectPtr MovraBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                 ScriptingObjectPtr value)
{
    // Tested here because the conversion below works on the string itself; Invoke and
    // StopCoroutine go through StringFieldToUtf8 instead and make no such test.
    if (methodName == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    MovraBehaviour& behaviour = ScriptBehaviour(self, "Coroutines can only be started from a MovraBehaviour");
    const std::string name = ScriptApi::StringToUtf8(methodName);
    return behaviour.StartCoroutineByName(name.c_str(), value);
}

void MovraBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MovraBehaviour& behaviour = NativeBehaviour(self);
    const std::string name = ScriptApi::StringFieldToUtf8(&methodName);
    behaviour.StopCoroutineByName(name.c_str());
}

void MovraBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    if (routine == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    ScriptBehaviour(self, "Coroutines can only be stopped on a MovraBehaviour").StopCoroutineByEnumerator(routine);
}

void MovraBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // A coroutine whose record was already released has a null pointer and raises just as a null
    // argument does.
    if (routine == nullptr || NativePointer(routine) == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    ScriptBehaviour(self, "Coroutines can only be stopped on a MovraBehaviour")
        .StopCoroutineByRecord(static_cast<NativeCoroutine*>(NativePointer(routine)));
}

void MovraBehaviour_StopAllCoroutines(ScriptingObjectPtr self) { NativeBehaviour(self).StopAllCoroutines(); }

void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self)
{
    // Releasing nothing is allowed and does not raise.
    if (self == nullptr)
        return;
    ManagedNativePointerHolder* holder = static_cast<ManagedNativePointerHolder*>(self);
    NativeCoroutine* record = static_cast<NativeCoroutine*>(holder->m_Ptr);
    // Cleared first: a second release (finalizer after an explicit one) finds nothing.
    holder->m_Ptr = nullptr;
    // Runs with a null record on a second release, so ReleaseManagedCoroutine has to accept null.
    ReleaseManagedCoroutine(record);
}

void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    AsyncOperation& operation = Operation(self);
    // The native reference was taken above, before the field is cleared; from here on every call
    // on this wrapper raises.
    static_cast<ManagedNativePointerHolder*>(self)->m_Ptr = nullptr;
    // Unlisting comes before Release, because the operation may not outlive the reference given up
    // there.
    UnlistWrappedOperation(&operation);
    operation.Release();
}

bool AsyncOperation_get_isDone(ScriptingObjectPtr self) { return Operation(self).IsDone(); }

void Debug_Internal_Log(int32_t level, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const std::string text = ScriptApi::StringFieldToUtf8(&message);
    // Level 0 gives 0x4400, level 1 gives 0x4200, and any other level, negative ones included,
    // gives 0x4100.
    const int mode = level == 0 ? 0x4400 : level == 1 ? 0x4200 : 0x4100;
    ReportLogMessage(text.c_str(), 0, kDebugLogFile, kDebugLogLine, mode, ScriptApi::GetInstanceID(context), 0);
}

void Debug_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, ScriptApi::GetInstanceID(context), "");
}

namespace
{
// The prefix joins the name as adjacent string literals, so BODY("Debug::Internal_Log", ...)
// registers "MovraEngine.Debug::Internal_Log". Managed and native names are given separately
// because some differ, as with Internal_CancelInvokeAll.
#define BODY(name, function) InternalCallBody s_##function("MovraEngine." name, tressel::InternalCallOf<&function>())
BODY("Behaviour::get_enabled", Behaviour_get_enabled);
BODY("Behaviour::set_enabled", Behaviour_set_enabled);
BODY("Behaviour::get_isActiveAndEnabled", Behaviour_get_isActiveAndEnabled);
BODY("MovraBehaviour::.ctor", MovraBehaviour_ctor);
BODY("MovraBehaviour::Invoke", MovraBehaviour_Invoke);
BODY("MovraBehaviour::Internal_CancelInvokeAll", MovraBehaviour_CancelInvokeAll);
BODY("MovraBehaviour::Internal_IsInvokingAll", MovraBehaviour_IsInvokingAll);
BODY("MovraBehaviour::StartCoroutine_Auto", MovraBehaviour_StartCoroutine_Auto);
BODY("MovraBehaviour::StartCoroutine", MovraBehaviour_StartCoroutine);
BODY("MovraBehaviour::StopCoroutine", MovraBehaviour_StopCoroutine);
BODY("MovraBehaviour::StopCoroutineViaEnumerator_Auto", MovraBehaviour_StopCoroutineViaEnumerator_Auto);
BODY("MovraBehaviour::StopCoroutine_Auto", MovraBehaviour_StopCoroutine_Auto);
BODY("MovraBehaviour::StopAllCoroutines", MovraBehaviour_StopAllCoroutines);
BODY("Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine);
BODY("AsyncOperation::InternalDestroy", AsyncOperation_InternalDestroy);
BODY("AsyncOperation::get_isDone", AsyncOperation_get_isDone);
BODY("Debug::Internal_Log", Debug_Internal_Log);
BODY("Debug::Internal_LogException", Debug_Internal_LogException);
#undef BODY
} // namespace
} // namespace BehaviourBindings

// Has no work of its own; calling it makes the linker keep this unit and the static bodies above.
void RegisterBehaviourBindings() {}
