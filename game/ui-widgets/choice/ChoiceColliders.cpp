/*
 * Finds the native engine object behind a managed game object by its instance ID, then reads or
 * changes the colliders on it. A missing object or collider is an ordinary case: the queries
 * answer false and the setters do nothing. Has, IsEnabled and SetEnabled accept any 3D collider
 * class, while the box functions need an actual box. Nothing is cached, so each call repeats the
 * lookup and sees components added or removed since the last one.
 */
#include "game/ui-widgets/choice/ChoiceColliders.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
::GameObject* ChoiceNativeObject(MovraEngine::GameObject* gameObject)
{
    if (!MovraEngine::Object::op_Implicit(gameObject))
        return nullptr;
    // The cast gives null when the ID finds nothing or finds an object of another kind, so callers
    // have one null test to make.
    return dynamic_cast<::GameObject*>(FindObjectByInstanceId(gameObject->GetInstanceID()));
}

::Collider* ChoiceCollider(MovraEngine::GameObject* gameObject)
{
    ::GameObject* native = ChoiceNativeObject(gameObject);
    // A derived lookup, so a sphere or mesh collider counts as well as a box.
    return native != nullptr ? static_cast<::Collider*>(native->FindComponentDerived(::Collider::kClassId)) : nullptr;
}

::BoxCollider* ChoiceBox(MovraEngine::GameObject* gameObject)
{
    ::GameObject* native = ChoiceNativeObject(gameObject);
    if (native == nullptr)
        return nullptr;
    for (int i = 0; i < native->GetComponentCount(); ++i)
    {
        ::Component* component = native->GetComponentAtIndex(i);
        // The class must match exactly, which makes the cast below valid. The first box in
        // component order wins.
        if (component != nullptr && component->GetClassIdOfInstance() == ::BoxCollider::kClassId)
            return static_cast<::BoxCollider*>(component);
    }
    return nullptr;
}
} // namespace

bool ChoiceColliders::Has(MovraEngine::GameObject* gameObject) { return ChoiceCollider(gameObject) != nullptr; }

bool ChoiceColliders::IsEnabled(MovraEngine::GameObject* gameObject)
{
    ::Collider* collider = ChoiceCollider(gameObject);
    // An object without a collider reads as disabled.
    return collider != nullptr && collider->GetEnabled();
}

void ChoiceColliders::SetEnabled(MovraEngine::GameObject* gameObject, bool enabled)
{
    if (::Collider* collider = ChoiceCollider(gameObject))
        collider->SetEnabled(enabled);
}

void ChoiceColliders::DisableTree(MovraEngine::GameObject* gameObject)
{
    ::GameObject* native = ChoiceNativeObject(gameObject);
    if (native == nullptr)
        return;
    // One object may hold several colliders, so the loop goes on after the first match.
    for (int i = 0; i < native->GetComponentCount(); ++i)
    {
        ::Component* component = native->GetComponentAtIndex(i);
        if (component == nullptr)
            continue;
        const int classId = component->GetClassIdOfInstance();
        // The 3D and 2D colliders have separate base classes, so each needs its own test before
        // its cast.
        if (IsDerivedFrom(classId, ::Collider::kClassId))
            static_cast<::Collider*>(component)->SetEnabled(false);
        else if (IsDerivedFrom(classId, ::Collider2D::kClassId))
            static_cast<::Collider2D*>(component)->SetEnabled(false);
    }
    MovraEngine::Transform* transform = gameObject->get_transform();
    // Children are visited even when this object has no collider of its own.
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        DisableTree(transform->GetChild(i)->get_gameObject());
}

bool ChoiceColliders::GetBox(MovraEngine::GameObject* gameObject, MovraEngine::Vector3& centre,
                             MovraEngine::Vector3& size)
{
    ::BoxCollider* box = ChoiceBox(gameObject);
    // On false, the caller's centre and size keep their earlier values.
    if (box == nullptr)
        return false;
    centre = MovraEngine::Vector3(box->GetCenter().x, box->GetCenter().y, box->GetCenter().z);
    size = MovraEngine::Vector3(box->GetSize().x, box->GetSize().y, box->GetSize().z);
    return true;
}

void ChoiceColliders::SetBox(MovraEngine::GameObject* gameObject, MovraEngine::Vector3 centre,
                             MovraEngine::Vector3 size)
{
    if (::BoxCollider* box = ChoiceBox(gameObject))
    {
        box->SetCenter(Vector3f(centre.x, centre.y, centre.z));
        box->SetSize(Vector3f(size.x, size.y, size.z));
    }
}
void ChoiceColliders::SetBox2D(MovraEngine::GameObject* gameObject, MovraEngine::Vector2 centre,
                               MovraEngine::Vector2 size)
{
    ::GameObject* native = ChoiceNativeObject(gameObject);
    if (native == nullptr)
        return;
    if (auto* box = dynamic_cast<::BoxCollider2D*>(native->FindComponentExact(::BoxCollider2D::kClassId)))
    {
        box->SetCenter(Vector2f(centre.x, centre.y));
        box->SetSize(Vector2f(size.x, size.y));
    }
}
} // namespace XUI
