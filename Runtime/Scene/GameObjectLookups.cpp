#include "Runtime/Scene/GameObjectLookups.h"

#include <set>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
enum
{
    kCameraClassId = 20,
    kLookupScriptBehaviourClassId = 114,
};

// Active tagged game objects, oldest link first (new links go in right after the head).
template <class Visit>
void ForEachTaggedOldestFirst(Visit visit)
{
    Movra::ActiveListNode& head = Movra::GetActiveGameObjectLists().tagged;
    for (Movra::ActiveListNode* node = head.previous; node != &head; node = node->previous)
    {
        if (!visit(*node->owner))
            return;
    }
}

std::vector<GameObject*> ChildObjects(GameObject& gameObject)
{
    std::vector<GameObject*> out;
    if (Transform* transform = GetTransformOf(&gameObject))
    {
        for (int i = 0; i < transform->GetChildCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            if (GameObject* childObject = child ? child->GetGameObject() : nullptr)
                out.push_back(childObject);
        }
    }
    return out;
}
}

GameObject* FindGameObjectWithTag(int tag)
{
    GameObject* found = nullptr;
    ForEachTaggedOldestFirst([&](GameObject& gameObject) {
        if (gameObject.GetTag() != tag)
            return true;
        found = &gameObject;
        return false;
    });
    return found;
}

void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& out)
{
    ForEachTaggedOldestFirst([&](GameObject& gameObject) {
        if (gameObject.GetTag() == tag)
            out.push_back(&gameObject);
        return true;
    });
}

Component* FindMainCamera()
{
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        Component* camera = gameObject->FindComponentExact(kCameraClassId);
        if (camera == nullptr)
            continue;
        // A camera class without its own code yet has no switch: it counts as enabled.
        Behaviour* behaviour = dynamic_cast<Behaviour*>(camera);
        if (behaviour == nullptr || behaviour->GetEnabled())
            return camera;
    }
    return nullptr;
}

int TagNameToId(const std::string& name)
{
    const int tag = LookupTagId(name);
    if (tag != -1)
        return tag;
    const std::string message = FormatString("Tag: %s is not defined!", name.c_str());
    const SceneScriptingHooks* hooks = GetSceneScriptingHooks();
    if (hooks && hooks->raiseException)
        hooks->raiseException(message.c_str());
    else
        ErrorString(message);
    return -1;
}

Component* FindComponentOfScriptClass(GameObject& gameObject, int classId, ScriptClassHandle scriptClass)
{
    if (classId != kLookupScriptBehaviourClassId)
        return gameObject.FindComponentDerived(classId);
    const SceneScriptingHooks* hooks = GetSceneScriptingHooks();
    if (scriptClass == nullptr || hooks == nullptr || !hooks->scriptClassOfComponent || !hooks->isSubclassOf)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsDerivedFrom(gameObject.GetComponentList()[static_cast<size_t>(i)].first, kLookupScriptBehaviourClassId))
            continue;
        Component* component = gameObject.GetComponentAtIndex(i);
        ScriptClassHandle own = component ? hooks->scriptClassOfComponent(component) : nullptr;
        if (own != nullptr && hooks->isSubclassOf(own, scriptClass))
            return component;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classId, std::vector<Object*>& out)
{
    if (includeInactive || gameObject.IsActive())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!IsDerivedFrom(gameObject.GetComponentList()[static_cast<size_t>(i)].first, classId))
                continue;
            if (Component* component = gameObject.GetComponentAtIndex(i))
                out.push_back(component);
        }
    }
    for (GameObject* child : ChildObjects(gameObject))
        GetComponentsInChildren(*child, includeInactive, classId, out);
}

Component* FindComponentExactInParents(GameObject& gameObject, int classId)
{
    for (Transform* transform = GetTransformOf(&gameObject); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        if (Component* found = owner ? owner->FindComponentExact(classId) : nullptr)
            return found;
    }
    return nullptr;
}

void GetComponentsOfExactClassInChildren(GameObject& gameObject, int classId, std::vector<Object*>& out)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentList()[static_cast<size_t>(i)].first != classId)
            continue;
        if (Component* component = gameObject.GetComponentAtIndex(i))
            out.push_back(component);
    }
    for (GameObject* child : ChildObjects(gameObject))
        GetComponentsOfExactClassInChildren(*child, classId, out);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> all;
    FindAllObjectsOfClass(GameObject::kClassId, &all, false);
    std::set<int32_t> ids;
    for (Object* object : all)
    {
        if (static_cast<GameObject*>(object)->IsActive())
            ids.insert(object->GetInstanceID());
    }
    // Receivers run user code: every identifier is resolved again before its send.
    for (int32_t id : ids)
    {
        GameObject* gameObject = static_cast<GameObject*>(FindObjectByInstanceId(id));
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessage(message, data);
    }
}

std::string DescribeObjectForMessage(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    if (object->GetClassID() == kLookupScriptBehaviourClassId)
    {
        const SceneScriptingHooks* hooks = GetSceneScriptingHooks();
        Component* component = dynamic_cast<Component*>(object);
        if (component != nullptr && hooks && hooks->scriptFullClassNameOfComponent)
            type = hooks->scriptFullClassNameOfComponent(component);
    }
    else
    {
        type = std::string("MovraEngine.") + ClassIdToName(object->GetClassID());
    }
    return FormatString("%s (%s)", object->GetName(), type.c_str());
}
