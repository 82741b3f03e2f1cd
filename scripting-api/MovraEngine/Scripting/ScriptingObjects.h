#pragma once
// The managed engine classes of objects, behaviours and coroutines ("MovraEngine.dll"):
// the engine object handle with its game object, component, transform and behaviour
// subclasses, the yield instructions a coroutine hands back, logging, the small classes
// of the engine image, and the helpers the native side calls by name. Members end in
// internal calls resolved once by name.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/EngineAction.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
// Also the class the asset facades build on: its constructor makes the native half.
struct ScriptableObject : Object
{
    void Construct();
    static void Internal_CreateScriptableObject(ScriptableObject* self);
    static ScriptableObject* CreateInstance(tressel::String* className);
    static ScriptableObject* CreateInstanceFromType(tressel::TypeObject* type);
    template <class T>
    static T* CreateInstance()
    {
        return CastTo<T>(CreateInstanceFromType(TypeOfClass<T>()));
    }
};
// A text asset: its text and raw bytes; its text conversion is the text.
struct TextAsset : Object
{
    tressel::String* get_text();
    tressel::ArrayOf<uint8_t>* get_bytes();
    tressel::String* ToString() { return get_text(); }
};
// Managed base of animation clips.
struct Motion : Object
{
    void Construct() {}
};

// The engine's own exception; its result code is 0x80004003, except for one restored from
// serialised data, which keeps the stored code ("HResult").
struct MovraException : tressel::Exception
{
    int32_t hResult;
    void Construct();
    void Construct(tressel::String* message);
    void Construct(tressel::String* message, tressel::Exception* innerException);
    void Construct(tressel::SerializationInfo* info, tressel::StreamingContext context);
    static MovraException* New(const char* message);
};


// Calls of a managed method by name with at most one argument, for the native side.
struct SetupCoroutine : tressel::Object
{
    // Binding flags of the run time's member invocation.
    static constexpr int32_t kInvokeMemberInstance = 308;
    static constexpr int32_t kInvokeMemberStatic = 312;

    static tressel::Object* InvokeMember(tressel::Object* target, tressel::String* name, tressel::Object* argument);
    static tressel::Object* InvokeStatic(tressel::TypeObject* type, tressel::String* name, tressel::Object* argument);
};

// Logging into the engine's log at three levels (0 message, 1 warning, 2 error).
struct Debug : tressel::Object
{
    static void Log(tressel::Object* message);
    static void LogWarning(tressel::Object* message);
    static void LogError(tressel::Object* message);
    static void LogWarning(tressel::Object* message, MovraEngine::Object* context);
    static void LogError(tressel::Object* message, MovraEngine::Object* context);
    static void LogException(tressel::Object* exception);
    static void Internal_Log(int32_t level, tressel::String* message, MovraEngine::Object* context);
    static void Internal_LogException(tressel::Object* exception, MovraEngine::Object* context);
    static void DrawLine(Vector3 start, Vector3 end, Color color);
    static void INTERNAL_CALL_DrawLine(Vector3& start, Vector3& end, Color& color, float duration, bool depthTest);
    static bool get_isDebugBuild();
};

// The text of a value as its ToString gives it (exceptions with class, message and
// trace); null gives the empty text.
tressel::String* ObjectToString(tressel::Object* value);

// Adds the classes of this library to the program's image (their registrations live
// in this library's units) and bare classes for the names the scripting manager
// resolves that no linked library registered. Call before the run time starts.
void RegisterMovraEngineScripting();
} // namespace MovraEngine
