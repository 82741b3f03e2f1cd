#include "Runtime/Physics/PrimitiveColliders.h"

#include <algorithm>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

namespace PrimitiveCollidersUnit
{
// The game object's local bounds, when it has a game object and something that gives them.
bool ColliderBoundsOf(Component& collider, AABB& bounds)
{
    GameObject* gameObject = collider.GetGameObject();
    return gameObject != nullptr && GetObjectLocalBounds(*gameObject, bounds);
}
} // namespace PrimitiveCollidersUnit

// --- Box ---

void BoxCollider::SetDefaultValues()
{
    Collider::SetDefaultValues();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::Reset()
{
    Collider::Reset();
    AABB bounds;
    if (PrimitiveCollidersUnit::ColliderBoundsOf(*this, bounds))
    {
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size != m_Size)
        m_Size = size;
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
}

// --- Sphere ---

void SphereCollider::SetDefaultValues()
{
    Collider::SetDefaultValues();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::Reset()
{
    Collider::Reset();
    AABB bounds;
    if (PrimitiveCollidersUnit::ColliderBoundsOf(*this, bounds))
    {
        const Vector3f& e = bounds.m_Extent;
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void SphereCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
}

// --- Capsule ---

void CapsuleCollider::SetDefaultValues()
{
    Collider::SetDefaultValues();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::Reset()
{
    Collider::Reset();
    AABB bounds;
    // The direction is left as it is.
    if (PrimitiveCollidersUnit::ColliderBoundsOf(*this, bounds))
    {
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
}

void CapsuleCollider::SetHeight(float height)
{
    if (height != m_Height)
        m_Height = height;
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
}
