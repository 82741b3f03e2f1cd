#pragma once
// Ray and point queries of the 2D world. Rays and points lie in the XY plane; a collider's
// transform z is its depth and every query can be held to a depth range (swapped when
// reversed). Ray hits come sorted by fraction (each collider once, at its nearest crossing),
// point overlaps by depth, and hits of 3D rays by depth along the ray's travel. Trigger
// colliders and colliders holding a ray's start answer as the 2D settings say.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"

class Collider2D;

struct RayHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
    int32_t colliderInstanceID = 0;
};

namespace Physics2DQueries
{
// Hits along the ray within the distance, on the layers of the mask and within the depth range.
// An infinite distance becomes 100000 and the fractions then read as distances.
int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
               float minDepth, float maxDepth, std::vector<RayHit2D>& hits);
// The first min(count, hits) of the same, written to the output; the number written.
int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask, float minDepth,
            float maxDepth, RayHit2D* out, int count);
// Hits of the segment from start to end.
int RaycastSegment(const Vector2f& start, const Vector2f& end, int32_t layerMask, float minDepth, float maxDepth,
                   std::vector<RayHit2D>& hits);
// A 3D ray against the 2D world: hits where the ray meets each collider's depth plane inside
// the collider, ordered along the ray's travel in z.
int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, int32_t layerMask, float distance,
                          std::vector<RayHit2D>& hits);
int GetRayIntersectionNonAlloc(const Vector3f& origin, const Vector3f& direction, RayHit2D* out, int count,
                               float distance, int32_t layerMask);
// The colliders whose shapes contain the point, sorted by depth.
int OverlapPointAll(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                    std::vector<Collider2D*>& colliders);
// The first of those, or null.
Collider2D* OverlapPointCollider(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth);
// The same by instance id (0 for none).
int OverlapPointAll(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                    std::vector<int32_t>& colliders);
int32_t OverlapPoint(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth);
} // namespace Physics2DQueries
