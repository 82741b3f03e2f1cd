#include "Runtime/Physics/PhysicsQueries.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/Transform.h"
#include "platform/physicskit/PhysicsKitScene.h"

namespace PhysicsQueries
{
namespace
{
using physicskit::KitQuat;
using physicskit::KitShapeDesc;
using physicskit::KitShapeHandle;
using physicskit::KitShapeKind;
using physicskit::KitVec3;

struct SceneShape
{
    KitShapeHandle handle = physicskit::kNoKitShape;
    KitShapeDesc desc;
    int group = 0;
    uint32_t seen = 0;
};

struct QueryScene
{
    physicskit::PhysicsKitScene kit;
    std::unordered_map<int32_t, SceneShape> shapes;
    uint32_t pass = 0;
    std::vector<Object*> colliders;
    std::vector<physicskit::KitRayHit> kitHits;
};

std::unique_ptr<QueryScene>& TheScene()
{
    static std::unique_ptr<QueryScene> scene;
    return scene;
}

KitVec3 ToKit(const Vector3f& v) { return KitVec3{v.x, v.y, v.z}; }
Vector3f FromKit(const KitVec3& v) { return Vector3f(v.x, v.y, v.z); }

bool SameDesc(const KitShapeDesc& a, const KitShapeDesc& b)
{
    return a.kind == b.kind && a.halfExtents.x == b.halfExtents.x && a.halfExtents.y == b.halfExtents.y &&
           a.halfExtents.z == b.halfExtents.z && a.radius == b.radius && a.height == b.height && a.axis == b.axis;
}

// The collider's shape in world sizes and its world pose; false for colliders that take
// no part in queries (disabled, of another kind, without an active game object).
bool DescribeCollider(Collider& collider, KitShapeDesc& desc, KitVec3& position, KitQuat& rotation, int& group)
{
    if (!collider.GetEnabled())
        return false;
    GameObject* owner = collider.GetGameObject();
    if (owner == nullptr || !owner->IsActive())
        return false;
    Transform* transform = dynamic_cast<Transform*>(owner->GetTransform());
    if (transform == nullptr)
        return false;
    const Vector3f scale = transform->GetWorldScaleLossy();
    const Vector3f absScale(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    Vector3f center;
    if (auto* box = dynamic_cast<BoxCollider*>(&collider))
    {
        desc.kind = KitShapeKind::Box;
        const Vector3f& size = box->GetSize();
        desc.halfExtents = {std::fabs(size.x * absScale.x) * 0.5f, std::fabs(size.y * absScale.y) * 0.5f,
                            std::fabs(size.z * absScale.z) * 0.5f};
        center = box->GetCenter();
    }
    else if (auto* sphere = dynamic_cast<SphereCollider*>(&collider))
    {
        desc.kind = KitShapeKind::Sphere;
        desc.radius = std::fabs(sphere->GetRadius()) * std::max(absScale.x, std::max(absScale.y, absScale.z));
        center = sphere->GetCenter();
    }
    else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&collider))
    {
        desc.kind = KitShapeKind::Capsule;
        const int axis = std::clamp(capsule->GetDirection(), 0, 2);
        const float along = axis == 0 ? absScale.x : axis == 1 ? absScale.y : absScale.z;
        const float across = axis == 0 ? std::max(absScale.y, absScale.z)
                             : axis == 1 ? std::max(absScale.x, absScale.z)
                                         : std::max(absScale.x, absScale.y);
        desc.axis = axis;
        desc.radius = std::fabs(capsule->GetRadius()) * across;
        desc.height = std::fabs(capsule->GetHeight()) * along;
        center = capsule->GetCenter();
    }
    else
    {
        return false;
    }
    position = ToKit(transform->TransformPointFrom(center));
    const Quaternionf q = transform->GetRotation();
    rotation = KitQuat{q.x, q.y, q.z, q.w};
    group = static_cast<int>(owner->GetLayer() & 31u);
    return true;
}

// Brings the kit scene up to date with the colliders as they are now.
QueryScene& SyncScene()
{
    std::unique_ptr<QueryScene>& holder = TheScene();
    if (!holder)
        holder = std::make_unique<QueryScene>();
    QueryScene& scene = *holder;
    const uint32_t pass = ++scene.pass;
    scene.colliders.clear();
    FindAllObjectsOfClass(Collider::kClassId, &scene.colliders, false);
    for (Object* object : scene.colliders)
    {
        auto* collider = dynamic_cast<Collider*>(object);
        if (collider == nullptr)
            continue;
        KitShapeDesc desc;
        KitVec3 position;
        KitQuat rotation;
        int group = 0;
        if (!DescribeCollider(*collider, desc, position, rotation, group))
            continue;
        SceneShape& shape = scene.shapes[collider->GetInstanceID()];
        if (shape.handle == physicskit::kNoKitShape)
        {
            shape.handle = scene.kit.CreateShape(desc, position, rotation, group, collider->GetInstanceID());
            shape.desc = desc;
            shape.group = group;
        }
        else
        {
            if (!SameDesc(shape.desc, desc) && scene.kit.SetShapeGeometry(shape.handle, desc))
                shape.desc = desc;
            if (shape.group != group)
            {
                scene.kit.SetShapeGroup(shape.handle, group);
                shape.group = group;
            }
            scene.kit.SetShapePose(shape.handle, position, rotation);
        }
        shape.seen = pass;
    }
    for (auto it = scene.shapes.begin(); it != scene.shapes.end();)
    {
        if (it->second.seen != pass || it->second.handle == physicskit::kNoKitShape)
        {
            scene.kit.ReleaseShape(it->second.handle);
            it = scene.shapes.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return scene;
}

RaycastHit ToHit(const physicskit::KitRayHit& kitHit)
{
    RaycastHit hit;
    hit.point = FromKit(kitHit.point);
    hit.normal = FromKit(kitHit.normal);
    hit.distance = kitHit.distance;
    hit.colliderInstanceID = static_cast<int32_t>(kitHit.userData);
    // No rigid bodies yet: the body is the collider itself.
    hit.bodyInstanceID = hit.colliderInstanceID;
    return hit;
}
} // namespace

bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask, RaycastHit& hit)
{
    QueryScene& scene = SyncScene();
    physicskit::KitRayHit kitHit;
    if (!scene.kit.RaycastClosest(ToKit(origin), ToKit(direction), distance, layerMask, kitHit))
        return false;
    hit = ToHit(kitHit);
    return true;
}

void RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                std::vector<RaycastHit>& hits)
{
    hits.clear();
    QueryScene& scene = SyncScene();
    scene.kit.RaycastAll(ToKit(origin), ToKit(direction), distance, layerMask, scene.kitHits);
    for (const physicskit::KitRayHit& kitHit : scene.kitHits)
        hits.push_back(ToHit(kitHit));
}

bool RaycastCollider(Collider& collider, const Vector3f& origin, const Vector3f& direction, float distance,
                     RaycastHit& hit, Vector2f& uv)
{
    uv = Vector2f(0.0f, 0.0f);
    const float length = Magnitude(direction);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    const Vector3f unit = direction / length;
    if (auto* mesh = dynamic_cast<MeshCollider*>(&collider))
        return mesh->RaycastMesh(origin, unit, distance, hit, uv);
    // The primitives sit in the shared scene: the nearest of the collider's own hits.
    QueryScene& scene = SyncScene();
    scene.kit.RaycastAll(ToKit(origin), ToKit(unit), distance, ~0u, scene.kitHits);
    bool found = false;
    for (const physicskit::KitRayHit& kitHit : scene.kitHits)
    {
        if (kitHit.userData != collider.GetInstanceID() || (found && kitHit.distance >= hit.distance))
            continue;
        hit = ToHit(kitHit);
        found = true;
    }
    return found;
}

void ReleaseScene() { TheScene().reset(); }

int SceneShapeCount() { return TheScene() ? TheScene()->kit.GetShapeCount() : 0; }
} // namespace PhysicsQueries
