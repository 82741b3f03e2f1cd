#pragma once
// The physics kit's collision scene: box, sphere and capsule shapes placed by a pose, each
// in one group (a bit of a 32-bit mask) and carrying a caller's number, with ray queries
// filtered by a mask of active groups. No simulation: shapes sit where they are put.
#include <cstdint>
#include <memory>
#include <vector>

namespace physicskit
{
struct KitVec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A rotation as a unit quaternion.
struct KitQuat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

enum class KitShapeKind
{
    Box,
    Sphere,
    Capsule,
};

// Sizes in world units. A capsule's height is its whole length, caps included, along its
// axis (0 x, 1 y, 2 z); a height below twice the radius makes it a sphere.
struct KitShapeDesc
{
    KitShapeKind kind = KitShapeKind::Box;
    KitVec3 halfExtents;
    float radius = 0.0f;
    float height = 0.0f;
    int axis = 1;
};

struct KitRayHit
{
    KitVec3 point;
    KitVec3 normal;
    float distance = 0.0f;
    int64_t userData = 0;
};

using KitShapeHandle = int32_t;
inline constexpr KitShapeHandle kNoKitShape = -1;

class PhysicsKitScene
{
public:
    PhysicsKitScene();
    ~PhysicsKitScene();
    PhysicsKitScene(const PhysicsKitScene&) = delete;
    PhysicsKitScene& operator=(const PhysicsKitScene&) = delete;

    // A new shape at the pose in group (0..31); kNoKitShape for a size that is not finite
    // or is negative.
    KitShapeHandle CreateShape(const KitShapeDesc& desc, const KitVec3& position, const KitQuat& rotation,
                               int group, int64_t userData);
    // Replaces the shape's geometry (sizes changed); false for an unknown handle or bad sizes.
    bool SetShapeGeometry(KitShapeHandle shape, const KitShapeDesc& desc);
    void SetShapePose(KitShapeHandle shape, const KitVec3& position, const KitQuat& rotation);
    void SetShapeGroup(KitShapeHandle shape, int group);
    void ReleaseShape(KitShapeHandle shape);
    int GetShapeCount() const;

    // The nearest shape of an active group that the ray (origin, unit direction) meets
    // within the distance. An infinite distance reaches the largest float.
    bool RaycastClosest(const KitVec3& origin, const KitVec3& direction, float distance, uint32_t activeGroups,
                        KitRayHit& hit);
    // Every such shape, once each, in the kit's report order (not sorted).
    void RaycastAll(const KitVec3& origin, const KitVec3& direction, float distance, uint32_t activeGroups,
                    std::vector<KitRayHit>& hits);

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
} // namespace physicskit
