#pragma once
// What the collision module works with: the planes of a frame, the per-particle hit records of
// one update, and the cache of surfaces found by world ray casts.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/Particles/CollisionPlaneCache.h"
#include "Runtime/Maths/Vector3.h"

// The points p with normal·p + distance = 0.
struct ParticleCollisionPlane
{
    Vector3f normal{0, 1, 0};
    float distance = 0.0f;
};

// One particle's contact candidate in an update; distance 3.4028235e38 means no hit.
struct ParticleCollisionHit
{
    Vector3f normal{0, 0, 0};
    float distance = 3.4028235e38f;
    bool exact = false;
    int32_t colliderInstanceID = -1;
    int32_t bodyInstanceID = -1;
    bool HasHit() const { return distance != 3.4028235e38f; }
};

// The settings of one update step as the contact response uses them.
struct ParticleCollisionStep
{
    float bounceLoss;      // 1 - bounce
    float energyLoss;      // energyLossOnCollision
    float minKillSpeedSqr; // minKillSpeed squared
    float radius;          // particleRadius
    float dampenFactor;    // 1 - dampen
};

// Where and against what one particle collides.
struct ParticleCollisionContact
{
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// Surfaces found by ray casts, keyed by the world-space cell of a ray's start and the main
// axis of its direction. Planes are kept in world space, so that a system simulating in its
// own space can move without meeting surfaces where they no longer are; the cache starts over
// when full, so particles wandering through new cells cannot grow it without end. A copy
// starts empty: the cache belongs to one module.
class CollisionVoxelCache
{
public:
    enum { kMaxSurfaces = 4096 };

    CollisionVoxelCache() = default;
    CollisionVoxelCache(const CollisionVoxelCache&) {}
    CollisionVoxelCache& operator=(const CollisionVoxelCache&) { return *this; }

    void Store(const Vector3f& start, const Vector3f& direction, float voxelSize, const ParticleCollisionPlane& plane,
               int32_t colliderInstanceID, int32_t bodyInstanceID);
    bool Find(const Vector3f& start, const Vector3f& direction, float voxelSize, ParticleCollisionPlane& plane,
              int32_t& colliderInstanceID, int32_t& bodyInstanceID) const;
    size_t size() const { return m_Cache ? m_Cache->size() : 0; }
    void Clear() { m_Cache.reset(); }

private:
    std::unique_ptr<CollisionPlaneCache> m_Cache;
};
