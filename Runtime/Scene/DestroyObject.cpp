/*
 * Destroys objects at once, choosing the path by class. Components and game objects first pass a
 * series of checks, and a refusal is logged. A component is then deactivated, taken out of its
 * game object and deleted. A game object goes down with its subtree in two passes: the first
 * notifies each object and records it in a set, the second uses up that set to fill a batch, which
 * is deleted under the object map lock. Notifications can run other code, so the component path
 * looks its object up again after each one.
 */
#include "Runtime/Scene/DestroyObject.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/ComponentRequirements.h"
#include "Runtime/Scene/SceneScriptingHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
enum
{
    kDestroyComponentClassId = 2,
    kDestroyTransformClassId = 4,
    kDestroyScriptBehaviourClassId = 114,
    kAssetBundleClassId = 142,
    kDestroyRectTransformClassId = 224,
    kLabelGarbageCollector = 34,
    kDeactivateForDestroy = 3,
    kDeactivateComponentForDestroy = 2,
};

const char kDestroyingTwice[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kDestroyWhileActivating[] = "Cannot destroy GameObject while it is being activated or deactivated.";

void LogError(const std::string& text, int32_t context)
{
    ErrorStringObject(text, context);
}

// Null stands for an unknown script class, also when no hook is installed, so callers must not
// treat two nulls as the same script.
ScriptClassHandle ScriptClassOf(Component& component)
{
    const SceneScriptingHooks* hooks = GetSceneScriptingHooks();
    return hooks && hooks->scriptClassOfComponent ? hooks->scriptClassOfComponent(&component) : nullptr;
}

typedef std::vector<Object*, STLAllocator<Object*>> DeletionBatch;

typedef std::unordered_set<GameObject*> GameObjectSet;

// Collects the children into a separate list because the second pass may detach a child while its
// siblings are still being visited.
void ChildGameObjects(GameObject& gameObject, std::vector<GameObject*>& out)
{
    if (Transform* transform = GetTransformOf(&gameObject))
    {
        for (int i = 0; i < transform->GetChildCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            if (GameObject* childObject = child ? child->GetGameObject() : nullptr)
                out.push_back(childObject);
        }
    }
}

// Each game object is prepared once: a hierarchy that links back into itself must not be
// walked forever nor freed twice.
void PrepareHierarchyDestruction(GameObject& gameObject, size_t& count, GameObjectSet& prepared)
{
    if (!prepared.insert(&gameObject).second)
        return;
    // Its subtree is left unprepared, but the object itself stays in the set, so the second pass
    // finds it and detaches it.
    if (gameObject.IsActivating())
    {
        LogError(kDestroyWhileActivating, gameObject.GetInstanceID());
        return;
    }
    gameObject.WillDestroyGameObject();
    // Only sizes the batch in advance: three components and their game object count as 4. Empty
    // component slots make the figure too high, which does no harm.
    count += static_cast<size_t>(gameObject.GetComponentCount()) + 1;
    std::vector<GameObject*> children;
    ChildGameObjects(gameObject, children);
    for (GameObject* child : children)
        PrepareHierarchyDestruction(*child, count, prepared);
}

// A persistent object is first unloaded through the persistent manager, while it still exists, and
// is put in the batch like the others.
void AddToDeletionBatch(Object& object, DeletionBatch& batch)
{
    if (object.IsPersistent())
    {
        if (IPersistentManager* manager = GetPersistentManagerPtr())
            manager->UnloadObject(object.GetInstanceID(), true);
    }
    batch.push_back(&object);
}

// Visits only game objects of the first pass, each once (taken out of the set as it is reached).
void CollectHierarchyForDeletion(GameObject& gameObject, DeletionBatch& batch, GameObjectSet& pending)
{
    // An object missing from the set was either handled already or never prepared; both are
    // skipped along with what lies below them.
    if (pending.erase(&gameObject) == 0)
        return;
    if (gameObject.IsActivating())
    {
        // Survives as a root: it is detached from the parent being destroyed.
        if (Transform* transform = GetTransformOf(&gameObject))
        {
            transform->RemoveFromParent(true);
            // The parent is freed with the batch: the survivor must not keep a link to it.
            transform->SetParentInternal(nullptr);
        }
        LogError(kDestroyWhileActivating, gameObject.GetInstanceID());
        return;
    }
    std::vector<GameObject*> children;
    ChildGameObjects(gameObject, children);
    // Children go in before their parent, and components before their game object. A root with one
    // child yields the child's components, the child, the root's components, then the root.
    for (GameObject* child : children)
        CollectHierarchyForDeletion(*child, batch, pending);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Component* component = gameObject.GetComponentAtIndex(i))
            AddToDeletionBatch(*component, batch);
    }
    AddToDeletionBatch(gameObject, batch);
}

// The checks come first and change nothing, so a refused component stays as it was. Only after
// them do the steps follow that can run other code.
void DestroyComponent(Component& component, bool skipRemovalCheck)
{
    const SceneScriptingHooks* hooks = GetSceneScriptingHooks();
    const int classId = component.GetClassID();
    if (classId == kDestroyScriptBehaviourClassId && hooks && hooks->isBeingDestroyed && hooks->isBeingDestroyed(&component))
    {
        LogError(kDestroyingTwice, 0);
        return;
    }
    GameObject* gameObject = component.GetGameObject();
    // Without a game object there is nothing to deactivate or detach, and no other component can
    // depend on this one.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroyObjectNoChecks(&component);
        return;
    }
    if (IsDestroyImmediateDisallowed())
    {
        LogError("Destroying components immediately is not permitted during physics trigger/contact, animation event "
                 "callbacks or OnValidate. You must use Destroy instead.",
                 component.GetInstanceID());
        return;
    }
    // The components of such a game object are deleted with its batch, so a separate deletion here
    // would free this one twice.
    if (gameObject->IsDestroying())
    {
        LogError(kDestroyingTwice, 0);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogError("Cannot destroy Component while GameObject is being activated or deactivated.",
                 gameObject->GetInstanceID());
        return;
    }
    if (!skipRemovalCheck)
    {
        std::string error;
        if (!CanRemoveComponent(component, error))
        {
            LogError(error, component.GetInstanceID());
            return;
        }
    }
    // Stands outside the removal check, so it also applies when skipRemovalCheck is set.
    if (classId == kDestroyRectTransformClassId)
    {
        LogError(FormatString("Can't destroy RectTransform component of '%s'. If you want to destroy the game object, "
                              "please call 'Destroy' on the game object instead. Destroying the RectTransform "
                              "component is not allowed.",
                              gameObject->GetName()),
                 component.GetInstanceID());
        return;
    }
    // The ID is saved now because the component may no longer exist after the calls below. The
    // comparisons then use only its address and do not touch its memory.
    const int32_t id = component.GetInstanceID();
    if (gameObject->IsActive())
    {
        component.Deactivate(kDeactivateComponentForDestroy);
        if (FindObjectByInstanceId(id) != &component)
            return;
    }
    component.WillDestroyComponent();
    // The notification may have destroyed the component as well, so the same test is repeated
    // before it is used again.
    if (FindObjectByInstanceId(id) != &component)
        return;
    // The index is looked up only now, since the calls above may have changed the component list.
    const int index = gameObject->GetComponentIndex(&component);
    if (index == -1)
        LogError("Component Removing internal failure", 0);
    else
        gameObject->RemoveComponentAtIndex(index);
    // Deletion comes after the removal, so the game object does not keep a pointer to freed
    // memory.
    DestroyObjectNoChecks(&component);
}

// The refusals come before DestroyGameObjectHierarchy, which does not repeat them for the root and
// starts deactivating at once.
void DestroyGameObject(GameObject& gameObject)
{
    if (IsDestroyImmediateDisallowed())
    {
        LogError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                 "callbacks or OnValidate. You must use Destroy instead.",
                 gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        LogError(kDestroyingTwice, 0);
        return;
    }
    if (gameObject.IsActivating())
    {
        LogError(kDestroyWhileActivating, gameObject.GetInstanceID());
        return;
    }
    if (Transform* transform = GetTransformOf(&gameObject))
    {
        // Destroying this object takes it out of its parent's child list, so a parent that is
        // being activated or deactivated blocks it as well.
        Transform* parent = transform->GetParent();
        GameObject* parentObject = parent ? parent->GetGameObject() : nullptr;
        if (parentObject && parentObject->IsActivating())
        {
            LogError(kDestroyWhileActivating, gameObject.GetInstanceID());
            return;
        }
    }
    DestroyGameObjectHierarchy(gameObject);
}
}

// Null is ignored. Components are recognised through inheritance and game objects by their exact
// class ID; asset bundles are refused, and what remains is deleted without further checks.
void DestroyObjectImmediately(Object* object, bool skipRemovalCheck)
{
    if (object == nullptr)
        return;
    const int classId = object->GetClassID();
    if (IsDerivedFrom(classId, kDestroyComponentClassId))
    {
        if (Component* component = dynamic_cast<Component*>(object))
            DestroyComponent(*component, skipRemovalCheck);
        return;
    }
    if (classId == GameObject::kClassId)
    {
        DestroyGameObject(*static_cast<GameObject*>(object));
        return;
    }
    if (IsDerivedFrom(classId, kAssetBundleClassId))
    {
        LogError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset "
                 "bundle.",
                 object->GetInstanceID());
        return;
    }
    DestroyObjectNoChecks(object);
}

// The error string also gathers the names of dependent components, so it must be empty on entry.
// It is cleared on success and left untouched when the component is not attached to a game object.
bool CanRemoveComponent(Component& component, std::string& error)
{
    GameObject* gameObject = component.GetGameObject();
    const int index = gameObject ? gameObject->GetComponentIndex(&component) : -1;
    if (index < 0)
        return false;
    const int classId = gameObject->GetComponentList()[static_cast<size_t>(index)].first;
    if (classId == kDestroyTransformClassId)
    {
        error = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                             "please call 'Destroy' on the game object instead. Destroying the transform component "
                             "is not allowed.",
                             gameObject->GetName());
        return false;
    }
    // Script components share one class ID, so their script class has to tell them apart.
    ScriptClassHandle ownScript = classId == kDestroyScriptBehaviourClassId ? ScriptClassOf(component) : nullptr;
    bool dependent = false;
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const int otherClass = gameObject->GetComponentList()[static_cast<size_t>(i)].first;
        const ComponentClassList& required = GetRequiredComponentClasses(otherClass);
        // Asks whether the other component's class requires the one being removed; the search
        // relies on the required list being sorted.
        if (std::binary_search(required.begin(), required.end(), classId))
        {
            if (dependent)
                error += ", ";
            error += ClassIdToName(otherClass);
            dependent = true;
        }
        if (otherClass == classId)
        {
            if (classId != kDestroyScriptBehaviourClassId)
                ++sameKind;
            else if (Component* other = gameObject->GetComponentAtIndex(i))
            {
                if (ownScript != nullptr && ScriptClassOf(*other) == ownScript)
                    ++sameKind;
            }
        }
    }
    // The count includes the component itself, so 2 means that another of its kind remains. One
    // Camera beside a FlareLayer gives 1 and is refused; with a second Camera the count is 2 and
    // either may go.
    if (dependent && sameKind < 2)
    {
        error = FormatString("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                             error.c_str());
        return false;
    }
    error.clear();
    return true;
}

// Without a hook to supply the script's name, a script component is shown as " (Script)" alone.
std::string GetComponentDisplayName(Object& object)
{
    if (object.GetClassID() != kDestroyScriptBehaviourClassId)
        return ClassIdToName(object.GetClassID());
    const SceneScriptingHooks* hooks = GetSceneScriptingHooks();
    std::string name;
    if (Component* component = dynamic_cast<Component*>(&object))
    {
        if (hooks && hooks->scriptClassNameOfComponent)
            name = hooks->scriptClassNameOfComponent(component);
    }
    return name + " (Script)";
}

// Deactivation runs first, while the hierarchy is still complete. This function does not test
// whether the root may be destroyed, so callers do that beforehand.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(kDeactivateForDestroy);
    size_t count = 0;
    // Filled by the first pass and emptied by the second, so both work on the same game objects,
    // each once.
    GameObjectSet prepared;
    PrepareHierarchyDestruction(gameObject, count, prepared);
    // Detaches the root before anything is freed, so a surviving parent does not keep a link to
    // it.
    if (Transform* transform = GetTransformOf(&gameObject))
        transform->RemoveFromParent(true);
    DeletionBatch batch{STLAllocator<Object*>(kLabelGarbageCollector)};
    batch.reserve(count);
    CollectHierarchyForDeletion(gameObject, batch, prepared);
    // The lock is held for the whole batch rather than per object. The loop must not leave early,
    // or the map would stay locked.
    LockObjectMap();
    for (Object* object : batch)
        Object::DeleteRaw(object);
    UnlockObjectMap();
}
