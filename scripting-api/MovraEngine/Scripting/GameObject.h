#pragma once
// Managed handles of game objects and of the components attached to them. State lives
// in the native objects; the managed logic is the constructors, the single-component
// searches in children (pre-order) and parents, and the generic accessors that turn a
// type argument into a type object, call the non-generic search and cast the result.
#include <cstdint>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
struct GameObject;
struct Transform;

enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

enum class PrimitiveType : int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};

struct Component : Object
{
    Transform* InternalGetTransform();
    GameObject* InternalGetGameObject();
    Transform* get_transform() { return InternalGetTransform(); }
    GameObject* get_gameObject() { return InternalGetGameObject(); }

    Component* GetComponent(tressel::TypeObject* type);
    Component* GetComponentByName(tressel::String* className);
    Component* GetComponentInChildren(tressel::TypeObject* type);
    Component* GetComponentInParent(tressel::TypeObject* type);
    tressel::ArrayOf<Component*>* GetComponents(tressel::TypeObject* type);
    tressel::Array* GetComponentsWithCorrectReturnType(tressel::TypeObject* type);
    void GetComponentsForListInternal(tressel::TypeObject* searchType, tressel::TypeObject* itemType, bool recursive,
                                      bool includeInactive, tressel::Object* list);
    void GetComponents(tressel::TypeObject* type, tressel::List<Component*>* results);

    tressel::String* get_tag();
    void set_tag(tressel::String* tag);
    bool CompareTag(tressel::String* tag);
    void SendMessage(tressel::String* methodName, tressel::Object* value, SendMessageOptions options);
    void SendMessage(tressel::String* methodName) { SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver); }
    void BroadcastMessage(tressel::String* methodName, tressel::Object* value, SendMessageOptions options);
    void BroadcastMessage(tressel::String* methodName)
    {
        BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }

    // The typed shortcuts ("get_rigidbody()" to "get_particleSystem()").
    Component* get_rigidbody();
    Component* get_rigidbody2D();
    Component* get_camera();
    Component* get_light();
    Component* get_animation();
    Component* get_constantForce();
    Component* get_renderer();
    Component* get_audio();
    Component* get_guiText();
    Component* get_guiTexture();
    Component* get_collider();
    Component* get_collider2D();
    Component* get_hingeJoint();
    Component* get_particleEmitter();
    Component* get_particleSystem();

    template <class T>
    T* GetComponent();
    template <class T>
    T* GetComponentInChildren();
    template <class T>
    T* GetComponentInParent();
    template <class T>
    tressel::ArrayOf<T*>* GetComponents();
    template <class T>
    void GetComponents(tressel::List<T*>* results);
    template <class T>
    tressel::ArrayOf<T*>* GetComponentsInChildren(bool includeInactive);
    template <class T>
    tressel::ArrayOf<T*>* GetComponentsInChildren()
    {
        return GetComponentsInChildren<T>(false);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, tressel::List<T*>* results);
    template <class T>
    void GetComponentsInChildren(tressel::List<T*>* results)
    {
        GetComponentsInChildren<T>(false, results);
    }
};

struct GameObject : Object
{
    // Constructors: the native side creates the game object and binds this handle.
    void Construct();
    void Construct(tressel::String* name);
    void Construct(tressel::String* name, tressel::ArrayOf<tressel::TypeObject*>* components);
    // A new managed game object with its native half.
    static GameObject* New(const char* name = nullptr);

    static void Internal_CreateGameObject(GameObject* managed, tressel::String* name);
    static GameObject* CreatePrimitive(PrimitiveType type);
    static GameObject* FindGameObjectWithTag(tressel::String* tag);
    static GameObject* FindWithTag(tressel::String* tag) { return FindGameObjectWithTag(tag); }
    static tressel::ArrayOf<GameObject*>* FindGameObjectsWithTag(tressel::String* tag);
    static GameObject* Find(tressel::String* name);

    GameObject* get_gameObject() { return this; }
    Transform* get_transform();
    Component* GetComponent(tressel::TypeObject* type);
    Component* GetComponentByName(tressel::String* className);
    Component* GetComponentInChildren(tressel::TypeObject* type);
    Component* GetComponentInParent(tressel::TypeObject* type);
    tressel::ArrayOf<Component*>* GetComponents(tressel::TypeObject* type);
    tressel::ArrayOf<Component*>* GetComponentsInChildren(tressel::TypeObject* type, bool includeInactive);
    tressel::Array* GetComponentsInternal(tressel::TypeObject* type, bool useSearchTypeAsArrayReturnType,
                                          bool recursive, bool includeInactive, bool reverse);
    void GetComponentsForListInternal(tressel::TypeObject* searchType, tressel::TypeObject* itemType, bool recursive,
                                      bool includeInactive, bool reverse, tressel::Object* list);
    Component* AddComponent(tressel::String* className);
    Component* AddComponent(tressel::TypeObject* type) { return Internal_AddComponentWithType(type); }
    Component* Internal_AddComponentWithType(tressel::TypeObject* type);

    bool get_activeInHierarchy();
    bool get_activeSelf();
    void SetActive(bool value);
    bool get_isStatic();
    void set_isStatic(bool value);
    bool get_isStaticBatchable();
    int32_t get_layer();
    void set_layer(int32_t layer);
    tressel::String* get_tag();
    void set_tag(tressel::String* tag);
    bool CompareTag(tressel::String* tag);
    void SendMessage(tressel::String* methodName, tressel::Object* value, SendMessageOptions options);
    void SendMessage(tressel::String* methodName, SendMessageOptions options)
    {
        SendMessage(methodName, nullptr, options);
    }
    void SampleAnimation(Object* clip, float time);

    Component* get_rigidbody();
    Component* get_rigidbody2D();
    Component* get_camera();
    Component* get_light();
    Component* get_animation();
    Component* get_constantForce();
    Component* get_renderer();
    Component* get_audio();
    Component* get_guiText();
    Component* get_guiTexture();
    Component* get_collider();
    Component* get_collider2D();
    Component* get_hingeJoint();
    Component* get_particleEmitter();
    Component* get_particleSystem();

    template <class T>
    T* GetComponent()
    {
        return AsInstance<T>(GetComponent(TypeOfClass<T>()));
    }
    template <class T>
    T* GetComponentInChildren()
    {
        return AsInstance<T>(GetComponentInChildren(TypeOfClass<T>()));
    }
    template <class T>
    T* GetComponentInParent()
    {
        return AsInstance<T>(GetComponentInParent(TypeOfClass<T>()));
    }
    template <class T>
    T* AddComponent()
    {
        return AsInstance<T>(Internal_AddComponentWithType(TypeOfClass<T>()));
    }
    template <class T>
    tressel::ArrayOf<T*>* GetComponents()
    {
        return CastArrayTo<T>(GetComponentsInternal(TypeOfClass<T>(), true, false, true, false));
    }
    template <class T>
    void GetComponents(tressel::List<T*>* results)
    {
        GetComponentsForListInternal(TypeOfClass<T>(), TypeOfClass<T>(), false, true, false, results);
    }
    template <class T>
    tressel::ArrayOf<T*>* GetComponentsInChildren(bool includeInactive)
    {
        return CastArrayTo<T>(GetComponentsInternal(TypeOfClass<T>(), true, true, includeInactive, false));
    }
    template <class T>
    tressel::ArrayOf<T*>* GetComponentsInChildren()
    {
        return GetComponentsInChildren<T>(false);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, tressel::List<T*>* results)
    {
        GetComponentsForListInternal(TypeOfClass<T>(), TypeOfClass<T>(), true, includeInactive, false, results);
    }
    template <class T>
    void GetComponentsInParent(bool includeInactive, tressel::List<T*>* results)
    {
        GetComponentsForListInternal(TypeOfClass<T>(), TypeOfClass<T>(), true, includeInactive, true, results);
    }
};

// A null handle on the managed side raises as the run time does for a call on null.
GameObject* RequireGameObject(GameObject* gameObject);

template <class T>
T* Component::GetComponent()
{
    return AsInstance<T>(GetComponent(TypeOfClass<T>()));
}
template <class T>
T* Component::GetComponentInChildren()
{
    return CastTo<T>(GetComponentInChildren(TypeOfClass<T>()));
}
template <class T>
T* Component::GetComponentInParent()
{
    return CastTo<T>(GetComponentInParent(TypeOfClass<T>()));
}
template <class T>
tressel::ArrayOf<T*>* Component::GetComponents()
{
    return CastArrayTo<T>(GetComponentsWithCorrectReturnType(TypeOfClass<T>()));
}
template <class T>
void Component::GetComponents(tressel::List<T*>* results)
{
    GetComponentsForListInternal(TypeOfClass<T>(), TypeOfClass<T>(), false, true, results);
}
template <class T>
tressel::ArrayOf<T*>* Component::GetComponentsInChildren(bool includeInactive)
{
    return RequireGameObject(get_gameObject())->template GetComponentsInChildren<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInChildren(bool includeInactive, tressel::List<T*>* results)
{
    RequireGameObject(get_gameObject())->template GetComponentsInChildren<T>(includeInactive, results);
}
} // namespace MovraEngine
