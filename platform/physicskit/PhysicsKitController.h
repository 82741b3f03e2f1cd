#pragma once
// The kit's capsule character controller: a capsule standing along y that moves by sweeping
// through the scene's solid shapes and sliding along what it meets, climbs steps up to its
// step offset, refuses slopes whose normal leans further from up than its slope limit (a
// cosine) and keeps its skin width away from every surface. Each move reports the shapes it
// touched and where it touched them (flags: 1 sides, 2 above, 4 below).
#include <cstdint>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"

namespace physicskit
{
enum KitControllerFlag : uint32_t
{
    kKitControllerSides = 1,
    kKitControllerAbove = 2,
    kKitControllerBelow = 4,
};

struct KitControllerDesc
{
    // The capsule's centre.
    KitVec3 position;
    float radius = 0.5f;
    // The cylinder between the caps.
    float height = 1.0f;
    // Cosine of the steepest walkable slope; 0 walks anything.
    float slopeLimit = 0.70710677f;
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
};

struct KitControllerHit
{
    KitShapeHandle shape = kNoKitShape;
    KitVec3 point;
    KitVec3 normal;
    KitVec3 direction;
    float length = 0.0f;
};

class KitCapsuleController
{
public:
    KitCapsuleController(PhysicsKitScene& scene, const KitControllerDesc& desc);

    // Moves by motion against shapes of the active groups; motions shorter than
    // minDistance do nothing. Hits are appended in the order they were met.
    uint32_t Move(const KitVec3& motion, uint32_t activeGroups, float minDistance,
                  std::vector<KitControllerHit>& hits);
    // One sweep of the capsule from the centre by motion, passing over the own shape; the
    // shape met (kNoKitShape for none) and the fraction travelled.
    bool Sweep(const KitVec3& from, const KitVec3& motion, uint32_t activeGroups, KitSweepHit& hit,
               KitShapeHandle& shape) const;

    void SetPosition(const KitVec3& position) { m_Desc.position = position; }
    const KitVec3& GetPosition() const { return m_Desc.position; }
    void SetRadius(float radius) { m_Desc.radius = radius; }
    void SetHeight(float height) { m_Desc.height = height; }
    // The shape standing for the controller in the scene: moves pass it over.
    void SetOwnShape(KitShapeHandle shape) { m_OwnShape = shape; }
    // Off: moves go where they are told, meeting nothing.
    void SetCollision(bool enabled) { m_Collision = enabled; }
    const KitControllerDesc& GetDesc() const { return m_Desc; }

private:
    void Slide(KitVec3& position, KitVec3 motion, uint32_t groups, bool walkOnly, uint32_t& flags,
               std::vector<KitControllerHit>& hits, const KitVec3& direction, float length, KitVec3* groundNormal);

    PhysicsKitScene& m_Scene;
    KitControllerDesc m_Desc;
    KitShapeHandle m_OwnShape = kNoKitShape;
    bool m_Collision = true;
};
} // namespace physicskit
