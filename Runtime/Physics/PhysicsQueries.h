#pragma once
// Ray queries against the colliders of the loaded scenes. The kit scene holds one shape
// per enabled box, sphere or capsule collider of an active game object, in the group of
// the object's layer; it is brought up to date from the colliders and their transforms
// before every query, so moved, resized, disabled and destroyed colliders are seen at once.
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
void RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                std::vector<RaycastHit>& hits);
// The ray against one collider only, whatever its layer: a mesh collider tests its own
// triangles and answers the texture coordinate at the hit; the other kinds answer (0, 0).
bool RaycastCollider(Collider& collider, const Vector3f& origin, const Vector3f& direction, float distance,
                     RaycastHit& hit, Vector2f& uv);
// Releases the kit scene and every shape (the module is unloaded).
void ReleaseScene();
// The number of shapes the last query found in the scene.
int SceneShapeCount();
} // namespace PhysicsQueries
