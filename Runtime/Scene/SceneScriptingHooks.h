#pragma once
// What adding, destroying and describing components need of the scripting layer: script
// objects and classes of script behaviours, the two attribute queries of the managed engine
// library and the managed exception. The scripting layer installs these at start-up;
// without them script behaviours carry no script-specific rules.
#include <string>
#include <vector>

class Object;
namespace Movra
{
class Component;
}

// A managed class, opaque to the engine foundations.
typedef void* ScriptClassHandle;

struct SceneScriptingHooks
{
    // The class of the script object whose class name equals the name exactly, or null.
    ScriptClassHandle (*findScriptClassByName)(const char* name);
    // The script object whose class is the given one, or null.
    Object* (*findScriptForClass)(ScriptClassHandle klass);
    // The script kind code of a script object (0 for a usable script behaviour).
    int (*scriptKindCode)(Object* script);
    bool (*isEditorScript)(Object* script);
    // The base class of klass that allows one instance per game object, or null.
    ScriptClassHandle (*parentTypeDisallowingMultipleInclusion)(ScriptClassHandle klass);
    // The classes klass requires (null entries skipped by the caller); false for a null answer.
    bool (*requiredComponents)(ScriptClassHandle klass, std::vector<ScriptClassHandle>& out);
    // The class of a script behaviour's live managed instance, or null.
    ScriptClassHandle (*scriptClassOfComponent)(Movra::Component* component);
    // The managed class that stands for a native class, or null.
    ScriptClassHandle (*managedClassForNativeClass)(int classId);
    // True when klass is base or derives from it.
    bool (*isSubclassOf)(ScriptClassHandle klass, ScriptClassHandle base);
    std::string (*className)(ScriptClassHandle klass);
    std::string (*classNamespace)(ScriptClassHandle klass);
    // Gives a new script behaviour its script (by object when given, else from the class).
    void (*attachScript)(Movra::Component* behaviour, Object* script, ScriptClassHandle klass);
    // Gives a script behaviour's copy the source's script before its fields are copied.
    void (*cloneScript)(Movra::Component* source, Movra::Component* copy);
    // The being-destroyed flag of a script behaviour.
    bool (*isBeingDestroyed)(Movra::Component* behaviour);
    // Raises the engine's managed exception with the message.
    void (*raiseException)(const char* message);
    // A script behaviour's class name: its script's, else its cached class's, else empty.
    std::string (*scriptClassNameOfComponent)(Movra::Component* behaviour);
    // The same with its namespace: "Namespace.Name", or the name alone without one.
    std::string (*scriptFullClassNameOfComponent)(Movra::Component* behaviour);
};

void SetSceneScriptingHooks(const SceneScriptingHooks* hooks);
const SceneScriptingHooks* GetSceneScriptingHooks();
