#include "scripting-api/MovraEngine/Scripting/GameObject.h"

#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
using tressel::Array;
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;
using tressel::TypeObject;

namespace detail
{
void LinkGameObject() {}
} // namespace detail

namespace
{
#define GO_CALL(name) "MovraEngine.GameObject::" name
#define COMPONENT_CALL(name) "MovraEngine.Component::" name

// GameObject.
ScriptingCallSlot<void (*)(GameObject*, String*)> s_CreateGameObject(
    GO_CALL("Internal_CreateGameObject(MovraEngine.GameObject,System.String)"));
ScriptingCallSlot<Component* (*)(GameObject*, TypeObject*)> s_AddComponentWithType(
    GO_CALL("Internal_AddComponentWithType(System.Type)"));
ScriptingCallSlot<Component* (*)(GameObject*, String*)> s_AddComponentByName(GO_CALL("AddComponent(System.String)"));
ScriptingCallSlot<GameObject* (*)(int32_t)> s_CreatePrimitive(GO_CALL("CreatePrimitive(MovraEngine.PrimitiveType)"));
ScriptingCallSlot<GameObject* (*)(String*)> s_FindWithTag(GO_CALL("FindGameObjectWithTag(System.String)"));
ScriptingCallSlot<Array* (*)(String*)> s_FindAllWithTag(GO_CALL("FindGameObjectsWithTag(System.String)"));
ScriptingCallSlot<GameObject* (*)(String*)> s_Find(GO_CALL("Find(System.String)"));
ScriptingCallSlot<Transform* (*)(GameObject*)> s_GameObjectTransform(GO_CALL("get_transform()"));
ScriptingCallSlot<Component* (*)(GameObject*, TypeObject*)> s_GameObjectGetComponent(GO_CALL("GetComponent(System.Type)"));
ScriptingCallSlot<Component* (*)(GameObject*, String*)> s_GameObjectGetComponentByName(
    GO_CALL("GetComponentByName(System.String)"));
ScriptingCallSlot<Array* (*)(GameObject*, TypeObject*, bool, bool, bool, bool)> s_GetComponentsInternal(
    GO_CALL("GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean)"));
ScriptingCallSlot<void (*)(GameObject*, TypeObject*, TypeObject*, bool, bool, bool, tressel::Object*)>
    s_GameObjectComponentsForList(GO_CALL("GetComponentsForListInternal(System.Type,System.Type,System.Boolean,"
                                          "System.Boolean,System.Boolean,System.Object)"));
ScriptingCallSlot<bool (*)(GameObject*)> s_ActiveInHierarchy(GO_CALL("get_activeInHierarchy()"));
ScriptingCallSlot<bool (*)(GameObject*)> s_ActiveSelf(GO_CALL("get_activeSelf()"));
ScriptingCallSlot<void (*)(GameObject*, bool)> s_SetActive(GO_CALL("SetActive(System.Boolean)"));
ScriptingCallSlot<bool (*)(GameObject*)> s_GetIsStatic(GO_CALL("get_isStatic()"));
ScriptingCallSlot<void (*)(GameObject*, bool)> s_SetIsStatic(GO_CALL("set_isStatic(System.Boolean)"));
ScriptingCallSlot<bool (*)(GameObject*)> s_IsStaticBatchable(GO_CALL("get_isStaticBatchable()"));
ScriptingCallSlot<int32_t (*)(GameObject*)> s_GetLayer(GO_CALL("get_layer()"));
ScriptingCallSlot<void (*)(GameObject*, int32_t)> s_SetLayer(GO_CALL("set_layer(System.Int32)"));
ScriptingCallSlot<String* (*)(GameObject*)> s_GameObjectGetTag(GO_CALL("get_tag()"));
ScriptingCallSlot<void (*)(GameObject*, String*)> s_GameObjectSetTag(GO_CALL("set_tag(System.String)"));
ScriptingCallSlot<bool (*)(GameObject*, String*)> s_GameObjectCompareTag(GO_CALL("CompareTag(System.String)"));
ScriptingCallSlot<void (*)(GameObject*, String*, tressel::Object*, int32_t)> s_GameObjectSendMessage(
    GO_CALL("SendMessage(System.String,System.Object,MovraEngine.SendMessageOptions)"));
ScriptingCallSlot<void (*)(GameObject*, Object*, float)> s_SampleAnimation(
    GO_CALL("SampleAnimation(MovraEngine.AnimationClip,System.Single)"));

// Component.
ScriptingCallSlot<Transform* (*)(Component*)> s_InternalGetTransform(COMPONENT_CALL("InternalGetTransform()"));
ScriptingCallSlot<GameObject* (*)(Component*)> s_InternalGetGameObject(COMPONENT_CALL("InternalGetGameObject()"));
ScriptingCallSlot<Component* (*)(Component*, TypeObject*)> s_ComponentGetComponent(
    COMPONENT_CALL("GetComponent(System.Type)"));
ScriptingCallSlot<Array* (*)(Component*, TypeObject*)> s_ComponentGetComponents(COMPONENT_CALL("GetComponents(System.Type)"));
ScriptingCallSlot<Array* (*)(Component*, TypeObject*)> s_ComponentsWithCorrectReturnType(
    COMPONENT_CALL("GetComponentsWithCorrectReturnType(System.Type)"));
ScriptingCallSlot<void (*)(Component*, TypeObject*, TypeObject*, bool, bool, tressel::Object*)>
    s_ComponentComponentsForList(COMPONENT_CALL("GetComponentsForListInternal(System.Type,System.Type,System.Boolean,"
                                                "System.Boolean,System.Object)"));
ScriptingCallSlot<String* (*)(Component*)> s_ComponentGetTag(COMPONENT_CALL("get_tag()"));
ScriptingCallSlot<void (*)(Component*, String*)> s_ComponentSetTag(COMPONENT_CALL("set_tag(System.String)"));
ScriptingCallSlot<bool (*)(Component*, String*)> s_ComponentCompareTag(COMPONENT_CALL("CompareTag(System.String)"));
ScriptingCallSlot<void (*)(Component*, String*, tressel::Object*, int32_t)> s_ComponentSendMessage(
    COMPONENT_CALL("SendMessage(System.String,System.Object,MovraEngine.SendMessageOptions)"));
ScriptingCallSlot<void (*)(Component*, String*, tressel::Object*, int32_t)> s_ComponentBroadcastMessage(
    COMPONENT_CALL("BroadcastMessage(System.String,System.Object,MovraEngine.SendMessageOptions)"));

// The typed shortcuts of both classes.
#define SHORTCUT(property)                                                                                        \
    ScriptingCallSlot<Component* (*)(Component*)> s_Component_##property(COMPONENT_CALL("get_" #property "()")); \
    ScriptingCallSlot<Component* (*)(GameObject*)> s_GameObject_##property(GO_CALL("get_" #property "()"));
#define SHORTCUTS(X) \
    X(rigidbody) X(rigidbody2D) X(camera) X(light) X(animation) X(constantForce) X(renderer) X(audio) X(guiText) \
    X(guiTexture) X(collider) X(collider2D) X(hingeJoint) X(particleEmitter) X(particleSystem)
SHORTCUTS(SHORTCUT)
#undef SHORTCUT

ClassDef<SendMessageOptions> s_SendMessageOptions(kEngineImageName, "MovraEngine", "SendMessageOptions");
ClassDef<PrimitiveType> s_PrimitiveType(kEngineImageName, "MovraEngine", "PrimitiveType");

ClassDef<Component, Object> s_Component(kEngineImageName, "MovraEngine", "Component", [](ClassBuilder<Component>& c) {
    c.Method<&Component::InternalGetTransform>("InternalGetTransform");
    c.Method<&Component::InternalGetGameObject>("InternalGetGameObject");
    c.Method<&Component::get_transform>("get_transform");
    c.Method<&Component::get_gameObject>("get_gameObject");
    c.Method<static_cast<Component* (Component::*)(TypeObject*)>(&Component::GetComponent)>("GetComponent");
    c.Method<&Component::GetComponentByName>("GetComponent");
    c.Method<static_cast<Component* (Component::*)(TypeObject*)>(&Component::GetComponentInChildren)>(
        "GetComponentInChildren");
    c.Method<static_cast<Component* (Component::*)(TypeObject*)>(&Component::GetComponentInParent)>(
        "GetComponentInParent");
    c.Method<static_cast<tressel::ArrayOf<Component*>* (Component::*)(TypeObject*)>(&Component::GetComponents)>(
        "GetComponents");
    c.Method<&Component::GetComponentsWithCorrectReturnType>("GetComponentsWithCorrectReturnType", kPrivateMethod);
    c.Method<&Component::GetComponentsForListInternal>("GetComponentsForListInternal", kPrivateMethod);
    c.Method<static_cast<void (Component::*)(TypeObject*, tressel::List<Component*>*)>(&Component::GetComponents)>(
        "GetComponents");
    c.Method<&Component::get_tag>("get_tag");
    c.Method<&Component::set_tag>("set_tag");
    c.Method<&Component::CompareTag>("CompareTag");
    c.Method<static_cast<void (Component::*)(String*, tressel::Object*, SendMessageOptions)>(&Component::SendMessage)>(
        "SendMessage");
    c.Method<static_cast<void (Component::*)(String*)>(&Component::SendMessage)>("SendMessage");
    c.Method<static_cast<void (Component::*)(String*, tressel::Object*, SendMessageOptions)>(
        &Component::BroadcastMessage)>("BroadcastMessage");
    c.Method<static_cast<void (Component::*)(String*)>(&Component::BroadcastMessage)>("BroadcastMessage");
#define REGISTER(property) c.Method<&Component::get_##property>("get_" #property);
    SHORTCUTS(REGISTER)
#undef REGISTER
});

ClassDef<GameObject, Object> s_GameObject(kEngineImageName, "MovraEngine", "GameObject", [](ClassBuilder<GameObject>& c) {
    c.Constructor<static_cast<void (GameObject::*)()>(&GameObject::Construct)>();
    c.Constructor<static_cast<void (GameObject::*)(String*)>(&GameObject::Construct)>();
    c.Constructor<static_cast<void (GameObject::*)(String*, tressel::ArrayOf<TypeObject*>*)>(&GameObject::Construct)>();
    c.Method<&GameObject::Internal_CreateGameObject>("Internal_CreateGameObject", kPrivateMethod);
    c.Method<&GameObject::CreatePrimitive>("CreatePrimitive");
    c.Method<&GameObject::FindGameObjectWithTag>("FindGameObjectWithTag");
    c.Method<&GameObject::FindWithTag>("FindWithTag");
    c.Method<&GameObject::FindGameObjectsWithTag>("FindGameObjectsWithTag");
    c.Method<&GameObject::Find>("Find");
    c.Method<&GameObject::get_gameObject>("get_gameObject");
    c.Method<&GameObject::get_transform>("get_transform");
    c.Method<static_cast<Component* (GameObject::*)(TypeObject*)>(&GameObject::GetComponent)>("GetComponent");
    c.Method<&GameObject::GetComponentByName>("GetComponentByName");
    c.Method<static_cast<Component* (GameObject::*)(TypeObject*)>(&GameObject::GetComponentInChildren)>(
        "GetComponentInChildren");
    c.Method<static_cast<Component* (GameObject::*)(TypeObject*)>(&GameObject::GetComponentInParent)>(
        "GetComponentInParent");
    c.Method<static_cast<tressel::ArrayOf<Component*>* (GameObject::*)(TypeObject*)>(&GameObject::GetComponents)>(
        "GetComponents");
    c.Method<static_cast<tressel::ArrayOf<Component*>* (GameObject::*)(TypeObject*, bool)>(
        &GameObject::GetComponentsInChildren)>("GetComponentsInChildren");
    c.Method<&GameObject::GetComponentsInternal>("GetComponentsInternal", kPrivateMethod);
    c.Method<&GameObject::GetComponentsForListInternal>("GetComponentsForListInternal", kPrivateMethod);
    c.Method<static_cast<Component* (GameObject::*)(String*)>(&GameObject::AddComponent)>("AddComponent");
    c.Method<static_cast<Component* (GameObject::*)(TypeObject*)>(&GameObject::AddComponent)>("AddComponent");
    c.Method<&GameObject::Internal_AddComponentWithType>("Internal_AddComponentWithType", kPrivateMethod);
    c.Method<&GameObject::get_activeInHierarchy>("get_activeInHierarchy");
    c.Method<&GameObject::get_activeSelf>("get_activeSelf");
    c.Method<&GameObject::SetActive>("SetActive");
    c.Method<&GameObject::get_isStatic>("get_isStatic");
    c.Method<&GameObject::set_isStatic>("set_isStatic");
    c.Method<&GameObject::get_isStaticBatchable>("get_isStaticBatchable");
    c.Method<&GameObject::get_layer>("get_layer");
    c.Method<&GameObject::set_layer>("set_layer");
    c.Method<&GameObject::get_tag>("get_tag");
    c.Method<&GameObject::set_tag>("set_tag");
    c.Method<&GameObject::CompareTag>("CompareTag");
    c.Method<static_cast<void (GameObject::*)(String*, tressel::Object*, SendMessageOptions)>(
        &GameObject::SendMessage)>("SendMessage");
    c.Method<static_cast<void (GameObject::*)(String*, SendMessageOptions)>(&GameObject::SendMessage)>("SendMessage");
    c.Method<&GameObject::SampleAnimation>("SampleAnimation");
#define REGISTER(property) c.Method<&GameObject::get_##property>("get_" #property);
    SHORTCUTS(REGISTER)
#undef REGISTER
}, tressel::kTypePublic | tressel::kTypeSealed);

// The component's game object, raising for a null reference as the managed side does.
GameObject* OwnerOf(Component* component)
{
    GameObject* gameObject = component->InternalGetGameObject();
    if (gameObject == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return gameObject;
}
} // namespace

GameObject* RequireGameObject(GameObject* gameObject)
{
    if (gameObject == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return gameObject;
}

// --- Component ---

Transform* Component::InternalGetTransform() { return s_InternalGetTransform.Get()(this); }
GameObject* Component::InternalGetGameObject() { return s_InternalGetGameObject.Get()(this); }
Component* Component::GetComponent(TypeObject* type) { return s_ComponentGetComponent.Get()(this, type); }
Component* Component::GetComponentByName(String* className) { return OwnerOf(this)->GetComponentByName(className); }
Component* Component::GetComponentInChildren(TypeObject* type) { return OwnerOf(this)->GetComponentInChildren(type); }
Component* Component::GetComponentInParent(TypeObject* type) { return OwnerOf(this)->GetComponentInParent(type); }
tressel::ArrayOf<Component*>* Component::GetComponents(TypeObject* type)
{
    return static_cast<tressel::ArrayOf<Component*>*>(s_ComponentGetComponents.Get()(this, type));
}
Array* Component::GetComponentsWithCorrectReturnType(TypeObject* type)
{
    return s_ComponentsWithCorrectReturnType.Get()(this, type);
}
void Component::GetComponentsForListInternal(TypeObject* searchType, TypeObject* itemType, bool recursive,
                                             bool includeInactive, tressel::Object* list)
{
    s_ComponentComponentsForList.Get()(this, searchType, itemType, recursive, includeInactive, list);
}
void Component::GetComponents(TypeObject* type, tressel::List<Component*>* results)
{
    GetComponentsForListInternal(type, TypeOfClass<Component>(), false, true, results);
}
String* Component::get_tag() { return s_ComponentGetTag.Get()(this); }
void Component::set_tag(String* tag) { s_ComponentSetTag.Get()(this, tag); }
bool Component::CompareTag(String* tag) { return s_ComponentCompareTag.Get()(this, tag); }
void Component::SendMessage(String* methodName, tressel::Object* value, SendMessageOptions options)
{
    s_ComponentSendMessage.Get()(this, methodName, value, static_cast<int32_t>(options));
}
void Component::BroadcastMessage(String* methodName, tressel::Object* value, SendMessageOptions options)
{
    s_ComponentBroadcastMessage.Get()(this, methodName, value, static_cast<int32_t>(options));
}

// --- GameObject ---

void GameObject::Construct() { Internal_CreateGameObject(this, nullptr); }
void GameObject::Construct(String* name) { Internal_CreateGameObject(this, name); }
void GameObject::Construct(String* name, tressel::ArrayOf<TypeObject*>* components)
{
    Internal_CreateGameObject(this, name);
    if (components == nullptr)
        tressel::RaiseNullReferenceEmpty();
    for (uint32_t i = 0; i < components->length; ++i)
        Internal_AddComponentWithType((*components)[static_cast<int32_t>(i)]);
}

GameObject* GameObject::New(const char* name)
{
    GameObject* gameObject = static_cast<GameObject*>(tressel::NewObject(tressel::ClassOf<GameObject>()));
    gameObject->Construct(name ? tressel::NewString(name) : nullptr);
    return gameObject;
}

void GameObject::Internal_CreateGameObject(GameObject* managed, String* name) { s_CreateGameObject.Get()(managed, name); }
GameObject* GameObject::CreatePrimitive(PrimitiveType type) { return s_CreatePrimitive.Get()(static_cast<int32_t>(type)); }
GameObject* GameObject::FindGameObjectWithTag(String* tag) { return s_FindWithTag.Get()(tag); }
tressel::ArrayOf<GameObject*>* GameObject::FindGameObjectsWithTag(String* tag)
{
    return static_cast<tressel::ArrayOf<GameObject*>*>(s_FindAllWithTag.Get()(tag));
}
GameObject* GameObject::Find(String* name) { return s_Find.Get()(name); }
Transform* GameObject::get_transform() { return s_GameObjectTransform.Get()(this); }
Component* GameObject::GetComponent(TypeObject* type) { return s_GameObjectGetComponent.Get()(this, type); }
Component* GameObject::GetComponentByName(String* className) { return s_GameObjectGetComponentByName.Get()(this, className); }

Component* GameObject::GetComponentInChildren(TypeObject* type)
{
    if (get_activeInHierarchy())
    {
        Component* own = GetComponent(type);
        if (Object::op_Implicit(own))
            return own;
    }
    Transform* transform = get_transform();
    if (!Object::op_Implicit(transform))
        return nullptr;
    // The child enumerator holds no native resource, so there is nothing to dispose
    // when the walk ends early or by an exception.
    tressel::IEnumerator* children = transform->GetEnumerator();
    auto* enumerator = static_cast<Transform::ChildEnumerator*>(children);
    while (enumerator->MoveNext())
    {
        Transform* child = CastTo<Transform>(enumerator->get_Current());
        if (child == nullptr)
            tressel::RaiseNullReferenceEmpty();
        Component* found = RequireGameObject(child->get_gameObject())->GetComponentInChildren(type);
        if (Object::op_Implicit(found))
            return found;
    }
    return nullptr;
}

Component* GameObject::GetComponentInParent(TypeObject* type)
{
    if (get_activeInHierarchy())
    {
        Component* own = GetComponent(type);
        if (Object::op_Implicit(own))
            return own;
    }
    Transform* transform = get_transform();
    if (transform == nullptr)
        tressel::RaiseNullReferenceEmpty();
    Transform* parent = transform->get_parentInternal();
    if (!Object::op_Implicit(parent))
        return nullptr;
    for (;;)
    {
        GameObject* gameObject = RequireGameObject(parent->get_gameObject());
        if (gameObject->get_activeInHierarchy())
        {
            Component* found = gameObject->GetComponent(type);
            if (Object::op_Implicit(found))
                return found;
        }
        parent = parent->get_parentInternal();
        if (!Object::op_Implicit(parent))
            return nullptr;
    }
}

tressel::ArrayOf<Component*>* GameObject::GetComponents(TypeObject* type)
{
    return static_cast<tressel::ArrayOf<Component*>*>(GetComponentsInternal(type, false, false, true, false));
}

tressel::ArrayOf<Component*>* GameObject::GetComponentsInChildren(TypeObject* type, bool includeInactive)
{
    return static_cast<tressel::ArrayOf<Component*>*>(GetComponentsInternal(type, false, true, includeInactive, false));
}

Array* GameObject::GetComponentsInternal(TypeObject* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                         bool includeInactive, bool reverse)
{
    return s_GetComponentsInternal.Get()(this, type, useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse);
}

void GameObject::GetComponentsForListInternal(TypeObject* searchType, TypeObject* itemType, bool recursive,
                                              bool includeInactive, bool reverse, tressel::Object* list)
{
    s_GameObjectComponentsForList.Get()(this, searchType, itemType, recursive, includeInactive, reverse, list);
}

Component* GameObject::AddComponent(String* className) { return s_AddComponentByName.Get()(this, className); }
Component* GameObject::Internal_AddComponentWithType(TypeObject* type) { return s_AddComponentWithType.Get()(this, type); }
bool GameObject::get_activeInHierarchy() { return s_ActiveInHierarchy.Get()(this); }
bool GameObject::get_activeSelf() { return s_ActiveSelf.Get()(this); }
void GameObject::SetActive(bool value) { s_SetActive.Get()(this, value); }
bool GameObject::get_isStatic() { return s_GetIsStatic.Get()(this); }
void GameObject::set_isStatic(bool value) { s_SetIsStatic.Get()(this, value); }
bool GameObject::get_isStaticBatchable() { return s_IsStaticBatchable.Get()(this); }
int32_t GameObject::get_layer() { return s_GetLayer.Get()(this); }
void GameObject::set_layer(int32_t layer) { s_SetLayer.Get()(this, layer); }
String* GameObject::get_tag() { return s_GameObjectGetTag.Get()(this); }
void GameObject::set_tag(String* tag) { s_GameObjectSetTag.Get()(this, tag); }
bool GameObject::CompareTag(String* tag) { return s_GameObjectCompareTag.Get()(this, tag); }
void GameObject::SendMessage(String* methodName, tressel::Object* value, SendMessageOptions options)
{
    s_GameObjectSendMessage.Get()(this, methodName, value, static_cast<int32_t>(options));
}
void GameObject::SampleAnimation(Object* clip, float time) { s_SampleAnimation.Get()(this, clip, time); }

#define DEFINE_SHORTCUT(property)                                                                       \
    Component* Component::get_##property() { return s_Component_##property.Get()(this); }             \
    Component* GameObject::get_##property() { return s_GameObject_##property.Get()(this); }
SHORTCUTS(DEFINE_SHORTCUT)
#undef DEFINE_SHORTCUT
} // namespace MovraEngine
