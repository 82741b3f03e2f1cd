#include "platform/physicskit/PhysicsKitScene.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace physicskit
{
namespace
{
// Rays longer than this are cut to it: Bullet works in single precision, and end points
// near the largest float overflow its arithmetic.
constexpr float kLongestRay = 1e18f;

btVector3 ToBullet(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }
KitVec3 FromBullet(const btVector3& v) { return KitVec3{v.x(), v.y(), v.z()}; }

btTransform PoseOf(const KitVec3& position, const KitQuat& rotation)
{
    btQuaternion q(rotation.x, rotation.y, rotation.z, rotation.w);
    if (!(q.length2() > 0.0f) || !std::isfinite(q.length2()))
        q = btQuaternion::getIdentity();
    else
        q.normalize();
    return btTransform(q, ToBullet(position));
}

bool UsableSize(float value) { return std::isfinite(value) && value >= 0.0f; }

std::unique_ptr<btCollisionShape> MakeShape(const KitShapeDesc& desc)
{
    switch (desc.kind)
    {
    case KitShapeKind::Box:
    {
        if (!UsableSize(desc.halfExtents.x) || !UsableSize(desc.halfExtents.y) || !UsableSize(desc.halfExtents.z))
            return nullptr;
        auto box = std::make_unique<btBoxShape>(ToBullet(desc.halfExtents));
        // Without a margin the box's corners stay sharp for ray tests.
        box->setMargin(0.0f);
        return box;
    }
    case KitShapeKind::Sphere:
        if (!UsableSize(desc.radius))
            return nullptr;
        return std::make_unique<btSphereShape>(desc.radius);
    case KitShapeKind::Capsule:
    {
        if (!UsableSize(desc.radius) || !UsableSize(desc.height))
            return nullptr;
        const float cylinder = std::max(0.0f, desc.height - 2.0f * desc.radius);
        if (desc.axis == 0)
            return std::make_unique<btCapsuleShapeX>(desc.radius, cylinder);
        if (desc.axis == 2)
            return std::make_unique<btCapsuleShapeZ>(desc.radius, cylinder);
        return std::make_unique<btCapsuleShape>(desc.radius, cylinder);
    }
    }
    return nullptr;
}

int GroupBit(int group) { return static_cast<int>(1u << (static_cast<unsigned>(group) & 31u)); }

// Bullet's convex cast finds the boxes along a ray but places the hit only to within a
// small tolerance; a box's entry is then computed exactly by a slab test in its own space.
bool ExactBoxEntry(const btCollisionObject& object, const btBoxShape& box, const btVector3& from,
                   const btVector3& direction, float length, float& distance, btVector3& normal)
{
    const btTransform& pose = object.getWorldTransform();
    const btMatrix3x3 toLocal = pose.getBasis().transpose();
    const btVector3 origin = toLocal * (from - pose.getOrigin());
    const btVector3 dir = toLocal * direction;
    const btVector3 half = box.getHalfExtentsWithMargin();
    float enter = 0.0f;
    float leave = length;
    int enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(dir[axis]) < 1e-12f)
        {
            if (origin[axis] < -half[axis] || origin[axis] > half[axis])
                return false;
            continue;
        }
        float a = (-half[axis] - origin[axis]) / dir[axis];
        float b = (half[axis] - origin[axis]) / dir[axis];
        if (a > b)
            std::swap(a, b);
        if (a > enter)
        {
            enter = a;
            enterAxis = axis;
        }
        leave = std::min(leave, b);
        if (enter > leave)
            return false;
    }
    distance = enter;
    btVector3 local(0.0f, 0.0f, 0.0f);
    if (enterAxis >= 0)
        local[enterAxis] = dir[enterAxis] > 0.0f ? -1.0f : 1.0f;
    else
        local = -dir;
    normal = pose.getBasis() * local;
    return true;
}

// Collects one hit per shape along the whole ray, with the group filter on the ray side.
struct AllHitsCallback : btCollisionWorld::RayResultCallback
{
    AllHitsCallback(const btVector3& from, const btVector3& to, float length, std::vector<KitRayHit>& hits)
        : m_From(from), m_Direction((to - from) / length), m_Length(length), m_Hits(hits)
    {
        m_collisionFilterGroup = -1;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_collisionObject;
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                              : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        float distance = result.m_hitFraction * m_Length;
        if (object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            !ExactBoxEntry(*object, *static_cast<const btBoxShape*>(object->getCollisionShape()), m_From,
                           m_Direction, m_Length, distance, normal))
            return m_closestHitFraction;
        KitRayHit hit;
        hit.normal = FromBullet(normal.length2() > 0.0f ? normal.normalized() : normal);
        hit.distance = distance;
        hit.point = FromBullet(m_From + m_Direction * distance);
        hit.userData = static_cast<int64_t>(reinterpret_cast<intptr_t>(object->getUserPointer()));
        m_Hits.push_back(hit);
        m_collisionObject = object;
        // Keep the ray whole so that every shape along it is reported.
        return m_closestHitFraction;
    }
    btVector3 m_From;
    btVector3 m_Direction;
    float m_Length;
    std::vector<KitRayHit>& m_Hits;
};
} // namespace

struct PhysicsKitScene::Impl
{
    struct Entry
    {
        std::unique_ptr<btCollisionObject> object;
        std::unique_ptr<btCollisionShape> shape;
        int group = 0;
    };

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<Entry> entries;
    std::vector<KitShapeHandle> freeHandles;
    std::vector<KitRayHit> scratch;
    int count = 0;

    Entry* Find(KitShapeHandle handle)
    {
        if (handle < 0 || handle >= static_cast<KitShapeHandle>(entries.size()) || !entries[handle].object)
            return nullptr;
        return &entries[handle];
    }

    void AddToWorld(Entry& entry)
    {
        world.addCollisionObject(entry.object.get(), GroupBit(entry.group), -1);
    }

    // The ray's end, with the length cut to what the kit can represent; false for a
    // ray that can hit nothing.
    static bool RayEnds(const KitVec3& origin, const KitVec3& direction, float distance, btVector3& from,
                        btVector3& to, float& length)
    {
        from = ToBullet(origin);
        const btVector3 dir = ToBullet(direction);
        if (!std::isfinite(from.length2()) || !std::isfinite(dir.length2()) || !(dir.length2() > 0.0f))
            return false;
        if (std::isnan(distance) || !(distance > 0.0f))
            return false;
        length = std::min(distance, kLongestRay);
        to = from + dir.normalized() * length;
        return true;
    }
};

PhysicsKitScene::PhysicsKitScene() : m_Impl(std::make_unique<Impl>()) {}

PhysicsKitScene::~PhysicsKitScene()
{
    for (Impl::Entry& entry : m_Impl->entries)
        if (entry.object)
            m_Impl->world.removeCollisionObject(entry.object.get());
}

KitShapeHandle PhysicsKitScene::CreateShape(const KitShapeDesc& desc, const KitVec3& position,
                                            const KitQuat& rotation, int group, int64_t userData)
{
    std::unique_ptr<btCollisionShape> shape = MakeShape(desc);
    if (!shape)
        return kNoKitShape;
    KitShapeHandle handle;
    if (!m_Impl->freeHandles.empty())
    {
        handle = m_Impl->freeHandles.back();
        m_Impl->freeHandles.pop_back();
    }
    else
    {
        handle = static_cast<KitShapeHandle>(m_Impl->entries.size());
        m_Impl->entries.emplace_back();
    }
    Impl::Entry& entry = m_Impl->entries[handle];
    entry.shape = std::move(shape);
    entry.object = std::make_unique<btCollisionObject>();
    entry.object->setCollisionShape(entry.shape.get());
    entry.object->setWorldTransform(PoseOf(position, rotation));
    entry.object->setUserPointer(reinterpret_cast<void*>(static_cast<intptr_t>(userData)));
    entry.group = group & 31;
    m_Impl->AddToWorld(entry);
    ++m_Impl->count;
    return handle;
}

bool PhysicsKitScene::SetShapeGeometry(KitShapeHandle handle, const KitShapeDesc& desc)
{
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return false;
    std::unique_ptr<btCollisionShape> shape = MakeShape(desc);
    if (!shape)
        return false;
    m_Impl->world.removeCollisionObject(entry->object.get());
    entry->object->setCollisionShape(shape.get());
    entry->shape = std::move(shape);
    m_Impl->AddToWorld(*entry);
    return true;
}

void PhysicsKitScene::SetShapePose(KitShapeHandle handle, const KitVec3& position, const KitQuat& rotation)
{
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return;
    entry->object->setWorldTransform(PoseOf(position, rotation));
    m_Impl->world.updateSingleAabb(entry->object.get());
}

void PhysicsKitScene::SetShapeGroup(KitShapeHandle handle, int group)
{
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr || entry->group == (group & 31))
        return;
    m_Impl->world.removeCollisionObject(entry->object.get());
    entry->group = group & 31;
    m_Impl->AddToWorld(*entry);
}

void PhysicsKitScene::ReleaseShape(KitShapeHandle handle)
{
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return;
    m_Impl->world.removeCollisionObject(entry->object.get());
    entry->object.reset();
    entry->shape.reset();
    m_Impl->freeHandles.push_back(handle);
    --m_Impl->count;
}

int PhysicsKitScene::GetShapeCount() const { return m_Impl->count; }

bool PhysicsKitScene::RaycastClosest(const KitVec3& origin, const KitVec3& direction, float distance,
                                     uint32_t activeGroups, KitRayHit& hit)
{
    std::vector<KitRayHit>& hits = m_Impl->scratch;
    RaycastAll(origin, direction, distance, activeGroups, hits);
    if (hits.empty())
        return false;
    hit = *std::min_element(hits.begin(), hits.end(),
                            [](const KitRayHit& a, const KitRayHit& b) { return a.distance < b.distance; });
    return true;
}

void PhysicsKitScene::RaycastAll(const KitVec3& origin, const KitVec3& direction, float distance,
                                 uint32_t activeGroups, std::vector<KitRayHit>& hits)
{
    hits.clear();
    btVector3 from, to;
    float length = 0.0f;
    if (!Impl::RayEnds(origin, direction, distance, from, to, length))
        return;
    AllHitsCallback callback(from, to, length, hits);
    callback.m_collisionFilterMask = static_cast<int>(activeGroups);
    m_Impl->world.rayTest(from, to, callback);
}
} // namespace physicskit
