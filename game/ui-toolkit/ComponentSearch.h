#pragma once
// The nearest component of a type at or above an object in the hierarchy. Activity is
// not looked at; destroyed objects and components count as absent.
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace detail
{
template <class T> T* SearchAncestors(MovraEngine::Transform* parent)
{
    T* result = nullptr;
    while (result == nullptr && MovraEngine::Object::op_Implicit(parent))
    {
        MovraEngine::GameObject* owner = parent->InternalGetGameObject();
        T* found = owner->template GetComponent<T>();
        if (MovraEngine::Object::op_Implicit(found))
            result = found;
        parent = parent->get_parentInternal();
    }
    return result;
}
} // namespace detail

template <class T> T* FindComponentUpward(MovraEngine::GameObject* gameObject)
{
    if (!MovraEngine::Object::op_Implicit(gameObject))
        return nullptr;
    T* result = gameObject->template GetComponent<T>();
    if (MovraEngine::Object::op_Implicit(result))
        return result;
    return detail::SearchAncestors<T>(gameObject->get_transform()->get_parentInternal());
}

template <class T> T* FindComponentUpward(MovraEngine::Component* component)
{
    if (!MovraEngine::Object::op_Implicit(component))
        return nullptr;
    T* result = component->template GetComponent<T>();
    if (MovraEngine::Object::op_Implicit(result))
        return result;
    return detail::SearchAncestors<T>(component->InternalGetTransform()->get_parentInternal());
}
} // namespace XUI
