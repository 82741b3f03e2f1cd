#pragma once
// Ray and point queries of the 2D world. The world holds one static Box2D body per
// enabled box collider of an active game object, placed from the collider's transform in
// the XY plane; the transform's world z is the collider's depth. It is brought up to date
// before every query. Trigger colliders are found, and a ray that starts inside colliders
// reports them first at fraction 0.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector2.h"

struct RayHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    int32_t colliderInstanceID = 0;
};

namespace Physics2DQueries
{
// Hits along the ray within the distance, on the layers of the mask and within the depth
// range (swapped when reversed), sorted by fraction; each collider once, at its nearest
// crossing. An infinite distance becomes 100000 and the fractions then read as distances.
int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
               float minDepth, float maxDepth, std::vector<RayHit2D>& hits);
// The first min(count, hits) of the same, written to the output; the number written.
int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask, float minDepth,
            float maxDepth, RayHit2D* out, int count);
// The colliders whose box contains the point, sorted by depth; instance ids.
int OverlapPointAll(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                    std::vector<int32_t>& colliders);
// The first of those, or 0.
int32_t OverlapPoint(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth);
void ReleaseWorld();
} // namespace Physics2DQueries
