/*
 * Implements logging, scriptable objects, text assets, the engine's exception and the calls of
 * managed methods by name. Most members pass their arguments to an internal-call slot; the static
 * class definitions make them visible to managed code. Log messages are turned into strings here
 * by ObjectToString before they reach the engine, while exceptions are handed over as objects.
 * Calls by name come in with an object or a type, which is reduced to a class before the member is
 * invoked.
 */
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/ClassLibraryServices.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace detail
{
// Gives other units a symbol to refer to, which keeps this unit's static class definitions in the
// program when it is linked from a static library.
void LinkScriptingObjects() {}
} // namespace detail

namespace
{
// The literal does not fit a signed 32-bit integer, hence the unsigned suffix and the cast; read
// as int32_t it is -2147467261.
constexpr int32_t kMovraExceptionResult = static_cast<int32_t>(0x80004003u);
const char* const kMovraExceptionMessage = "An engine operation failed.";
const char* const kNullLogText = "Null";

// One slot serves every log level; the level travels as the first argument. The last argument is
// the context object, null for the forms without one.
ScriptingCallSlot<void (*)(int32_t, String*, Object*)> s_Log(
    "MovraEngine.Debug::Internal_Log(System.Int32,System.String,MovraEngine.Object)");
ScriptingCallSlot<void (*)(tressel::Object*, Object*)> s_LogException(
    "MovraEngine.Debug::Internal_LogException(System.Exception,MovraEngine.Object)");
ScriptingCallSlot<void (*)(Vector3*, Vector3*, Color*, float, bool)> s_DrawLine(
    "MovraEngine.Debug::INTERNAL_CALL_DrawLine(MovraEngine.Vector3&,MovraEngine.Vector3&,MovraEngine.Color&,"
    "System.Single,System.Boolean)");
// CallSlot is the same slot type as ScriptingCallSlot, written as result type followed by argument
// types.
CallSlot<void, ScriptableObject*> s_CreateScriptableObject(
    "MovraEngine.ScriptableObject::Internal_CreateScriptableObject(MovraEngine.ScriptableObject)");
CallSlot<ScriptableObject*, String*> s_CreateInstance("MovraEngine.ScriptableObject::CreateInstance(System.String)");
CallSlot<ScriptableObject*, tressel::TypeObject*> s_CreateInstanceFromType(
    "MovraEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
ScriptingCallSlot<bool (*)()> s_IsDebugBuild("MovraEngine.Debug::get_isDebugBuild()");

// Log text: the placeholder for a null message, else its ToString.
String* TextOrPlaceholder(tressel::Object* message)
{
    // Only a null pointer gets the placeholder. A handle to a destroyed engine object is not null
    // here and goes on to ObjectToString.
    return message == nullptr ? tressel::NewString(kNullLogText) : ObjectToString(message);
}

// Log text of the forms that have no placeholder: a null message is a call on null.
String* TextOrRaise(tressel::Object* message)
{
    // The check has to come first, because ObjectToString would turn null into an empty text and
    // the call would log instead of raising.
    if (message == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return ObjectToString(message);
}

// Names Object as the base, so the instance ID and cached pointer come from there and no fields
// are registered here.
ClassDef<ScriptableObject, Object> s_ScriptableObject(kEngineImageName, "MovraEngine", "ScriptableObject",
                                                      [](ClassBuilder<ScriptableObject>& c) {
    c.Constructor<&ScriptableObject::Construct>();
    c.Method<&ScriptableObject::Internal_CreateScriptableObject>("Internal_CreateScriptableObject", kPrivateMethod);
    c.Method<static_cast<ScriptableObject* (*)(String*)>(&ScriptableObject::CreateInstance)>("CreateInstance");
    // The same function is registered twice: under the public name CreateInstance, beside the
    // overload that takes a class name, and under its own private name.
    c.Method<&ScriptableObject::CreateInstanceFromType>("CreateInstance");
    c.Method<&ScriptableObject::CreateInstanceFromType>("CreateInstanceFromType", kPrivateMethod);
});
ScriptingCallSlot<String* (*)(TextAsset*)> s_TextAssetText("MovraEngine.TextAsset::get_text()");
ScriptingCallSlot<tressel::ArrayOf<uint8_t>* (*)(TextAsset*)> s_TextAssetBytes("MovraEngine.TextAsset::get_bytes()");
ClassDef<TextAsset, Object> s_TextAsset(kEngineImageName, "MovraEngine", "TextAsset", [](ClassBuilder<TextAsset>& c) {
    c.Method<&TextAsset::get_text>("get_text");
    c.Method<&TextAsset::get_bytes>("get_bytes");
    c.Virtual<&TextAsset::ToString>("ToString");
});
ClassDef<Motion, Object> s_Motion(kEngineImageName, "MovraEngine", "Motion", [](ClassBuilder<Motion>& c) {
    c.Constructor<&Motion::Construct>();
});
// Only hResult is registered as a field, since message and innerException belong to the base
// exception. The casts choose among the four Construct overloads.
ClassDef<MovraException, tressel::Exception> s_MovraException(kEngineImageName, "MovraEngine", "MovraException",
                                                              [](ClassBuilder<MovraException>& c) {
    c.Field("hResult", &MovraException::hResult, tressel::kFieldPrivate);
    c.Constructor<static_cast<void (MovraException::*)()>(&MovraException::Construct)>();
    c.Constructor<static_cast<void (MovraException::*)(String*)>(&MovraException::Construct)>();
    c.Constructor<static_cast<void (MovraException::*)(String*, tressel::Exception*)>(&MovraException::Construct)>();
    c.Constructor<static_cast<void (MovraException::*)(tressel::SerializationInfo*, tressel::StreamingContext)>(
        &MovraException::Construct)>();
});
ClassDef<Events::EngineAction, tressel::MulticastDelegate> s_EngineAction(kEngineImageName, "MovraEngine.Events",
                                                                          "EngineAction",
                                                                          [](ClassBuilder<Events::EngineAction>& c) {
    c.Virtual<&Events::EngineAction::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<SetupCoroutine> s_SetupCoroutine(kEngineImageName, "MovraEngine", "SetupCoroutine",
                                          [](ClassBuilder<SetupCoroutine>& c) {
    c.Method<&SetupCoroutine::InvokeMember>("InvokeMember");
    c.Method<&SetupCoroutine::InvokeStatic>("InvokeStatic");
}, kStaticClass);

// Log has a single form and needs no cast; LogWarning and LogError each have one with and one
// without a context object.
ClassDef<Debug> s_Debug(kEngineImageName, "MovraEngine", "Debug", [](ClassBuilder<Debug>& c) {
    c.Method<&Debug::Log>("Log");
    c.Method<static_cast<void (*)(tressel::Object*)>(&Debug::LogWarning)>("LogWarning");
    c.Method<static_cast<void (*)(tressel::Object*)>(&Debug::LogError)>("LogError");
    c.Method<static_cast<void (*)(tressel::Object*, MovraEngine::Object*)>(&Debug::LogWarning)>("LogWarning");
    c.Method<static_cast<void (*)(tressel::Object*, MovraEngine::Object*)>(&Debug::LogError)>("LogError");
    c.Method<&Debug::LogException>("LogException");
    c.Method<&Debug::Internal_Log>("Internal_Log", kPrivateMethod);
    c.Method<&Debug::Internal_LogException>("Internal_LogException", kPrivateMethod);
    c.Method<&Debug::DrawLine>("DrawLine");
    c.Method<&Debug::INTERNAL_CALL_DrawLine>("INTERNAL_CALL_DrawLine", kPrivateMethod);
    c.Method<&Debug::get_isDebugBuild>("get_isDebugBuild");
}, kStaticClass);
} // namespace

// Constructing the managed object is what asks the engine for the native half, so an instance that
// skips Construct does not get one this way.
void ScriptableObject::Construct() { Internal_CreateScriptableObject(this); }
void ScriptableObject::Internal_CreateScriptableObject(ScriptableObject* self) { s_CreateScriptableObject.Get()(self); }
// The class is looked up by the engine from its name; the typed route below takes a type object,
// and the template in the header adds a checked cast to it.
ScriptableObject* ScriptableObject::CreateInstance(String* className) { return s_CreateInstance.Get()(className); }
ScriptableObject* ScriptableObject::CreateInstanceFromType(tressel::TypeObject* type)
{
    return s_CreateInstanceFromType.Get()(type);
}

String* TextAsset::get_text() { return s_TextAssetText.Get()(this); }
tressel::ArrayOf<uint8_t>* TextAsset::get_bytes() { return s_TextAssetBytes.Get()(this); }

String* ObjectToString(tressel::Object* value)
{
    // The order of the tests matters: null has to be handled before klass is read.
    if (value == nullptr)
        return tressel::NewString("");
    // A string is returned as the same object, without a copy. The test compares the exact class.
    if (value->klass == tressel::ClassOf<String>())
        return static_cast<String*>(value);
    // IsInstanceOf also accepts derived classes, so a MovraException takes this path and keeps its
    // exception text instead of falling through to the general formatting.
    if (tressel::IsInstanceOf(value, tressel::ClassOf<tressel::Exception>()))
        return tressel::NewString(ExceptionToString(static_cast<tressel::Exception*>(value)).c_str());
    return tressel::NewString(tressel::FormatValue(value, std::string()).c_str());
}

void MovraException::Construct()
{
    // The constructors fill the fields directly and do not run a base constructor, so each one has
    // to set both the message and the result code.
    message = tressel::NewString(kMovraExceptionMessage);
    hResult = kMovraExceptionResult;
}
void MovraException::Construct(String* text)
{
    // The text is stored as given; the default message is used only by the form without arguments.
    message = text;
    hResult = kMovraExceptionResult;
}
void MovraException::Construct(String* text, tressel::Exception* inner)
{
    message = text;
    innerException = inner;
    hResult = kMovraExceptionResult;
}
void MovraException::Construct(tressel::SerializationInfo* info, tressel::StreamingContext context)
{
    // The base part is restored first, then the result code, which this class keeps in a field of
    // its own and reads separately.
    tressel::ConstructExceptionFromInfo(this, info, context);
    tressel::Object* stored = info->GetValue(tressel::NewString("HResult"));
    // The value is read below as a raw int32_t, so the boxed class must be exactly Int32. A boxed
    // 64-bit integer raises here, as does a null value.
    if (stored == nullptr || stored->klass != tressel::ClassOf<int32_t>())
        tressel::RaiseException("System.Runtime.Serialization", "SerializationException",
                                "Member 'HResult' is not an Int32.");
    hResult = *static_cast<int32_t*>(tressel::Unbox(stored));
}
MovraException* MovraException::New(const char* text)
{
    // NewObject is followed by an explicit Construct; without it the message and result code would
    // not be set.
    auto* exception = static_cast<MovraException*>(tressel::NewObject(tressel::ClassOf<MovraException>()));
    exception->Construct(tressel::NewString(text));
    return exception;
}

// The action takes no parameters, hence the null argument list.
void Events::EngineAction::Invoke() { tressel::InvokeDelegate(this, nullptr); }

tressel::Object* SetupCoroutine::InvokeMember(tressel::Object* target, String* name, tressel::Object* argument)
{
    // The class is read from the target, so null must be refused before that.
    if (target == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // The search starts at the target's run-time class, not at a declared type. The flags for
    // instance and static calls differ in two bits: 308 is 304 + 4, 312 is 304 + 8.
    return InvokeMemberByName(target->klass, target, name, argument, kInvokeMemberInstance);
}

tressel::Object* SetupCoroutine::InvokeStatic(tressel::TypeObject* type, String* name, tressel::Object* argument)
{
    tressel::Class* klass = tressel::ClassFromSystemType(type);
    // A type that yields no class raises the same exception as a null target does in InvokeMember.
    if (klass == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return InvokeMemberByName(klass, nullptr, name, argument, kInvokeMemberStatic);
}

// Log and the one-argument LogError accept null and write "Null"; both LogWarning forms and
// LogError with a context raise on it. So LogError(nullptr) logs at level 2, but LogError(nullptr,
// context) does not reach the engine.
void Debug::Log(tressel::Object* message) { s_Log.Get()(0, TextOrPlaceholder(message), nullptr); }
void Debug::LogWarning(tressel::Object* message) { s_Log.Get()(1, TextOrRaise(message), nullptr); }
void Debug::LogError(tressel::Object* message) { s_Log.Get()(2, TextOrPlaceholder(message), nullptr); }
void Debug::LogWarning(tressel::Object* message, MovraEngine::Object* context) { s_Log.Get()(1, TextOrRaise(message), context); }
void Debug::LogError(tressel::Object* message, MovraEngine::Object* context) { s_Log.Get()(2, TextOrRaise(message), context); }
void Debug::LogException(tressel::Object* exception) { s_LogException.Get()(exception, nullptr); }
// Takes a finished string and any level, with no conversion or null check on the way.
void Debug::Internal_Log(int32_t level, String* message, MovraEngine::Object* context) { s_Log.Get()(level, message, context); }
void Debug::Internal_LogException(tressel::Object* exception, MovraEngine::Object* context)
{
    s_LogException.Get()(exception, context);
}
// Fills in the two values the short form leaves out: duration 0 and depth testing on. The points
// and colour are copies, so the engine gets addresses valid for this call only.
void Debug::DrawLine(Vector3 start, Vector3 end, Color color) { s_DrawLine.Get()(&start, &end, &color, 0.0f, true); }
void Debug::INTERNAL_CALL_DrawLine(Vector3& start, Vector3& end, Color& color, float duration, bool depthTest)
{
    s_DrawLine.Get()(&start, &end, &color, duration, depthTest);
}
bool Debug::get_isDebugBuild() { return s_IsDebugBuild.Get()(); }
} // namespace MovraEngine
