/*
 * Models a downward segment as a very thin physicskit capsule whose pose and length come from a
 * centre, a length and the game object's transform. The setters store their value and ask for a
 * shape refresh, which Reset and OnAfterLoad reuse to bring a shape in line with new fields.
 * TransformChanged filters out moves that the body on the same game object already carries out for
 * its shapes.
 */
#include "Runtime/Physics/RaycastCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

namespace
{
// Half a turn about X: the kit capsule's +Y runs along the collider's local -Y.
const Quaternionf kRaySegmentTurn(1.0f, 0.0f, 0.0f, -4.371139e-8f);
} // namespace

void RaycastCollider::SetDefaultValues()
{
    Collider::SetDefaultValues();
    m_Length = 1.0f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void RaycastCollider::Reset()
{
    Collider::Reset();
    GameObject* gameObject = GetGameObject();
    AABB bounds;
    if (gameObject != nullptr && GetObjectLocalBounds(*gameObject, bounds))
    {
        // The extent is half the height of the bounds, so the segment runs from their centre to
        // their bottom: a box 2 high gives length 1.
        SetLength(bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetLength(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void RaycastCollider::OnAfterLoad(int mode)
{
    // The loaded fields equal themselves, so these setter calls assign nothing and serve to
    // refresh a shape that existed before the load.
    if (HasShape())
    {
        SetLength(m_Length);
        SetCenter(m_Center);
    }
    Collider::OnAfterLoad(mode);
}

void RaycastCollider::SetLength(float length)
{
    if (length != m_Length)
        m_Length = length;
    UpdateStaticShape(true);
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    TransformChanged(kPositionChanged | kRotationChanged);
}

void RaycastCollider::TransformChanged(int flags)
{
    if (!HasShape())
        return;
    // The body moves its actor, shapes and all; only a pose relative to it matters here.
    if (Rigidbody* body = GetAttachedRigidbody();
        body != nullptr && body->GetGameObject() == GetGameObject() && (flags & (kScaleChanged | kColliderParameterChanged)) == 0)
        return;
    UpdateStaticShape((flags & (kScaleChanged | kColliderParameterChanged)) != 0);
}

float RaycastCollider::GetScaledLength() const
{
    const Vector3f scale = ColliderWorldScale(const_cast<RaycastCollider&>(*this));
    return std::max(std::fabs(m_Length * scale.y), 1e-5f);
}

bool RaycastCollider::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    if (transform == nullptr)
        return false;
    // The kit places a capsule by its middle, so the point lies half the length below the centre.
    // Centre y 0 and length 2 put it at local y -1, and the segment covers 0 to -2.
    position = transform->TransformPointFrom(Vector3f(m_Center.x, m_Center.y - m_Length * 0.5f, m_Center.z));
    rotation = transform->GetRotation() * kRaySegmentTurn;
    // A trigger gets the thicker capsule. With a scaled length of 2 its full height below is 2 + 2
    // * 0.05 = 2.1.
    const float radius = GetIsTrigger() ? kTriggerRadius : kSegmentRadius;
    desc.kind = physicskit::KitShapeKind::Capsule;
    desc.radius = radius;
    // The kit's height is the whole capsule, caps included: the segment plus both caps.
    desc.height = GetScaledLength() + 2.0f * radius;
    desc.axis = 1;
    return true;
}
