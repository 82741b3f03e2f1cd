#include "Runtime/Scene/AddComponent.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/ComponentRequirements.h"
#include "Runtime/Scene/Transform.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
enum
{
    kComponentClassId = 2,
    kTransformClassId = 4,
    kScriptBehaviourClassId = 114,
    kRectTransformClassId = 224,
    kLabelBaseObject = 40,
    kLabelTempAlloc = 79,
    kCreatedFromCode = 4,
};

const SceneScriptingHooks* g_ScriptingHooks = nullptr;

struct Candidate
{
    int classId;
    ScriptClassHandle scriptClass;
};
typedef std::vector<Candidate, STLAllocator<Candidate>> CandidateList;

std::string ClassName(int classId)
{
    const char* name = ClassIdToName(classId);
    return name ? name : "";
}

bool IsAbstractClass(int classId)
{
    const ClassRecord* record = FindClassRecord(classId);
    return record != nullptr && record->isAbstract;
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

bool IsGeneratedPrefab(const GameObject& gameObject)
{
    const uint32_t flags = gameObject.GetFlagsWord();
    return ((flags >> 19) & 1) != 0 && ((flags >> 18) & 1) != 0;
}

Component* FindConflictingComponent(GameObject& gameObject, const ComponentClassList& conflicts)
{
    for (const GameObject::ComponentPair& pair : gameObject.GetComponentList())
    {
        for (int conflict : conflicts)
        {
            if (IsDerivedFrom(pair.first, conflict))
                return const_cast<ImmediatePtr<Component>&>(pair.second).Get();
        }
    }
    return nullptr;
}

bool CanAddAnotherComponent(GameObject& gameObject, int classId)
{
    return gameObject.CountDerivedComponents(classId) == 0 || AllowsMultipleComponents(classId);
}

bool CheckRequiredClassNotAbstract(GameObject& gameObject, int classId, std::string* error)
{
    if (!IsAbstractClass(classId))
        return true;
    if (error != nullptr)
    {
        std::vector<int> concrete;
        FindAllDerivedClasses(classId, concrete, true);
        std::sort(concrete.begin(), concrete.end());
        std::string list;
        for (size_t i = 0; i < concrete.size(); ++i)
        {
            if (i > 0)
                list += " or ";
            list.push_back('\'');
            list.append(ClassIdToName(concrete[i]));
            list.push_back('\'');
        }
        *error = FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                              list.c_str(), gameObject.GetName());
    }
    return false;
}

// The managed class a pending entry stands for.
ScriptClassHandle ManagedClassOfCandidate(const Candidate& candidate)
{
    if (candidate.scriptClass != nullptr)
        return candidate.scriptClass;
    return g_ScriptingHooks->managedClassForNativeClass ? g_ScriptingHooks->managedClassForNativeClass(candidate.classId)
                                                       : nullptr;
}

bool ComponentMatchesClass(Component& component, int classId, ScriptClassHandle klass)
{
    ScriptClassHandle own = classId == kScriptBehaviourClassId && g_ScriptingHooks->scriptClassOfComponent
                                ? g_ScriptingHooks->scriptClassOfComponent(&component)
                                : (g_ScriptingHooks->managedClassForNativeClass
                                       ? g_ScriptingHooks->managedClassForNativeClass(classId)
                                       : nullptr);
    return own != nullptr && g_ScriptingHooks->isSubclassOf(own, klass);
}

bool CollectComponentsToAdd(GameObject& gameObject, int classId, ScriptClassHandle scriptClass, CandidateList& toAdd,
                            CandidateList& pending, std::string* error);

bool CheckScriptBehaviour(GameObject& gameObject, ScriptClassHandle scriptClass, CandidateList& toAdd,
                          CandidateList& pending, std::string* error)
{
    const SceneScriptingHooks* hooks = g_ScriptingHooks;
    if (hooks == nullptr || scriptClass == nullptr)
        return true;
    Object* script = hooks->findScriptForClass ? hooks->findScriptForClass(scriptClass) : nullptr;
    if (script != nullptr && hooks->scriptKindCode)
    {
        const int code = hooks->scriptKindCode(script);
        if (code != 0)
        {
            const char* name = script->GetName();
            std::string text;
            if (code == -3)
                text = FormatString("Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", name);
            else if (hooks->isEditorScript && hooks->isEditorScript(script))
                text = FormatString("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.", name);
            else if (code == -5)
                text = FormatString("Can't add script behaviour %s. The script can't be an interface!", name);
            else if (code == -4)
                text = FormatString("Can't add script behaviour %s. The script class can't be abstract!", name);
            else if (code == -1)
                text = FormatString("Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", name);
            else if (code == -6)
                text = FormatString("Can't add script behaviour %s. Generic MovraBehaviours are not supported!", name);
            else
                text = FormatString("Can't add script behaviour %s. The script needs to derive from MovraBehaviour!", name);
            SetError(error, text);
            return false;
        }
    }

    if (hooks->parentTypeDisallowingMultipleInclusion && hooks->isSubclassOf)
    {
        ScriptClassHandle disallowing = hooks->parentTypeDisallowingMultipleInclusion(scriptClass);
        if (disallowing != nullptr)
        {
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            {
                if (gameObject.GetComponentList()[static_cast<size_t>(i)].first != kScriptBehaviourClassId)
                    continue;
                Component* component = gameObject.GetComponentAtIndex(i);
                ScriptClassHandle existing = component && hooks->scriptClassOfComponent
                                                 ? hooks->scriptClassOfComponent(component)
                                                 : nullptr;
                if (existing == nullptr || !hooks->isSubclassOf(existing, disallowing))
                    continue;
                const std::string own = hooks->className(scriptClass);
                const std::string found = hooks->className(existing);
                if (existing == disallowing)
                {
                    SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                                 own.c_str(), gameObject.GetName(), found.c_str()));
                }
                else
                {
                    SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component",
                                                 own.c_str(), gameObject.GetName(), found.c_str(),
                                                 hooks->className(disallowing).c_str()));
                }
                return false;
            }
        }
    }

    std::vector<ScriptClassHandle> required;
    if (hooks->requiredComponents && hooks->isSubclassOf && hooks->requiredComponents(scriptClass, required))
    {
        for (ScriptClassHandle type : required)
        {
            if (type == nullptr)
                continue;
            bool met = false;
            for (const Candidate& entry : pending)
            {
                ScriptClassHandle managed = ManagedClassOfCandidate(entry);
                if (managed != nullptr && hooks->isSubclassOf(managed, type))
                {
                    met = true;
                    break;
                }
            }
            for (int i = 0; !met && i < gameObject.GetComponentCount(); ++i)
            {
                Component* component = gameObject.GetComponentAtIndex(i);
                if (component && ComponentMatchesClass(*component, gameObject.GetComponentList()[static_cast<size_t>(i)].first, type))
                    met = true;
            }
            if (met)
                continue;

            Candidate candidate{kScriptBehaviourClassId, type};
            const std::string space = hooks->classNamespace ? hooks->classNamespace(type) : std::string();
            const int nativeId = ClassNameToId(hooks->className(type));
            if (strcasecmp(space.c_str(), "MovraEngine") == 0 && nativeId >= 0 && IsDerivedFrom(nativeId, kComponentClassId))
            {
                candidate = Candidate{nativeId, nullptr};
            }
            else if (hooks->findScriptForClass == nullptr || hooks->findScriptForClass(type) == nullptr)
            {
                continue;
            }
            if (!CheckRequiredClassNotAbstract(gameObject, candidate.classId, error))
                return false;
            if (!CollectComponentsToAdd(gameObject, candidate.classId, candidate.scriptClass, toAdd, pending, error))
                return false;
        }
    }
    return true;
}

bool CollectComponentsToAdd(GameObject& gameObject, int classId, ScriptClassHandle scriptClass, CandidateList& toAdd,
                            CandidateList& pending, std::string* error)
{
    const std::string name = ClassName(classId);
    if (!IsDerivedFrom(classId, kComponentClassId))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", name.c_str()));
        return false;
    }
    const ComponentClassList& conflicts = GetConflictingComponentClasses(classId);
    if (Component* existing = FindConflictingComponent(gameObject, conflicts))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                     name.c_str(), gameObject.GetName(), existing->GetClassNameOfInstance()));
        return false;
    }
    for (const Candidate& entry : pending)
    {
        for (int conflict : conflicts)
        {
            if (IsDerivedFrom(entry.classId, conflict))
            {
                SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                             name.c_str(), gameObject.GetName(), ClassName(conflict).c_str()));
                return false;
            }
        }
    }
    if (!CanAddAnotherComponent(gameObject, classId))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to the game object!",
                                     name.c_str(), gameObject.GetName()));
        return false;
    }
    if (IsGeneratedPrefab(gameObject))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                                     name.c_str(), gameObject.GetName()));
        return false;
    }
    if (IsAbstractClass(classId))
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                     name.c_str(), name.c_str()));
        return false;
    }
    pending.push_back(Candidate{classId, scriptClass});

    // Copied: the recursion below may build entries of the table.
    const ComponentClassList required = GetRequiredComponentClasses(classId);
    for (int requiredClass : required)
    {
        if (gameObject.CountDerivedComponents(requiredClass) != 0)
            continue;
        bool pendingMeets = false;
        for (const Candidate& entry : pending)
        {
            if (IsDerivedFrom(entry.classId, requiredClass))
            {
                pendingMeets = true;
                break;
            }
        }
        if (pendingMeets)
            continue;
        if (!CheckRequiredClassNotAbstract(gameObject, requiredClass, error))
            return false;
        if (!CollectComponentsToAdd(gameObject, requiredClass, nullptr, toAdd, pending, error))
            return false;
    }
    if (classId != kScriptBehaviourClassId)
    {
        toAdd.push_back(Candidate{classId, scriptClass});
        return true;
    }
    if (!CheckScriptBehaviour(gameObject, scriptClass, toAdd, pending, error))
        return false;
    toAdd.push_back(Candidate{kScriptBehaviourClassId, scriptClass});
    return true;
}

Component* ProduceAndAttachComponent(GameObject& gameObject, int classId, ScriptClassHandle scriptClass, Object* script,
                                     std::string& error)
{
    const std::string name = ClassName(classId);
    if (classId == kTransformClassId && gameObject.FindComponentExact(kTransformClassId) != nullptr)
    {
        error = FormatString("Can't add a %s component because one is already added.", name.c_str());
        return nullptr;
    }
    Object* produced = ProduceObject(classId, 0, kLabelBaseObject, kCreateObjectDefault);
    Component* component = dynamic_cast<Component*>(produced);
    if (component == nullptr)
    {
        if (produced != nullptr)
            DestroyObjectNoChecks(produced);
        error = FormatString("Can't add component because the component '%s' can't be produced.", name.c_str());
        return nullptr;
    }
    component->SetDefaultValues();
    gameObject.AttachComponent(component);
    if (classId == kScriptBehaviourClassId && g_ScriptingHooks != nullptr && g_ScriptingHooks->attachScript)
    {
        const int32_t id = component->GetInstanceID();
        g_ScriptingHooks->attachScript(component, script, scriptClass);
        // Script code ran: the component may be gone.
        if (FindObjectByInstanceId(id) != component)
            return nullptr;
    }
    component->SetDefaultValues();
    component->Reset();
    if (classId == kTransformClassId || classId == kRectTransformClassId)
        GetTransformHooks()->ensureUniqueTransform(gameObject, classId == kTransformClassId, true);
    component->OnAfterLoad(kCreatedFromCode);
    return component;
}

Component* AddComponentUnchecked(GameObject& gameObject, int classId, ScriptClassHandle scriptClass, std::string& error)
{
    Object* script = nullptr;
    if (scriptClass != nullptr && g_ScriptingHooks != nullptr && g_ScriptingHooks->findScriptForClass)
        script = g_ScriptingHooks->findScriptForClass(scriptClass);
    return ProduceAndAttachComponent(gameObject, classId, scriptClass, script, error);
}

void AddComponentsByClassNamesV(GameObject& gameObject, const char* first, va_list args)
{
    for (const char* name = first; name != nullptr; name = va_arg(args, const char*))
    {
        std::string error;
        if (AddComponentByClassName(gameObject, name, &error) == nullptr)
            ErrorString(error);
    }
}

GameObject* CreateGameObjectV(const std::string& name, bool activate, int hideFlags, bool setHideFlags,
                              const char* first, va_list args)
{
    GameObject* gameObject = static_cast<GameObject*>(ProduceObject(GameObject::kClassId, 0, kLabelBaseObject,
                                                                    kCreateObjectDefault));
    if (gameObject == nullptr)
        return nullptr;
    if (setHideFlags)
        gameObject->SetHideFlags(hideFlags);
    gameObject->SetDefaultValues();
    gameObject->SetName(name.c_str());
    gameObject->OnAfterLoad(kCreatedFromCode);
    if (activate)
        gameObject->Activate();
    AddComponentsByClassNamesV(*gameObject, first, args);
    return gameObject;
}
}

void SetSceneScriptingHooks(const SceneScriptingHooks* hooks)
{
    g_ScriptingHooks = hooks;
}

const SceneScriptingHooks* GetSceneScriptingHooks()
{
    return g_ScriptingHooks;
}

Component* AddComponentToGameObject(GameObject& gameObject, int classId, ScriptClassHandle scriptClass,
                                    std::string* error)
{
    CandidateList toAdd{STLAllocator<Candidate>(kLabelTempAlloc)};
    CandidateList pending{STLAllocator<Candidate>(kLabelTempAlloc)};
    if (!CollectComponentsToAdd(gameObject, classId, scriptClass, toAdd, pending, error) || toAdd.empty())
        return nullptr;
    Component* last = nullptr;
    for (const Candidate& entry : toAdd)
    {
        std::string entryError;
        last = AddComponentUnchecked(gameObject, entry.classId, entry.scriptClass, entryError);
        if (!entryError.empty() && error != nullptr)
            *error += entryError;
    }
    return last;
}

Component* AddComponentByClassName(GameObject& gameObject, const char* className, std::string* error)
{
    if (className == nullptr)
        className = "";
    if (strncmp(className, "MovraEngine.", 12) == 0)
        className += 12;
    const int classId = ClassNameToId(className);
    if (classId >= 0 && IsDerivedFrom(classId, kComponentClassId))
        return AddComponentToGameObject(gameObject, classId, nullptr, error);
    if (g_ScriptingHooks != nullptr && g_ScriptingHooks->findScriptClassByName)
    {
        if (ScriptClassHandle klass = g_ScriptingHooks->findScriptClassByName(className))
            return AddComponentToGameObject(gameObject, kScriptBehaviourClassId, klass, error);
    }
    if (classId < 0)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className));
    else
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
    return nullptr;
}

void AddComponentsByClassNames(GameObject& gameObject, const char* first, ...)
{
    va_list args;
    va_start(args, first);
    AddComponentsByClassNamesV(gameObject, first, args);
    va_end(args);
}

GameObject* CreateGameObject(const std::string& name, const char* firstComponent, ...)
{
    va_list args;
    va_start(args, firstComponent);
    GameObject* gameObject = CreateGameObjectV(name, true, 0, false, firstComponent, args);
    va_end(args);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const std::string& name, bool activate, int hideFlags,
                                          const char* firstComponent, ...)
{
    va_list args;
    va_start(args, firstComponent);
    GameObject* gameObject = CreateGameObjectV(name, activate, hideFlags, true, firstComponent, args);
    va_end(args);
    return gameObject;
}

void ResetAndAwakeObject(Object& object)
{
    object.SetDefaultValues();
    object.Reset();
    object.OnAfterLoad(0);
}
