#include "Runtime/Scripting/ComponentSearch.h"

#include <atomic>
#include <string>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/SceneGeneration.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace
{
constexpr int kComponentClassId = 2;
constexpr int kCameraClassId = 20;
constexpr int kAnimationClassId = 111;
// The first match reserves room for this many.
constexpr size_t kFirstReserve = 10;

bool ClassMatches(int componentClassId, int key)
{
    // Everything a game object lists is a component.
    if (componentClassId == key || key == kComponentClassId)
        return true;
    // Cameras and legacy animations match only exactly.
    if (key == kCameraClassId || key == kAnimationClassId)
        return false;
    return IsDerivedFrom(componentClassId, key);
}

// The class ID stands for the cast: no engine class derives from the script behaviour.
bool ScriptMatches(Component& component, ScriptingClassPtr key)
{
    if (component.GetClassID() != MovraBehaviour::kClassId)
        return false;
    MovraBehaviour* behaviour = static_cast<MovraBehaviour*>(&component);
    ScriptingClassPtr klass = behaviour->GetScriptClass();
    return klass != nullptr && ScriptApi::IsSubclassOf(klass, key);
}

// MatchComponents, written in place into the walks: a search up a deep chain visits many
// objects that have nothing to match.
[[gnu::always_inline]] inline void MatchInto(GameObject& gameObject, const ComponentSearchKey& key, bool includeInactive,
                                             bool single, std::vector<Component*>& out)
{
    if (!key.IsValid())
        return;
    // The activity test waits for the first entry whose class ID can match: most objects of a
    // search have none, and nothing is resolved before the test.
    bool activityTested = includeInactive;
    GameObject::ComponentList& list = gameObject.GetComponentList();
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
    {
        const int classID = list[static_cast<size_t>(i)].first;
        if (key.classID >= 0 ? !ClassMatches(classID, key.classID) : classID != MovraBehaviour::kClassId)
            continue;
        if (!activityTested)
        {
            if (!gameObject.IsActive())
                return;
            activityTested = true;
        }
        Component* component = list[static_cast<size_t>(i)].second.Get();
        if (component == nullptr || (key.classID < 0 && !ScriptMatches(*component, key.scriptClass)))
            continue;
        if (out.empty())
            out.reserve(kFirstReserve);
        out.push_back(component);
        if (single)
            return;
    }
}

// The parent walk of a search for a script class: only script behaviours can match, so a level
// without one is passed over on its class IDs alone.
void CollectScriptsInParents(Transform* transform, const ComponentSearchKey& key, bool includeInactive,
                             std::vector<Component*>& out)
{
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* parentObject = parent->GetGameObjectPtr().Get();
        if (parentObject == nullptr)
            continue;
        const GameObject::ComponentList& list = parentObject->GetComponentList();
        const GameObject::ComponentPair* pair = list.data();
        const GameObject::ComponentPair* end = pair + list.size();
        while (pair != end && pair->first != MovraBehaviour::kClassId)
            ++pair;
        if (pair != end)
            MatchComponents(*parentObject, key, includeInactive, false, out);
    }
}

void Collect(GameObject& gameObject, const ComponentSearchKey& key, bool recursive, bool includeInactive, bool parents,
             std::vector<Component*>& out)
{
    MatchInto(gameObject, key, includeInactive, false, out);
    if (!recursive)
        return;
    Transform* transform = GetTransformOf(&gameObject);
    if (transform == nullptr)
        return;
    if (parents)
    {
        if (key.classID < 0)
            CollectScriptsInParents(transform, key, includeInactive, out);
        else
            for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
                if (GameObject* parentObject = parent->GetGameObjectPtr().Get())
                    MatchInto(*parentObject, key, includeInactive, false, out);
        return;
    }
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            if (GameObject* childObject = child->GetGameObject())
                Collect(*childObject, key, true, includeInactive, false, out);
}

// The key of the last type searched for, valid while the scripting manager and its class
// table stay the same: a search repeated with one type skips the table look-up.
struct RememberedKey
{
    ScriptingObjectPtr systemType = nullptr;
    Object* manager = nullptr;
    uint32_t generation = 0;
    ComponentSearchKey key;
};
std::atomic<uint32_t> s_ClassTableGeneration{1};

ComponentSearchKey KeyOfSystemType(ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
        return ComponentSearchKey();
    thread_local RememberedKey remembered;
    Object* manager = GetManagerFromTable(kMovraManager);
    const uint32_t generation = s_ClassTableGeneration.load(std::memory_order_acquire);
    if (remembered.systemType != systemType || remembered.manager != manager || remembered.generation != generation)
    {
        remembered.key = ClassifySearchType(ScriptApi::ClassFromSystemType(systemType));
        remembered.systemType = systemType;
        remembered.manager = manager;
        remembered.generation = generation;
    }
    return remembered.key;
}

ScriptingObjectPtr WrapperOf(Component* component) { return component ? GetScriptingWrapper(component) : nullptr; }

// The managed item of a found component: a behaviour's script instance (null without one),
// else the component's wrapper. The class ID answers most components without a cast.
ScriptingObjectPtr ItemOf(Component* component)
{
    const int classID = component->GetClassID();
    if (classID == MovraBehaviour::kClassId)
        return static_cast<MovraBehaviour*>(component)->GetInstance();
    if (IsDerivedFrom(classID, MovraBehaviour::kClassId))
        if (MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component))
            return behaviour->GetInstance();
    return WrapperOf(component);
}

// The search results of the list form, kept between calls so a steady search allocates
// nothing; a search started while another fills it (never from the calls made here) uses
// its own.
struct FoundScratch
{
    std::vector<Component*> found;
    bool inUse = false;
};
} // namespace

ComponentSearchKey ClassifySearchType(ScriptingClassPtr klass)
{
    ComponentSearchKey key;
    if (klass == nullptr)
        return key;
    ScriptingManager* manager = GetScriptingManager();
    const int classID = manager ? manager->ClassIDForClass(klass) : -1;
    if (classID >= 0)
        key.classID = classID;
    else
        key.scriptClass = klass;
    return key;
}

void NoteSearchClassesChanged()
{
    s_ClassTableGeneration.fetch_add(1, std::memory_order_acq_rel);
    NoteSceneChanged();
}

void MatchComponents(GameObject& gameObject, const ComponentSearchKey& key, bool includeInactive, bool single,
                     std::vector<Component*>& out)
{
    MatchInto(gameObject, key, includeInactive, single, out);
}

ScriptingObjectPtr GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
        ScriptApi::RaiseArgumentException("Type cannot be null.");
    return GetComponentOfClass(gameObject, ScriptApi::ClassFromSystemType(systemType));
}

ScriptingObjectPtr GetComponentOfClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    std::vector<Component*> found;
    MatchComponents(gameObject, ClassifySearchType(klass), true, true, found);
    return found.empty() ? nullptr : WrapperOf(found.front());
}

ScriptingArrayPtr GetComponentsOfType(GameObject& gameObject, ScriptingObjectPtr systemType, bool typedResult,
                                      bool recursive, bool includeInactive, bool parents)
{
    std::vector<Component*> found;
    Collect(gameObject, KeyOfSystemType(systemType), recursive, includeInactive, parents, found);
    ScriptingClassPtr itemClass = nullptr;
    if (typedResult)
        itemClass = systemType ? ScriptApi::ClassFromSystemType(systemType) : nullptr;
    else if (ScriptingManager* manager = GetScriptingManager())
        itemClass = manager->ClassForClassID(kComponentClassId);
    if (itemClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptApi::NewArray(itemClass, static_cast<int>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
    {
        MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(found[i]);
        // A behaviour without a script instance gives a null item.
        ScriptingObjectPtr item = behaviour ? behaviour->GetInstance() : WrapperOf(found[i]);
        ScriptApi::SetArrayElementRef(array, static_cast<int>(i), item);
    }
    return array;
}

void GetComponentsIntoList(GameObject& gameObject, ScriptingObjectPtr systemType, ScriptingClassPtr itemClass,
                           bool recursive, bool includeInactive, bool parents, ScriptingObjectPtr list)
{
    if (list == nullptr)
        ScriptApi::RaiseArgumentException("The results list cannot be null");
    thread_local FoundScratch scratch;
    std::vector<Component*> own;
    const bool shared = !scratch.inUse;
    std::vector<Component*>& found = shared ? scratch.found : own;
    found.clear();
    struct Release
    {
        FoundScratch& scratch;
        bool shared;
        ~Release()
        {
            if (shared)
                scratch.inUse = false;
        }
    } release{scratch, shared};
    scratch.inUse = true;
    Collect(gameObject, KeyOfSystemType(systemType), recursive, includeInactive, parents, found);
    tressel::List<tressel::Object*>* target = static_cast<tressel::List<tressel::Object*>*>(list);
    const int count = static_cast<int>(found.size());
    ScriptingArrayPtr items = target->items;
    if (items == nullptr || static_cast<int>(ScriptApi::ArrayLength(items)) < count)
    {
        items = ScriptApi::NewArray(itemClass, count);
        target->items = static_cast<tressel::ArrayOf<tressel::Object*>*>(items);
    }
    const int length = static_cast<int>(ScriptApi::ArrayLength(items));
    for (int i = 0; i < count; ++i)
        ScriptApi::SetArrayElementRef(items, i, ItemOf(found[static_cast<size_t>(i)]));
    // The slots past the items are emptied; most already are, and a read costs less than a store.
    for (int i = count; i < length; ++i)
        if (ScriptApi::ReadArrayElement(items, i) != nullptr)
            ScriptApi::SetArrayElementRef(items, i, nullptr);
    target->size = count;
    ++target->version;
}

ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name)
{
    const std::string text = name ? name : "";
    const int classID = ClassNameToId(text);
    if (classID >= 0 && IsDerivedFrom(classID, kComponentClassId))
        return WrapperOf(gameObject.FindComponentDerived(classID));

    ScriptingClassPtr klass = nullptr;
    ScriptingManager* manager = GetScriptingManager();
    if (MovraScript* script = manager ? manager->FindScriptByClassName(text) : nullptr)
        klass = script->GetClass();
    if (klass == nullptr && !text.empty())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(gameObject.GetComponentAtIndex(i));
            // The last match decides, a behaviour whose script has no class included.
            if (behaviour != nullptr && behaviour->GetScriptFullClassName() == text)
                klass = behaviour->GetScriptClass();
        }
    }
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(gameObject.GetComponentAtIndex(i));
        ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
        if (instance != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(instance), klass))
            return instance;
    }
    return nullptr;
}

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActive())
        return false;
    const int32_t instanceID = gameObject.GetInstanceID();
    bool received = false;
    // The list is read again at every step: a handler may add components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentList()[static_cast<size_t>(i)].first != MovraBehaviour::kClassId)
            continue;
        MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(gameObject.GetComponentAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodHandle method = behaviour->FindMethod(methodName);
        if (!method)
            continue;
        behaviour->CallMethodWithArgumentAndCoroutine(method, argument);
        received = true;
        if (FindObjectByInstanceId(instanceID) == nullptr)
            return true;
    }
    return received;
}

bool BroadcastMessageToHierarchy(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    const int32_t instanceID = gameObject.GetInstanceID();
    bool received = SendMessageToGameObject(gameObject, methodName, argument);
    GameObject* self = static_cast<GameObject*>(FindObjectByInstanceId(instanceID));
    if (self == nullptr)
        return received;
    Transform* transform = dynamic_cast<Transform*>(self->GetTransform());
    if (transform == nullptr)
        return received;
    // Copied first: receivers may change or destroy part of the hierarchy.
    std::vector<int32_t> children;
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            if (GameObject* childObject = child->GetGameObject())
                children.push_back(childObject->GetInstanceID());
    for (int32_t id : children)
        if (GameObject* child = dynamic_cast<GameObject*>(FindObjectByInstanceId(id)))
            received = BroadcastMessageToHierarchy(*child, methodName, argument) || received;
    return received;
}
