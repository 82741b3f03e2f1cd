/*
 * Answers ray, capsule and bounds queries by converting engine vectors to the kit's types, asking
 * the main scene, and turning the kit's hit back into a RaycastHit. The kit hands back a shape's
 * user data, which holds the collider's instance ID, and the attached body is looked up from that.
 * No state is kept between calls: the scene is fetched anew each time, and having none counts as a
 * miss or an empty result. The texture coordinate and bounds helpers work from the collider and
 * its mesh instead of the scene.
 */
#include "Runtime/Physics/PhysicsQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "platform/physicskit/PhysicsKitScene.h"

namespace PhysicsQueries
{
namespace
{
using physicskit::KitVec3;

// The sweep takes one displacement vector, not a direction and a length, so an infinite distance
// needs a finite replacement: infinity times a zero component of the direction would be NaN.
constexpr float kCapsuleSweepReach = 1e6f;

KitVec3 ToKit(const Vector3f& v) { return KitVec3{v.x, v.y, v.z}; }
Vector3f FromKit(const KitVec3& v) { return Vector3f(v.x, v.y, v.z); }

// Only positive infinity is replaced; every other value, NaN included, passes through unchanged.
float KitDistance(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}

// The collider's rigid body, or the collider itself when it has none.
int32_t BodyOfCollider(int32_t colliderID)
{
    // An ID that finds nothing, or finds something other than a collider, ends up returned
    // unchanged, like a collider without a body.
    auto* collider = dynamic_cast<Collider*>(FindObjectByInstanceId(colliderID));
    Rigidbody* body = collider != nullptr ? collider->GetAttachedRigidbody() : nullptr;
    return body != nullptr ? body->GetInstanceID() : colliderID;
}

RaycastHit ToHit(const physicskit::KitRayHit& kitHit)
{
    RaycastHit hit;
    hit.point = FromKit(kitHit.point);
    hit.normal = FromKit(kitHit.normal);
    hit.distance = kitHit.distance;
    hit.colliderInstanceID = static_cast<int32_t>(kitHit.userData);
    hit.bodyInstanceID = BodyOfCollider(hit.colliderInstanceID);
    return hit;
}
} // namespace

bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask, RaycastHit& hit)
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    physicskit::KitRayHit kitHit;
    // The caller's hit is written only on success, so a miss leaves its earlier contents in place.
    if (scene == nullptr ||
        !scene->RaycastClosest(ToKit(origin), ToKit(direction), KitDistance(distance), layerMask, kitHit))
        return false;
    hit = ToHit(kitHit);
    return true;
}

void RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                std::vector<RaycastHit>& hits)
{
    // Cleared before the scene check, so a caller that reuses its vector gets no hits from an
    // earlier query even when there is no scene.
    hits.clear();
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (scene == nullptr)
        return;
    std::vector<physicskit::KitRayHit> kitHits;
    scene->RaycastAll(ToKit(origin), ToKit(direction), KitDistance(distance), layerMask, kitHits);
    hits.reserve(kitHits.size());
    for (const physicskit::KitRayHit& kitHit : kitHits)
        hits.push_back(ToHit(kitHit));
}

std::vector<RaycastHit> RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                   uint32_t layerMask)
{
    std::vector<RaycastHit> hits;
    RaycastAll(origin, direction, distance, layerMask, hits);
    return hits;
}

bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                 RaycastHit& hit, float distance, uint32_t layerMask, int32_t* faceID)
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    // NaN is refused here because it differs from infinity and would otherwise be multiplied into
    // the displacement.
    if (scene == nullptr || std::isnan(distance))
        return false;
    const float reach = distance == std::numeric_limits<float>::infinity() ? kCapsuleSweepReach : distance;
    physicskit::KitSweepHit sweep;
    if (!scene->LinearCapsuleSweep(ToKit(point1), ToKit(point2), radius, ToKit(direction * reach), layerMask, sweep))
        return false;
    // Starting from a fresh record resets whatever the caller's hit held in fields that are not
    // filled below.
    hit = RaycastHit();
    hit.point = FromKit(sweep.point);
    hit.normal = FromKit(sweep.normal);
    // The kit reports how much of the displacement was covered: a fraction of 0.25 is 2 for a
    // distance of 8, and 250000 for an infinite one. This holds only for a unit direction, which
    // is not normalised here.
    hit.distance = sweep.fraction * reach;
    hit.colliderInstanceID = static_cast<int32_t>(sweep.userData);
    hit.bodyInstanceID = BodyOfCollider(hit.colliderInstanceID);
    if (faceID != nullptr)
        *faceID = static_cast<int32_t>(sweep.faceID);
    return true;
}

bool RaycastCollider(Collider& collider, const Vector3f& origin, const Vector3f& direction, float distance,
                     RaycastHit& hit, Vector2f& uv, int32_t* faceID, Vector2f* barycentric)
{
    // All outputs except the hit are zeroed before the first return, so a miss or a shape that is
    // not a mesh leaves zeros in them.
    uv = Vector2f(0.0f, 0.0f);
    if (faceID != nullptr)
        *faceID = 0;
    if (barycentric != nullptr)
        *barycentric = Vector2f(0.0f, 0.0f);
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length fails as well as a zero one; an
    // infinite length is refused before the division.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    // With a unit direction the distance is in world units: a direction of (0, 0, 2) with distance
    // 5 reaches 5 units, not 10.
    const Vector3f unit = direction / length;
    // A collider without a shape is not in the world, whatever its mesh holds.
    if (!collider.HasShape())
        return false;
    // A triangle mesh is tested triangle by triangle; a convex one is its hull, a solid shape
    // of the kit like the primitives.
    if (auto* mesh = dynamic_cast<MeshCollider*>(&collider); mesh != nullptr && !mesh->GetConvex())
        return mesh->RaycastMesh(origin, unit, distance, hit, uv, faceID, barycentric);
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    physicskit::KitRayHit kitHit;
    if (scene == nullptr ||
        !scene->RaycastShape(collider.GetShapeHandle(), ToKit(origin), ToKit(unit), KitDistance(distance), kitHit))
        return false;
    hit = ToHit(kitHit);
    return true;
}

void ClosestPointOnBounds(Collider& collider, const Vector3f& position, Vector3f& point, float& sqrDistance)
{
    const ColliderBounds bounds = collider.GetBounds();
    const Vector3f lo = bounds.center - bounds.extents;
    const Vector3f hi = bounds.center + bounds.extents;
    // Clamping each axis on its own gives the nearest point of an axis-aligned box: with bounds
    // from -1 to 1, position (5, 0, 0) gives (1, 0, 0) and a squared distance of 16. std::clamp
    // needs lo <= hi, so the extents must not be negative.
    point = Vector3f(std::clamp(position.x, lo.x, hi.x), std::clamp(position.y, lo.y, hi.y),
                     std::clamp(position.z, lo.z, hi.z));
    const Vector3f d = point - position;
    sqrDistance = d.x * d.x + d.y * d.y + d.z * d.z;
}

Vector2f CalculateTexCoord(Collider* collider, const Vector2f& barycentric, const Vector3f& point, int triangle,
                           int channel)
{
    // The collider's own answer comes first; the mesh lookup below runs only when it gives none.
    if (Vector2f uv; collider != nullptr && collider->TexCoordAtPoint(point, uv))
        return uv;
    auto* meshCollider = dynamic_cast<MeshCollider*>(collider);
    Mesh* mesh = meshCollider != nullptr
                     ? dynamic_cast<Mesh*>(FindObjectByInstanceId(meshCollider->GetSharedMeshReference()))
                     : nullptr;
    uint32_t indices[3];
    // The sign is tested before the cast, since a negative triangle would become a huge unsigned
    // index.
    if (mesh == nullptr || triangle < 0 || !mesh->GetTriangle(static_cast<uint32_t>(triangle), indices))
        return Vector2f(0.0f, 0.0f);
    const uint32_t channels = mesh->GetAvailableChannels();
    int set = 0;
    // Channel 1 falls back to the first set when the mesh has no second one, but channel 0 does
    // not fall back to the second.
    if (channel == 1 && (channels & kVertexMaskTexCoord1) != 0)
        set = 1;
    else if ((channels & kVertexMaskTexCoord0) == 0)
        return Vector2f(0.0f, 0.0f);
    const int count = mesh->GetVertexCount();
    if (static_cast<int>(std::max(indices[0], std::max(indices[1], indices[2]))) >= count)
        return Vector2f(0.0f, 0.0f);
    std::vector<Vector2f> uv(static_cast<size_t>(count));
    mesh->GetUV(set, uv.data());
    const float u = barycentric.x;
    const float v = barycentric.y;
    // x weighs the second vertex, y the third, and the first gets the rest. With UVs (0, 0), (1,
    // 0) and (0, 1), the barycentric (0.25, 0.5) leaves 0.25 for the first vertex and gives (0.25,
    // 0.5).
    const float w = 1.0f - u - v;
    const Vector2f& a = uv[indices[0]];
    const Vector2f& b = uv[indices[1]];
    const Vector2f& c = uv[indices[2]];
    return Vector2f(b.x * u + c.x * v + a.x * w, b.y * u + c.y * v + a.y * w);
}

int SceneShapeCount()
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    return scene != nullptr ? scene->GetShapeCount() : 0;
}
} // namespace PhysicsQueries
