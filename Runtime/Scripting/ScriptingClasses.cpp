/*
 * Bridges the scene code to the script layer through one constant table of function pointers. The
 * helpers take opaque class handles and base object pointers, narrow them with a cast, and answer
 * from the scripting manager, the behaviour or the runtime API. Helpers that need the manager look
 * it up on every call, and a missing manager or an object of another type gives a neutral answer
 * such as null, false, -1 or an empty string. RegisterScriptingClasses registers the native
 * classes first and then publishes the table.
 */
#include "Runtime/Scripting/ScriptingClasses.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Scene/SceneScriptingHooks.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
ScriptingClassPtr AsClass(ScriptClassHandle klass) { return static_cast<ScriptingClassPtr>(klass); }

ScriptClassHandle FindScriptClassByName(const char* name)
{
    ScriptingManager* manager = GetScriptingManager();
    // The manager's lookup takes a std::string, which must not be built from a null pointer, so a
    // null name is stopped here.
    MovraScript* script = manager && name ? manager->FindScriptByClassName(name) : nullptr;
    return script ? script->GetClass() : nullptr;
}

Object* FindScriptForClass(ScriptClassHandle klass)
{
    ScriptingManager* manager = GetScriptingManager();
    return manager ? manager->FindScriptForClass(AsClass(klass)) : nullptr;
}

int ScriptKindCode(Object* script)
{
    MovraScript* asset = dynamic_cast<MovraScript*>(script);
    // -1 stands for a null object or one that is not a script asset, since dynamic_cast gives null
    // for both.
    return asset ? asset->GetScriptType() : -1;
}

bool IsEditorScript(Object* script)
{
    MovraScript* asset = dynamic_cast<MovraScript*>(script);
    return asset != nullptr && asset->IsEditorScript();
}

// A static query of the engine library's attribute helper, with the class's type object as its
// one argument; null when the method is missing or raised.
ScriptingObjectPtr AskAttributeHelper(ScriptingMethodHandle method, ScriptClassHandle klass)
{
    if (method.method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddObject(ScriptApi::TypeObjectForClass(AsClass(klass)));
    // The invocation keeps its default of logging, so a raised exception is already reported when
    // the caller sees null.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    return exception == nullptr ? result : nullptr;
}

ScriptClassHandle ParentTypeDisallowingMultipleInclusion(ScriptClassHandle klass)
{
    ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr)
        return nullptr;
    ScriptingObjectPtr type =
        AskAttributeHelper(manager->GetCommonClasses().getParentTypeDisallowingMultipleInclusion, klass);
    return type ? ScriptApi::ClassFromSystemType(type) : nullptr;
}

// Appends to out without clearing it. False means there was no array to read; an empty array gives
// true and leaves out as it was.
bool RequiredComponents(ScriptClassHandle klass, std::vector<ScriptClassHandle>& out)
{
    ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr)
        return false;
    auto types =
        static_cast<ScriptingArrayPtr>(AskAttributeHelper(manager->GetCommonClasses().getRequiredComponents, klass));
    if (types == nullptr)
        return false;
    const int count = static_cast<int>(ScriptApi::ArrayLength(types));
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr type = ScriptApi::ReadArrayElement(types, i);
        // A null element still takes its place as a null handle, so an array of three types adds
        // three entries.
        out.push_back(type ? ScriptApi::ClassFromSystemType(type) : nullptr);
    }
    return true;
}

ScriptClassHandle ScriptClassOfComponent(Movra::Component* component)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component);
    // A behaviour without a managed instance gives null here, even if its script class is known.
    return behaviour && behaviour->GetInstance() ? behaviour->GetScriptClass() : nullptr;
}

ScriptClassHandle ManagedClassForNativeClass(int classId)
{
    ScriptingManager* manager = GetScriptingManager();
    return manager ? manager->ClassForClassID(classId) : nullptr;
}

bool IsSubclassOf(ScriptClassHandle klass, ScriptClassHandle base)
{
    return klass != nullptr && base != nullptr && ScriptApi::IsSubclassOf(AsClass(klass), AsClass(base));
}

std::string ClassName(ScriptClassHandle klass) { return klass ? ScriptApi::ClassName(AsClass(klass)) : ""; }

std::string ClassNamespace(ScriptClassHandle klass) { return klass ? ScriptApi::ClassNamespace(AsClass(klass)) : ""; }

void AttachScript(Movra::Component* component, Object* script, ScriptClassHandle klass)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component);
    if (behaviour == nullptr)
        return;
    // A script asset wins over klass, which is then ignored. Without an asset the instance is
    // created straight from the class, and with neither nothing happens.
    if (MovraScript* asset = dynamic_cast<MovraScript*>(script))
        behaviour->SetScript(asset->GetInstanceID());
    else if (klass != nullptr)
        behaviour->CreateScriptInstance(AsClass(klass), nullptr);
}

void CloneScript(Movra::Component* source, Movra::Component* copy)
{
    MovraBehaviour* from = dynamic_cast<MovraBehaviour*>(source);
    MovraBehaviour* to = dynamic_cast<MovraBehaviour*>(copy);
    // Both ends have to be behaviours; for other components the call does nothing.
    if (from != nullptr && to != nullptr)
        to->SetScriptCache(*from);
}

bool IsBeingDestroyed(Movra::Component* component)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component);
    return behaviour != nullptr && behaviour->IsDestroying();
}

std::string ScriptClassNameOfComponent(Movra::Component* component)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component);
    return behaviour ? behaviour->GetScriptClassName() : std::string();
}

std::string ScriptFullClassNameOfComponent(Movra::Component* component)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component);
    return behaviour ? behaviour->GetScriptFullClassName() : std::string();
}

// The text goes in as an argument of "%s", so a message such as "100%d" is printed as it is and
// not read as a format.
void RaiseEngineException(const char* message) { ScriptApi::RaiseMovraException("%s", message ? message : ""); }

// The entries are positional and must follow the member order of SceneScriptingHooks. Several
// share a signature, for example ClassName and ClassNamespace, so swapping those two would still
// compile and give wrong answers. The table has static lifetime, so its address stays valid after
// registration.
const SceneScriptingHooks kSceneHooks = {
    &FindScriptClassByName, &FindScriptForClass, &ScriptKindCode,   &IsEditorScript,
    &ParentTypeDisallowingMultipleInclusion, &RequiredComponents, &ScriptClassOfComponent, &ManagedClassForNativeClass,
    &IsSubclassOf,          &ClassName,          &ClassNamespace,   &AttachScript,
    &CloneScript,           &IsBeingDestroyed,   &RaiseEngineException, &ScriptClassNameOfComponent,
    &ScriptFullClassNameOfComponent,
};
} // namespace

void RegisterScriptingClasses()
{
    RegisterMovraManagerClass();
    RegisterTextAssetClass();
    RegisterMovraScriptClass();
    RegisterMovraBehaviourClass();
    // Adding, cloning, destroying and describing components reach scripts through these.
    SetSceneScriptingHooks(&kSceneHooks);
}
