#pragma once
// Ray and sweep queries against the main physics scene, whose shapes the colliders keep up
// to date themselves (no query looks at the colliders). An infinite distance becomes the
// largest float before it reaches the kit; capsule sweeps use 1e6 instead.
#include <cstdint>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Vector2.h"

class Collider;

namespace PhysicsQueries
{
// The nearest hit on the ray (origin, direction) within the distance on the layers of the
// mask. The direction need not be unit length; a zero one hits nothing.
bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
             RaycastHit& hit);
// Every collider hit along the ray, once each, in the kit's report order (not sorted).
std::vector<RaycastHit> RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                   uint32_t layerMask);
void RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                std::vector<RaycastHit>& hits);
// A capsule from point1 to point2 of the radius swept along the unit direction; the hit's
// distance is the swept fraction times the distance. The hit triangle of a mesh (0 on other
// shapes) goes to faceID when given.
bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                 RaycastHit& hit, float distance, uint32_t layerMask, int32_t* faceID = nullptr);
// The ray against one collider only, whatever its layer: a mesh collider tests its own
// triangles and answers the texture coordinate at the hit; the other kinds answer (0, 0).
// A mesh hit's triangle and barycentric weights go to faceID and barycentric when given
// (0 and (0, 0) for the other kinds).
bool RaycastCollider(Collider& collider, const Vector3f& origin, const Vector3f& direction, float distance,
                     RaycastHit& hit, Vector2f& uv, int32_t* faceID = nullptr, Vector2f* barycentric = nullptr);
// The point of the collider's world bounds nearest to the position, and its squared
// distance (the position itself and 0 inside).
void ClosestPointOnBounds(Collider& collider, const Vector3f& position, Vector3f& point, float& sqrDistance);
// The texture coordinate at a hit: a mesh collider's UVs (set 1 uses the second set when the
// mesh has one) weighted by the barycentric coordinate of the triangle; a terrain's the point's
// place over it; (0, 0) for any other collider, a null one or a mesh without UVs.
Vector2f CalculateTexCoord(Collider* collider, const Vector2f& barycentric, const Vector3f& point, int triangle,
                           int channel);
// The number of shapes in the main scene.
int SceneShapeCount();
} // namespace PhysicsQueries
