#pragma once
// The kit scene's state behind its handles (shape entries with their exact poses, actors,
// materials, the group tables, reports), shared by the scene's sources: static shapes and
// materials, queries, and dynamic actors.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"
#include "platform/physicskit/PhysicsKitSceneAccess.h"

namespace physicskit
{
namespace
{
inline btVector3 ToBullet(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }
inline KitVec3 FromBullet(const btVector3& v) { return KitVec3{v.x(), v.y(), v.z()}; }

inline bool FiniteVec(const KitVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline btTransform PoseOf(const KitVec3& position, const KitQuat& rotation)
{
    btQuaternion q(rotation.x, rotation.y, rotation.z, rotation.w);
    if (!(q.length2() > 0.0f) || !std::isfinite(q.length2()))
        q = btQuaternion::getIdentity();
    else
        q.normalize();
    return btTransform(q, ToBullet(position));
}

inline bool UsableSize(float value) { return std::isfinite(value) && value >= 0.0f; }

inline int GroupBit(int group) { return static_cast<int>(1u << (static_cast<unsigned>(group) & 31u)); }

// Shape flags ride in the object's user index.
inline uint32_t FlagsOf(const btCollisionObject& object) { return static_cast<uint32_t>(object.getUserIndex()); }

// A convex hull with its face planes (outward normal, offset: n . x + d <= 0 inside), for
// exact ray entry.
struct KitHullShape : btConvexHullShape
{
    std::vector<btVector3> normals;
    std::vector<btScalar> offsets;
};
} // namespace

// A shape's pose kept in double precision, so that rays are taken into its frame exactly.
struct ExactPose
{
    double position[3] = {0, 0, 0};
    double rotation[4] = {0, 0, 0, 1};

    void Set(const KitVec3& p, const KitQuat& q)
    {
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
        double r[4] = {q.x, q.y, q.z, q.w};
        const double l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
        if (!(l > 0.0) || !std::isfinite(l))
        {
            r[0] = r[1] = r[2] = 0.0;
            r[3] = 1.0;
        }
        else
        {
            for (double& c : r)
                c /= l;
        }
        std::copy(r, r + 4, rotation);
    }
    // v rotated by the pose's rotation, or by its inverse.
    void Rotate(const double v[3], double out[3], bool inverse) const
    {
        const double s = inverse ? -1.0 : 1.0;
        const double u[3] = {rotation[0] * s, rotation[1] * s, rotation[2] * s};
        const double w = rotation[3];
        const double t[3] = {2.0 * (u[1] * v[2] - u[2] * v[1]), 2.0 * (u[2] * v[0] - u[0] * v[2]),
                             2.0 * (u[0] * v[1] - u[1] * v[0])};
        out[0] = v[0] + w * t[0] + (u[1] * t[2] - u[2] * t[1]);
        out[1] = v[1] + w * t[1] + (u[2] * t[0] - u[0] * t[2]);
        out[2] = v[2] + w * t[2] + (u[0] * t[1] - u[1] * t[0]);
    }
};

// Group-collision table consulted for every new broadphase pair.
struct GroupFilter : btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
    {
        // Query objects of actors' shapes (mask 0) never touch anything.
        if (a->m_collisionFilterMask == 0 || b->m_collisionFilterMask == 0)
            return false;
        const int ga = std::countr_zero(static_cast<uint32_t>(a->m_collisionFilterGroup)) & 31;
        const int gb = std::countr_zero(static_cast<uint32_t>(b->m_collisionFilterGroup)) & 31;
        return ((table[ga] >> gb) & 1u) != 0;
    }
    uint32_t table[32];
};

struct PhysicsKitScene::Impl
{
    struct Entry
    {
        std::unique_ptr<btCollisionObject> object;
        std::unique_ptr<btCollisionShape> shape;
        int group = 0;
        int material = 0;
        // The actor group of a static shape's own actor.
        int actorGroup = 0;
        KitActorHandle actor = kNoKitActor;
        btTransform local = btTransform::getIdentity();
        // A triangle mesh's source triangle for each triangle the tree holds (triangles
        // without area are left out of it); null for other shapes.
        std::shared_ptr<const std::vector<uint32_t>> sourceTriangles;
        uint32_t meshFlags = 0;
        std::shared_ptr<const KitCCDSkeleton> ccdSkeleton;
        // What the entry keeps of its descriptor besides the Bullet shape.
        void KeepDescribed(const KitShapeDesc& desc);
    };

    struct Actor
    {
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btCompoundShape> compound;
        std::vector<KitShapeHandle> shapes;
        // Compound child i is shape solid[i].
        std::vector<KitShapeHandle> solid;
        // The query copies wait for the next query or read to be placed.
        bool copiesPending = false;
        KitBodyDesc desc;
        int64_t userData = 0;
        int group = 0;
        bool inWorld = false;
        bool hasTarget = false;
        btTransform target = btTransform::getIdentity();
        // The query copies were placed after the body came to rest: a resting body's need no
        // update until it moves (the pose setters place them themselves).
        bool proxiesAtRest = false;

        // A kinematic actor's pose is the target it was last moved towards.
        void ReadPose(KitVec3& position, KitQuat& rotation) const
        {
            const btTransform& pose = hasTarget ? target : body->getWorldTransform();
            position = FromBullet(pose.getOrigin());
            const btQuaternion q = pose.getRotation();
            rotation = KitQuat{q.x(), q.y(), q.z(), q.w()};
        }
    };

    // Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms, and it
    // writes every slot at construction: 8 MB resident per scene whatever the scene holds.
    // Past a pool's end Bullet takes blocks from the heap, so small pools change no result.
    static btDefaultCollisionConstructionInfo SmallPools()
    {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }

    struct PairKey
    {
        const btCollisionObject* a;
        const btCollisionObject* b;
        bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    };
    struct PairKeyHash
    {
        size_t operator()(const PairKey& k) const
        {
            const auto a = reinterpret_cast<uintptr_t>(k.a);
            const auto b = reinterpret_cast<uintptr_t>(k.b);
            return std::hash<uintptr_t>()(a * 31u + (b ^ (b >> 7)));
        }
    };

    btDefaultCollisionConfiguration configuration{SmallPools()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // The actors' query copies live in a tree of their own: they never touch anything, and in
    // the world's tree every moving body would be tested against them each step.
    btNullPairCache queryPairs;
    btDbvtBroadphase queryBroadphase{&queryPairs};
    GroupFilter filter;
    uint32_t pairFlags[32][32] = {};
    std::vector<Entry> entries;
    // Indexed like entries.
    std::vector<ExactPose> poses;
    std::vector<KitShapeHandle> freeHandles;
    std::vector<KitMaterialDesc> materials;
    std::vector<bool> materialLive;
    int count = 0;
    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<KitActorHandle> freeActors;
    int actorCount = 0;
    int actorLimit = 0;
    // Whether one more actor would pass the limit (the lock is held).
    bool ActorLimitReached() const
    {
        if (actorLimit <= 0)
            return false;
        int statics = 0;
        for (const Entry& entry : entries)
            statics += entry.object && entry.actor < 0 ? 1 : 0;
        return statics + actorCount >= actorLimit;
    }
    float maxAngularVelocity = 7.0f;
    float sleepLinear = 0.15f;
    float sleepAngular = 0.14f;
    std::vector<KitContactReport> contactReports;
    std::vector<KitTriggerReport> triggerReports;
    std::vector<PairKey> lastContacts;
    // Each contact manifold as the last report build met it, by the dispatcher's index: one
    // still there, between the same objects, whose pair touched then, is that pair touching
    // again (resting and sleeping pairs keep theirs from step to step). Cleared whenever
    // lastContacts loses entries.
    struct ManifoldRecord
    {
        const btPersistentManifold* manifold = nullptr;
        const btCollisionObject* a = nullptr;
        const btCollisionObject* b = nullptr;
        // The pair's index in lastContacts; -1 for none.
        int contact = -1;
    };
    std::vector<ManifoldRecord> lastManifolds;
    // A pair touching in the build under way: its report and its index in the touching list.
    struct TouchingPair
    {
        size_t record = static_cast<size_t>(-1);
        int index = -1;
    };
    // The report builder's scratch, kept between steps so a step allocates nothing.
    std::vector<ManifoldRecord> manifoldScratch;
    std::vector<std::pair<PairKey, int>> lastSorted;
    std::vector<int> lastTouchingIndex;
    std::unordered_map<PairKey, TouchingPair, PairKeyHash> touchingRecords;
    std::vector<std::pair<KitShapeHandle, KitShapeHandle>> lastTriggers;
    // Actors whose query copies wait to be placed; an actor may be listed after it went.
    mutable std::vector<KitActorHandle> pendingCopies;
    mutable std::mutex lock;
    // Last, so joints leave the world before the bodies and the world go.
    std::shared_ptr<KitJointSet> joints;

    Actor* FindActor(KitActorHandle handle) const
    {
        if (handle < 0 || handle >= static_cast<KitActorHandle>(actors.size()))
            return nullptr;
        return actors[static_cast<size_t>(handle)].get();
    }
    void RebuildCompound(Actor& actor);
    // The solid shape of a contact's compound child index on the actor.
    KitShapeHandle SolidShape(const Actor& actor, int childIndex) const
    {
        return childIndex >= 0 && childIndex < static_cast<int>(actor.solid.size())
                   ? actor.solid[static_cast<size_t>(childIndex)]
                   : kNoKitShape;
    }
    void ApplyBodyState(Actor& actor);
    // The material of the shape a contact side touches with (the compound child for a body).
    const KitMaterialDesc& MaterialOfSide(const btCollisionObject* object, int childIndex) const;
    // Bullet's contact-added hook: friction and restitution of the two shapes' materials,
    // combined as their modes say. Only the scene stepping on this thread answers it.
    static bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* side0, int part0, int index0,
                             const btCollisionObjectWrapper* side1, int part1, int index1);
    static thread_local const Impl* s_Stepping;
    // Places the actor's query copies at its pose, with their bounds in the query tree; with
    // defer, when something next reads them (FlushQueryCopies).
    void SyncShapeProxies(Actor& actor, bool defer = false);
    // Places every deferred query copy (the lock is held): before a query, or a read of a
    // shape's pose or bounds.
    void FlushQueryCopies() const;
    void BuildReports(float dt);

    Impl()
    {
        std::fill(std::begin(filter.table), std::end(filter.table), 0xFFFFFFFFu);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Sleeping bodies and static shapes keep their bounds until something moves them.
        world.setForceUpdateAllAabbs(false);
        // The query tree is only walked: moving a copy looks for no pairs.
        queryBroadphase.m_deferedcollide = true;
        world.setGravity(btVector3(0.0f, 0.0f, 0.0f));
        materials.emplace_back();
        materialLive.push_back(true);
    }

    Entry* Find(KitShapeHandle handle)
    {
        if (handle < 0 || handle >= static_cast<KitShapeHandle>(entries.size()) || !entries[handle].object)
            return nullptr;
        return &entries[handle];
    }
    const Entry* Find(KitShapeHandle handle) const { return const_cast<Impl*>(this)->Find(handle); }

    // Static shapes enter the world, actors' query copies the query tree.
    void AddToWorld(Entry& entry);
    void RemoveFromWorld(Entry& entry);
    // A query copy's bounds in the query tree, grown as the world grows its objects'.
    void UpdateQueryBounds(Entry& entry);
    // Every query copy the broadphase walk meets (FlushQueryCopies first).
    template <typename Callback>
    void QueryCopiesAlongRay(const btVector3& from, const btVector3& to, Callback& callback, const btVector3& lo,
                             const btVector3& hi) const
    {
        const_cast<btDbvtBroadphase&>(queryBroadphase).rayTest(from, to, callback, lo, hi);
    }
    // A convex sweep against static shapes and query copies alike (the lock is held).
    void ConvexSweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                     btCollisionWorld::ConvexResultCallback& result) const;

    // The ray's ends with the length cut to what the kit can represent; false for a ray that
    // can hit nothing.
    static bool RayEnds(const KitVec3& origin, const KitVec3& direction, float distance, btVector3& from,
                        btVector3& to, btVector3& unit, float& length);

    void Walk(const KitVec3& origin, const KitVec3& direction, float distance, uint32_t activeGroups,
              std::vector<KitRayHit>* all, KitRayHit* closest, bool& found) const;
};
} // namespace physicskit
