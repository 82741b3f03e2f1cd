/*
 * Turns the parameters of box, sphere and capsule colliders into physicskit shapes, CCD skeletons
 * and, for the sphere and capsule, bounds. DescribeShape, CreateCCDSkeleton and GetBounds combine
 * the stored fields with the transform's current world scale through the same Scaled helpers, so
 * they agree on the size. The setters store a value and then ask the base Collider to refresh:
 * size changes through UpdateStaticShape, centre changes through TransformChanged. Reset goes
 * through those setters, while SetDefaultValues writes the fields alone.
 */
#include "Runtime/Physics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/physicskit/PhysicsKitScene.h"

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

// Null without a game object, and also when the game object's transform is not a Transform, since
// the dynamic_cast then fails. Callers test the one result for both cases.
Transform* TransformOf(Component& collider)
{
    GameObject* gameObject = collider.GetGameObject();
    return gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

// A centre offset's world position and the transform's rotation; false without a transform.
bool WorldPoseAt(Component& collider, const Vector3f& center, Vector3f& position, Quaternionf& rotation)
{
    Transform* transform = TransformOf(collider);
    if (transform == nullptr)
        return false;
    position = transform->TransformPointFrom(center);
    rotation = transform->GetRotation();
    return true;
}

// The lower limit for sphere radii, capsule radii and cylinder lengths, so that a zero scale or
// parameter still gives the kit a shape with some size.
constexpr float kSmallestSize = 1e-5f;

// Takes both lists by value and moves them in, so the skeleton owns its data and is shared as
// read-only from then on.
std::shared_ptr<const physicskit::KitCCDSkeleton> MakeSkeleton(std::vector<physicskit::KitVec3> vertices,
                                                               std::vector<uint32_t> indices)
{
    auto skeleton = std::make_shared<physicskit::KitCCDSkeleton>();
    skeleton->vertices = std::move(vertices);
    skeleton->indices = std::move(indices);
    return skeleton;
}
} // namespace PrimitiveCollidersUnit

using namespace PrimitiveCollidersUnit;

Vector3f ColliderWorldScale(Component& collider)
{
    Transform* transform = TransformOf(collider);
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
}

// Halves the size and drops the sign, so a mirrored scale cannot give a negative extent. Size (2,
// 1, 1) with scale (-3, 1, 1) gives (3, 0.5, 0.5).
Vector3f ScaledBoxHalfExtents(const Vector3f& size, const Vector3f& scale)
{
    return Vector3f(std::fabs(size.x * scale.x * 0.5f), std::fabs(size.y * scale.y * 0.5f),
                    std::fabs(size.z * scale.z * 0.5f));
}

float ScaledSphereRadius(float radius, const Vector3f& scale)
{
    // A sphere cannot become an ellipsoid, so a non-uniform scale is reduced to its largest factor
    // by magnitude: radius 0.5 with scale (1, -4, 2) gives 2.
    const float factor = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    return std::max(std::fabs(radius * factor), kSmallestSize);
}

void ScaledCapsuleSize(float radius, float height, const Vector3f& scale, float& kitRadius, float& kitCylinder)
{
    // The radius follows the larger of x and z, and the height follows y. Radius 0.5 and height 2
    // with scale (2, 3, 1) give r = 1 and h = 6, so the cylinder between the caps is 6 - 2 = 4
    // long.
    const float r = radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float h = std::max(std::fabs(height * scale.y), kSmallestSize);
    kitRadius = std::max(r, kSmallestSize);
    // The height includes both caps, so a capsule no taller than its diameter has nothing left for
    // the cylinder. Radius 0.5 and height 1 at unit scale leave 0, which is raised to 1e-5, and
    // the shape is practically a sphere.
    kitCylinder = std::max(h - 2.0f * r, kSmallestSize);
}

Quaternionf CapsuleDirectionRotation(int direction)
{
    // A quarter turn about z takes the kit's +Y to -X, and the one about x below takes +Y to +Z. A
    // capsule is the same from both ends, so the sign of the axis does not matter.
    if (direction == 0)
        return Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    if (direction == 2)
        return Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f);
    // Half a turn about x, which takes +Y to -Y. Direction 1 and values outside 0 to 2 end up
    // here, so an odd stored direction acts as y.
    return Quaternionf(1.0f, 0.0f, 0.0f, -4.371139e-8f);
}

// --- Box ---

void BoxCollider::SetDefaultValues()
{
    Collider::SetDefaultValues();
    // Plain field writes that leave an existing shape as it is; Reset is the path that also
    // refreshes the shape.
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::Reset()
{
    Collider::Reset();
    AABB bounds;
    if (ColliderBoundsOf(*this, bounds))
    {
        // The extent is half the size of the bounds, hence the doubling: extent (1, 2, 3) gives
        // size (2, 4, 6).
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    // The test guards just the assignment. The refresh below runs even for an equal value, so
    // setting the current size again still brings the shape up to date.
    if (size != m_Size)
        m_Size = size;
    UpdateStaticShape(true);
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    // The centre moves the shape without resizing it, so the change is reported as one of pose,
    // with the parameter flag marking that it came from the collider itself.
    TransformChanged(kColliderParameterChanged | kPositionChanged | kRotationChanged);
}

bool BoxCollider::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    // Fails before the description is touched when there is no transform; position and rotation
    // are then left unset too.
    if (!WorldPoseAt(*this, m_Center, position, rotation))
        return false;
    const Vector3f half = ScaledBoxHalfExtents(m_Size, ColliderWorldScale(*this));
    desc.kind = physicskit::KitShapeKind::Box;
    desc.halfExtents = {half.x, half.y, half.z};
    return true;
}

// Eight corners (x from the index below 4, y from bit 1, z from bit 0), twelve triangles.
std::shared_ptr<const physicskit::KitCCDSkeleton> BoxCollider::CreateCCDSkeleton(float factor)
{
    const Vector3f half = ScaledBoxHalfExtents(m_Size, ColliderWorldScale(*this));
    const float a = factor * half.x;
    const float b = factor * half.y;
    const float c = factor * half.z;
    std::vector<physicskit::KitVec3> vertices;
    // Corner 5 is binary 101: not below 4 gives -a, bit 1 clear gives -b, bit 0 set gives +c. The
    // index list below depends on this numbering.
    for (int i = 0; i < 8; ++i)
        vertices.push_back({i < 4 ? a : -a, (i & 2) != 0 ? b : -b, (i & 1) != 0 ? c : -c});
    // Each three indices form a triangle, and pairs of triangles form a face: 0, 1, 3 and 0, 3, 2
    // cover the +x side. Swapping two indices of a triangle would reverse its winding.
    return MakeSkeleton(std::move(vertices), {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                              4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6});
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
    if (ColliderBoundsOf(*this, bounds))
    {
        const Vector3f& e = bounds.m_Extent;
        // The largest half extent becomes the radius, so extent (1, 2, 0.5) gives 2. The sphere
        // reaches the farthest face of the bounds, but the corners may stick out.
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
    UpdateStaticShape(true);
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    TransformChanged(kColliderParameterChanged | kPositionChanged | kRotationChanged);
}

bool SphereCollider::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    if (!WorldPoseAt(*this, m_Center, position, rotation))
        return false;
    desc.kind = physicskit::KitShapeKind::Sphere;
    desc.radius = ScaledSphereRadius(m_Radius, ColliderWorldScale(*this));
    return true;
}

// An octahedron: the poles on y, four points around the equator.
std::shared_ptr<const physicskit::KitCCDSkeleton> SphereCollider::CreateCCDSkeleton(float factor)
{
    const float a = factor * ScaledSphereRadius(m_Radius, ColliderWorldScale(*this));
    // Vertex 0 is the lower pole, 1 to 4 the equator and 5 the upper pole. The first four
    // triangles close the lower half and the last four the upper half.
    return MakeSkeleton({{0, -a, 0}, {-a, 0, 0}, {0, 0, -a}, {a, 0, 0}, {0, 0, a}, {0, a, 0}},
                        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4});
}

ColliderBounds SphereCollider::GetBounds()
{
    Vector3f position;
    Quaternionf rotation;
    // Without a shape or a transform the base class answers. Otherwise the box comes straight from
    // the parameters, and the rotation is fetched but not needed, as a sphere looks the same from
    // every side.
    if (!HasShape() || !WorldPoseAt(*this, m_Center, position, rotation))
        return Collider::GetBounds();
    const float r = ScaledSphereRadius(m_Radius, ColliderWorldScale(*this));
    return ColliderBounds{position, Vector3f(r, r, r)};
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
    if (ColliderBoundsOf(*this, bounds))
    {
        // The fit assumes a capsule standing on y: extent (0.5, 1, 0.25) gives radius 0.5 and
        // height 2.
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
    UpdateStaticShape(true);
}

void CapsuleCollider::SetHeight(float height)
{
    if (height != m_Height)
        m_Height = height;
    UpdateStaticShape(true);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    TransformChanged(kColliderParameterChanged | kPositionChanged | kRotationChanged);
}

void CapsuleCollider::GetScaledSize(float& radius, float& cylinder) const
{
    // The cast is there because ColliderWorldScale takes a non-const component; it does no more
    // than read the transform's scale.
    ScaledCapsuleSize(m_Radius, m_Height, ColliderWorldScale(const_cast<CapsuleCollider&>(*this)), radius, cylinder);
}

bool CapsuleCollider::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    if (!WorldPoseAt(*this, m_Center, position, rotation))
        return false;
    // The direction turn is on the right, so it acts first, in local space, and the transform's
    // rotation then carries the result into the world. GetBounds must use the same order to match
    // the shape.
    rotation = rotation * CapsuleDirectionRotation(m_Direction);
    float radius = 0.0f;
    float cylinder = 0.0f;
    GetScaledSize(radius, cylinder);
    desc.kind = physicskit::KitShapeKind::Capsule;
    desc.radius = radius;
    // The kit's height covers the caps as well: radius 1 and cylinder 4 give 6. The axis stays 1
    // for all directions because the rotation already holds the direction.
    desc.height = cylinder + 2.0f * radius;
    desc.axis = 1;
    return true;
}

// Two tips on the shape's y axis and a ring of four at each end of the cylinder.
std::shared_ptr<const physicskit::KitCCDSkeleton> CapsuleCollider::CreateCCDSkeleton(float factor)
{
    float radius = 0.0f;
    float cylinder = 0.0f;
    GetScaledSize(radius, cylinder);
    const float a = factor * radius;
    const float b = factor * cylinder;
    // Vertices 1 to 4 are the lower ring and 5 to 8 the upper one, in the same order around the
    // axis. The indices give four triangles for the lower tip, eight for the sides and four for
    // the upper tip.
    return MakeSkeleton({{0, -(a + b), 0}, {-a, -b, 0}, {0, -b, -a}, {a, -b, 0}, {0, -b, a}, {-a, b, 0}, {0, b, -a},
                         {a, b, 0}, {0, b, a}, {0, a + b, 0}},
                        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                         3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8});
}

ColliderBounds CapsuleCollider::GetBounds()
{
    Vector3f position;
    Quaternionf rotation;
    if (!HasShape() || !WorldPoseAt(*this, m_Center, position, rotation))
        return Collider::GetBounds();
    rotation = rotation * CapsuleDirectionRotation(m_Direction);
    float radius = 0.0f;
    float cylinder = 0.0f;
    GetScaledSize(radius, cylinder);
    // The centres of the two caps in world space, half a cylinder length either way along the
    // turned y axis.
    const Vector3f a = position + RotateVectorByQuat(rotation, Vector3f(0.0f, -cylinder * 0.5f, 0.0f));
    const Vector3f b = position + RotateVectorByQuat(rotation, Vector3f(0.0f, cylinder * 0.5f, 0.0f));
    // Growing the span of the two centres by the radius gives an exact box at any angle. Unrotated
    // at the origin, with radius 1 and cylinder 4, the centres lie at y -2 and 2, so the box runs
    // from (-1, -3, -1) to (1, 3, 1).
    const Vector3f lo(std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius, std::min(a.z, b.z) - radius);
    const Vector3f hi(std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius, std::max(a.z, b.z) + radius);
    return ColliderBounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}
