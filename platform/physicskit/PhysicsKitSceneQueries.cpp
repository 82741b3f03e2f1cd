// Queries of the kit scene: rays entered exactly into each shape's own frame (boxes, spheres,
// capsules, hulls, triangle meshes, height fields) along a broadphase walk, capsule sweeps and
// box overlaps.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/physicskit/PhysicsKitHeightField.h"
#include "platform/physicskit/PhysicsKitSceneImpl.h"

namespace physicskit
{
namespace
{
// Ray entry into a shape, computed exactly in the shape's own frame (double precision):
// distance along the unit direction and the local normal. A ray starting inside enters at 0
// with the normal facing back along the ray.
struct LocalRay
{
    // The origin and direction are rotated into the shape's frame without scaling, and d has unit
    // length, so each t found here is a distance along the world ray and compares directly with
    // length.
    double o[3];
    double d[3];
    double length;
};

bool EnterBox(const LocalRay& ray, const btVector3& half, double& t, double n[3])
{
    // The interval starts as the ray itself, 0 to length. A box behind the start makes leave
    // negative and a box beyond the end makes enter exceed leave, so both fail the one test in the
    // loop.
    double enter = 0.0;
    double leave = ray.length;
    int enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        const double h = half[axis];
        // A ray parallel to this pair of faces would divide by almost zero. It crosses neither
        // face, so the origin alone decides: outside the slab is a miss, inside puts no limit on
        // the interval.
        if (std::fabs(ray.d[axis]) < 1e-15)
        {
            if (ray.o[axis] < -h || ray.o[axis] > h)
                return false;
            continue;
        }
        // Distances to the two faces of this axis. With h = 1, origin -5, direction +1 and length
        // 10 they are 4 and 6, so the interval shrinks from 0..10 to 4..6 and the entry is at 4.
        double a = (-h - ray.o[axis]) / ray.d[axis];
        double b = (h - ray.o[axis]) / ray.d[axis];
        // Travelling in the negative direction meets the +h face first, so the pair is put in
        // order before it narrows the interval.
        if (a > b)
            std::swap(a, b);
        // The strict comparison leaves enterAxis at -1 when the start is inside the box, since no
        // near face then lies ahead. On an exact edge or corner hit the lower axis keeps the
        // normal.
        if (a > enter)
        {
            enter = a;
            enterAxis = axis;
        }
        leave = std::min(leave, b);
        if (enter > leave)
            return false;
    }
    t = enter;
    for (int k = 0; k < 3; ++k)
        n[k] = enterAxis < 0 ? -ray.d[k] : 0.0;
    // The face entered looks against the travel: moving towards +x enters through the -x face,
    // whose normal is -1.
    if (enterAxis >= 0)
        n[enterAxis] = ray.d[enterAxis] > 0.0 ? -1.0 : 1.0;
    return true;
}

// Entry into a sphere of radius r centred at c (local coordinates).
bool EnterSphere(const LocalRay& ray, const double c[3], double r, double& t, double n[3])
{
    double oc[3] = {ray.o[0] - c[0], ray.o[1] - c[1], ray.o[2] - c[2]};
    const double b = oc[0] * ray.d[0] + oc[1] * ray.d[1] + oc[2] * ray.d[2];
    const double cc = oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2] - r * r;
    // A start inside or on the surface is settled first. Past this point the origin is outside, so
    // both roots of the quadratic have the same sign.
    if (cc <= 0.0)
    {
        t = 0.0;
        for (int k = 0; k < 3; ++k)
            n[k] = -ray.d[k];
        return true;
    }
    // With a unit direction the quadratic is t*t + 2*b*t + cc = 0. For origin (-5,0,0), direction
    // +x and r = 1, b is -5, cc is 24 and disc is 1, giving t = 5 - 1 = 4. A positive b means the
    // centre lies behind an outside start, so both roots are negative.
    const double disc = b * b - cc;
    if (disc < 0.0 || b > 0.0)
        return false;
    t = -b - std::sqrt(disc);
    if (t < 0.0 || t > ray.length)
        return false;
    for (int k = 0; k < 3; ++k)
        n[k] = (oc[k] + t * ray.d[k]) / r;
    return true;
}

// Entry into a capsule: a cylinder of radius r between -hh and +hh on the axis, capped by
// half spheres.
bool EnterCapsule(const LocalRay& ray, int axis, double r, double hh, double& t, double n[3])
{
    // The two axes across the capsule, in cyclic order: for axis 1 they are 2 and 0.
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    bool found = false;
    double best = 0.0;
    double bestN[3] = {0, 0, 0};
    const double ou = ray.o[u];
    const double ov = ray.o[v];
    const double oa = ray.o[axis];
    // This covers only a start within the cylindrical part. A start inside a cap is caught below,
    // where EnterSphere returns 0 with the normal facing back along the ray.
    if (ou * ou + ov * ov <= r * r && std::fabs(oa) <= hh)
    {
        t = 0.0;
        for (int k = 0; k < 3; ++k)
            n[k] = -ray.d[k];
        return true;
    }
    // Squared length of the direction's part across the axis. Near zero the ray runs along the
    // axis and cannot enter through the wall, so only the caps are tried.
    const double a = ray.d[u] * ray.d[u] + ray.d[v] * ray.d[v];
    if (a > 1e-30)
    {
        const double b = ou * ray.d[u] + ov * ray.d[v];
        const double c = ou * ou + ov * ov - r * r;
        const double disc = b * b - a * c;
        if (disc >= 0.0)
        {
            // Only the nearer root can be an entry. If it lies past the ends of the cylinder, as
            // when the ray comes in over a cap, the wall gives no hit and the spheres decide.
            const double tc = (-b - std::sqrt(disc)) / a;
            const double along = oa + tc * ray.d[axis];
            if (tc >= 0.0 && tc <= ray.length && std::fabs(along) <= hh)
            {
                found = true;
                best = tc;
                bestN[u] = (ou + tc * ray.d[u]) / r;
                bestN[v] = (ov + tc * ray.d[v]) / r;
                bestN[axis] = 0.0;
            }
        }
    }
    // Whole spheres are tested although only their outer halves belong to the surface. The inner
    // half lies within the cylinder, so a ray arriving there from outside has already entered the
    // capsule at a smaller distance, and the nearest candidate wins.
    for (int side = -1; side <= 1; side += 2)
    {
        double c[3] = {0, 0, 0};
        c[axis] = side * hh;
        double ts = 0.0;
        double ns[3];
        if (EnterSphere(ray, c, r, ts, ns) && (!found || ts < best))
        {
            found = true;
            best = ts;
            std::copy(ns, ns + 3, bestN);
        }
    }
    if (!found)
        return false;
    t = best;
    std::copy(bestN, bestN + 3, n);
    return true;
}

// The ray (world from, unit direction, length) against one object's shape.
// Entry into the intersection of the hull's half spaces.
bool EnterHull(const LocalRay& ray, const KitHullShape& hull, double& t, double n[3])
{
    // Same interval narrowing as in EnterBox, with one plane per step instead of a pair of faces.
    // It relies on the hull being convex, the intersection of its half spaces.
    double enter = 0.0;
    double leave = ray.length;
    int enterFace = -1;
    for (size_t f = 0; f < hull.normals.size(); ++f)
    {
        const btVector3& normal = hull.normals[f];
        const double nd = normal.x() * ray.d[0] + normal.y() * ray.d[1] + normal.z() * ray.d[2];
        // Positive when the origin is on the outer side of this face's plane, negative or zero
        // within its half space.
        const double side = normal.x() * ray.o[0] + normal.y() * ray.o[1] + normal.z() * ray.o[2] + hull.offsets[f];
        if (std::fabs(nd) < 1e-15)
        {
            if (side > 0.0)
                return false;
            continue;
        }
        // Solves side + at * nd = 0. For normal +x, offset -1, origin x = 3 and direction -x, side
        // is 2 and nd is -1, so the plane x = 1 is met at 2.
        const double at = -side / nd;
        // Moving against the normal enters the half space and can only raise enter; moving with it
        // leaves and can only lower leave. The last plane entered is the face hit.
        if (nd < 0.0)
        {
            if (at > enter)
            {
                enter = at;
                enterFace = static_cast<int>(f);
            }
        }
        else
        {
            leave = std::min(leave, at);
        }
        if (enter > leave)
            return false;
    }
    t = enter;
    if (enterFace < 0)
    {
        // Starting inside: the normal faces back along the ray.
        n[0] = -ray.d[0];
        n[1] = -ray.d[1];
        n[2] = -ray.d[2];
        return true;
    }
    // The stored normal is passed on as it is; RayAgainstObject brings it to unit length after
    // rotating it.
    const btVector3& normal = hull.normals[static_cast<size_t>(enterFace)];
    n[0] = normal.x();
    n[1] = normal.y();
    n[2] = normal.z();
    return true;
}

// The nearest triangle a segment meets, either face; its normal faces the segment's start.
struct NearestTriangleOnRay : btTriangleRaycastCallback
{
    // Flags of 0 ask Bullet neither to cull back faces nor to keep their normals unflipped, which
    // is what makes both sides of a triangle count.
    NearestTriangleOnRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, 0) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override
    {
        if (fraction < best)
        {
            best = fraction;
            bestNormal = normal;
            found = true;
        }
        // Bullet takes the returned value as its new limit, so triangles farther along the segment
        // are dropped before they are reported.
        return best;
    }
    bool found = false;
    btScalar best = 1.0f;
    btVector3 bestNormal{0.0f, 0.0f, 0.0f};
};

// Entry into a triangle mesh's surface (local coordinates). The segment is cut to the
// mesh's bounds first, so a ray reaching 1e18 keeps its precision.
bool EnterTriangles(const LocalRay& ray, const btCollisionShape* shape, double& t, double n[3])
{
    const btBvhTriangleMeshShape* tree =
        shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE
            ? static_cast<const btScaledBvhTriangleMeshShape*>(shape)->getChildShape()
            : static_cast<const btBvhTriangleMeshShape*>(shape);
    btVector3 lo, hi;
    // The identity transform keeps the bounds in the mesh's own coordinates, the same ones the
    // local ray is given in.
    tree->getAabb(btTransform::getIdentity(), lo, hi);
    double reach = 0.0;
    // The three bits of corner choose the high or low bound of x, y and z: 5 takes high x, low y,
    // high z. The farthest point of a box is one of its corners, so reach covers the whole mesh
    // from the origin.
    for (int corner = 0; corner < 8; ++corner)
    {
        const double c[3] = {(corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(), (corner & 4) ? hi.z() : lo.z()};
        const double d[3] = {c[0] - ray.o[0], c[1] - ray.o[1], c[2] - ray.o[2]};
        reach = std::max(reach, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    // The extra 1 ends the segment beyond the mesh, so a hit on its far side stays below fraction
    // 1. With a reach of 20, a ray of 1e18 is cut to 21; neighbouring single precision values near
    // 1e18 are about 6.9e10 apart, too coarse to place a triangle.
    const double length = std::min(ray.length, reach + 1.0);
    if (!(length > 0.0))
        return false;
    const btVector3 from(static_cast<btScalar>(ray.o[0]), static_cast<btScalar>(ray.o[1]), static_cast<btScalar>(ray.o[2]));
    const btVector3 to(static_cast<btScalar>(ray.o[0] + ray.d[0] * length),
                       static_cast<btScalar>(ray.o[1] + ray.d[1] * length),
                       static_cast<btScalar>(ray.o[2] + ray.d[2] * length));
    NearestTriangleOnRay nearest(from, to);
    // Bullet's ray walk is not declared const; it reads the tree only.
    const_cast<btBvhTriangleMeshShape*>(tree)->performRaycast(&nearest, from, to);
    // A triangle without area gives a zero normal, which could not be normalized below.
    if (!nearest.found || !(nearest.bestNormal.length2() > 0.0f))
        return false;
    // The fraction refers to the cut segment, not the caller's ray: 0.25 of a segment of 21 is a
    // distance of 5.25.
    t = static_cast<double>(nearest.best) * length;
    if (t > ray.length)
        return false;
    const btVector3 unit = nearest.bestNormal.normalized();
    n[0] = unit.x();
    n[1] = unit.y();
    n[2] = unit.z();
    return true;
}

// Writes hit only when the shape is entered, so a miss leaves the caller's value alone. The
// direction must not be zero; RayEnds refuses such rays before either caller gets here.
bool RayAgainstObject(const btCollisionObject& object, const ExactPose& pose, const btVector3& from,
                      const btVector3& direction, float length, KitRayHit& hit)
{
    // The subtraction is done in double precision before anything is rotated, so a ray and a shape
    // that are close together but far from the world's origin keep their small difference.
    const double rel[3] = {static_cast<double>(from.x()) - pose.position[0],
                           static_cast<double>(from.y()) - pose.position[1],
                           static_cast<double>(from.z()) - pose.position[2]};
    const double dirWorld[3] = {direction.x(), direction.y(), direction.z()};
    // Normalized again in double precision: a single precision unit vector can be off by about
    // 1e-7, which over a distance of a million adds up to about 0.1.
    const double dl = std::sqrt(dirWorld[0] * dirWorld[0] + dirWorld[1] * dirWorld[1] + dirWorld[2] * dirWorld[2]);
    const double unitWorld[3] = {dirWorld[0] / dl, dirWorld[1] / dl, dirWorld[2] / dl};
    LocalRay ray{};
    // True turns world into local, false, as used for the normal below, turns local into world.
    // Rotate leaves the position out, which is why it was subtracted beforehand.
    pose.Rotate(rel, ray.o, true);
    pose.Rotate(unitWorld, ray.d, true);
    ray.length = length;
    double t = 0.0;
    double n[3] = {0, 0, 0};
    const btCollisionShape* shape = object.getCollisionShape();
    bool entered = false;
    switch (shape->getShapeType())
    {
    case BOX_SHAPE_PROXYTYPE:
        // Bullet stores a box's half extents with its collision margin taken off; this getter adds
        // it back and so gives the full box.
        entered = EnterBox(ray, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, n);
        break;
    case SPHERE_SHAPE_PROXYTYPE:
    {
        const double c[3] = {0, 0, 0};
        entered = EnterSphere(ray, c, static_cast<const btSphereShape*>(shape)->getRadius(), t, n);
        break;
    }
    case CAPSULE_SHAPE_PROXYTYPE:
    {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        // Bullet's half height runs from the centre to a cap's centre, without the radius, which
        // is the hh EnterCapsule expects.
        entered = EnterCapsule(ray, capsule->getUpAxis(), capsule->getRadius(), capsule->getHalfHeight(), t, n);
        break;
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE:
        // Every hull of the kit is a KitHullShape.
        entered = EnterHull(ray, *static_cast<const KitHullShape*>(shape), t, n);
        break;
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE:
        entered = EnterTriangles(ray, shape, t, n);
        break;
    // Any shape type without a case above goes to the height field test, so a new kind of shape
    // needs its own case here.
    default:
        entered = RayAgainstKitHeightField(shape, ray.o, ray.d, ray.length, t, n);
        break;
    }
    if (!entered)
        return false;
    double worldNormal[3];
    pose.Rotate(n, worldNormal, false);
    const double nl = std::sqrt(worldNormal[0] * worldNormal[0] + worldNormal[1] * worldNormal[1] +
                                worldNormal[2] * worldNormal[2]);
    // A zero normal stays zero instead of turning into NaN.
    const double scale = nl > 0.0 ? 1.0 / nl : 0.0;
    hit.normal = KitVec3{static_cast<float>(worldNormal[0] * scale), static_cast<float>(worldNormal[1] * scale),
                         static_cast<float>(worldNormal[2] * scale)};
    hit.distance = static_cast<float>(t);
    hit.point = KitVec3{static_cast<float>(from.x() + unitWorld[0] * t), static_cast<float>(from.y() + unitWorld[1] * t),
                        static_cast<float>(from.z() + unitWorld[2] * t)};
    hit.userData = static_cast<int64_t>(reinterpret_cast<intptr_t>(object.getUserPointer()));
    return true;
}

// Broadphase walk along a ray: each candidate whose group is active and that takes ray
// casts is tested exactly; Bullet's own narrow phase is not used.
struct RayCandidates : btBroadphaseRayCallback
{
    // Either all or closest may be null: RaycastAll gathers each hit, RaycastClosest keeps one.
    // The poses are held by reference, so they must not change during the walk; the scene's lock,
    // taken by both callers, covers it.
    RayCandidates(const std::vector<ExactPose>& poses, const btVector3& from, const btVector3& to, float length,
                  uint32_t activeGroups, std::vector<KitRayHit>* all, KitRayHit* closest)
        : m_Poses(poses), m_From(from), m_Direction((to - from) / length), m_Length(length), m_Groups(activeGroups),
          m_All(all), m_Closest(closest)
    {
        // The direction is left at the segment's full length, so the tree measures in fractions of
        // it and m_lambda_max is 1. For a segment of (10,0,0) the inverse is 0.1 and a bound 4
        // units ahead lies at 0.4. Normalizing here would require m_lambda_max to become the
        // length, as in QueryCopySweep.
        const btVector3 dir = to - from;
        m_rayDirectionInverse[0] = dir[0] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[2];
        // The signs tell the tree's box test which bound of a node is the near one on each axis.
        m_signs[0] = m_rayDirectionInverse[0] < 0.0;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0;
        m_lambda_max = 1.0f;
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Actors' bodies are reached through their shapes' own query objects.
        if (object->getUserIndex2() < 0 || (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & m_Groups) == 0 ||
            (FlagsOf(*object) & kKitDisableRaycasting) != 0)
            return true;
        KitRayHit hit;
        // An object's second user index is its shape handle and also its slot in the poses, which
        // is why negative values have to be turned away first.
        if (!RayAgainstObject(*object, m_Poses[static_cast<size_t>(object->getUserIndex2())], m_From, m_Direction,
                              m_Length, hit))
            return true;
        if (m_All != nullptr)
            m_All->push_back(hit);
        // Candidates come in tree order, not by distance, so the walk goes on after a hit and each
        // one is compared. At equal distance the first one met stays.
        if (m_Closest != nullptr && (!m_Found || hit.distance < m_Closest->distance))
            *m_Closest = hit;
        m_Found = true;
        return true;
    }
    const std::vector<ExactPose>& m_Poses;
    btVector3 m_From;
    btVector3 m_Direction;
    float m_Length;
    uint32_t m_Groups;
    std::vector<KitRayHit>* m_All;
    KitRayHit* m_Closest;
    bool m_Found = false;
};

struct AabbCollector : btBroadphaseAabbCallback
{
    AabbCollector(uint32_t groups, KitShapeHandle* out, int max) : m_Groups(groups), m_Out(out), m_Max(max) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        // Tested before writing, so the caller's array cannot overflow even if a tree walk carries
        // on after a false, or a second walk starts with the same collector.
        if (m_Count >= m_Max)
            return false;
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & m_Groups) == 0)
            return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex2() < 0)
            return true;
        // Overlapping bounds are enough here; the shape itself is not tested.
        m_Out[m_Count++] = object->getUserIndex2();
        return m_Count < m_Max;
    }
    uint32_t m_Groups;
    KitShapeHandle* m_Out;
    int m_Max;
    int m_Count = 0;
};

// The query copies a convex cast's swept bounds meet, each swept against exactly as the
// world sweeps its own objects.
struct QueryCopySweep : btBroadphaseRayCallback
{
    QueryCopySweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                   btCollisionWorld::ConvexResultCallback& result)
        : m_Shape(shape), m_From(from), m_To(to), m_Result(result)
    {
        const btVector3 travel = to.getOrigin() - from.getOrigin();
        // A sweep that only turns has no travel to normalize, so the direction stays zero and
        // m_lambda_max becomes 0.
        const btVector3 dir = travel.fuzzyZero() ? btVector3(0.0f, 0.0f, 0.0f) : travel.normalized();
        for (int axis = 0; axis < 3; ++axis)
        {
            m_rayDirectionInverse[axis] = dir[axis] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[axis];
            m_signs[axis] = m_rayDirectionInverse[axis] < 0.0f;
        }
        // The direction is a unit vector here, so the limit is the distance travelled rather than
        // 1.
        m_lambda_max = dir.dot(travel);
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        // Nothing can be nearer than a contact at the very start, so the remaining candidates are
        // skipped.
        if (m_Result.m_closestHitFraction == 0.0f)
            return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (m_Result.needsCollision(object->getBroadphaseHandle()))
            btCollisionWorld::objectQuerySingle(&m_Shape, m_From, m_To, object, object->getCollisionShape(),
                                                object->getWorldTransform(), m_Result, 0.0f);
        return true;
    }
    const btConvexShape& m_Shape;
    btTransform m_From;
    btTransform m_To;
    btCollisionWorld::ConvexResultCallback& m_Result;
};

struct SweepClosest : btCollisionWorld::ClosestConvexResultCallback
{
    SweepClosest(const btVector3& from, const btVector3& to, uint32_t groups)
        : ClosestConvexResultCallback(from, to), m_Groups(groups)
    {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = static_cast<int>(groups);
    }
    // This replaces the base class's group and mask test, so the two filter fields set in the
    // constructor do not decide here. It admits the same objects as RayCandidates does.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object->getUserIndex2() >= 0 && (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & m_Groups) != 0 &&
               (FlagsOf(*object) & kKitDisableRaycasting) == 0;
    }
    // Bullet calls this only for a contact nearer than the last: the triangle is the nearest's.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        // Set anew for each accepted contact, so a nearer hit without triangle information resets
        // the index to -1 instead of keeping the triangle of a farther mesh.
        m_Triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    uint32_t m_Groups;
    int m_Triangle = -1;
};
} // namespace

// The world is swept first and the query copies second, into the same result. Its closest fraction
// carries over, so a copy counts only if it is nearer than what the world gave. LinearCapsuleSweep
// calls this with the lock held.
void PhysicsKitScene::Impl::ConvexSweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                                        btCollisionWorld::ConvexResultCallback& result) const
{
    FlushQueryCopies();
    const_cast<btDiscreteDynamicsWorld&>(world).convexSweepTest(&shape, from, to, result, 0.0f);
    // The walk grows each node by the cast shape's bounds about its own origin.
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(from, to, 1.0f, linear, angular);
    // Only the rotation is kept and the linear part is passed as zero, because the walk itself
    // follows the path between the two origins. The bounds then cover the shape in each
    // orientation it turns through.
    btTransform turn = btTransform::getIdentity();
    turn.setRotation(from.getRotation());
    btVector3 lo, hi;
    shape.calculateTemporalAabb(turn, btVector3(0.0f, 0.0f, 0.0f), angular, 1.0f, lo, hi);
    QueryCopySweep sweep(shape, from, to, result);
    QueryCopiesAlongRay(from.getOrigin(), to.getOrigin(), sweep, lo, hi);
}

bool PhysicsKitScene::Impl::RayEnds(const KitVec3& origin, const KitVec3& direction, float distance, btVector3& from,
                                    btVector3& to, btVector3& unit, float& length)
{
    from = ToBullet(origin);
    const btVector3 dir = ToBullet(direction);
    // Testing the squared length rejects NaN, infinity and values whose square overflows: in
    // single precision 1e20 squared exceeds the range. A direction so short that its square
    // becomes 0, such as 1e-30, is refused as well.
    if (!std::isfinite(from.length2()) || !std::isfinite(dir.length2()) || !(dir.length2() > 0.0f))
        return false;
    if (std::isnan(distance) || !(distance > 0.0f))
        return false;
    // An infinite distance passes the checks above and is cut to the longest ray here, so the end
    // point can be computed.
    length = std::min(distance, kKitLongestRay);
    unit = dir.normalized();
    to = from + unit * length;
    return true;
}

// The caller must hold the scene's lock. An unusable ray leaves found false and both outputs
// untouched.
void PhysicsKitScene::Impl::Walk(const KitVec3& origin, const KitVec3& direction, float distance,
                                 uint32_t activeGroups, std::vector<KitRayHit>* all, KitRayHit* closest,
                                 bool& found) const
{
    found = false;
    btVector3 from, to, unit;
    float length = 0.0f;
    if (!RayEnds(origin, direction, distance, from, to, unit, length))
        return;
    FlushQueryCopies();
    RayCandidates walk(poses, from, to, length, activeGroups, all, closest);
    const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, to, walk);
    // The same walk object goes through both trees, so the closest hit is the closest of the two.
    // The zero bounds say that a ray has no thickness.
    QueryCopiesAlongRay(from, to, walk, btVector3(0.0f, 0.0f, 0.0f), btVector3(0.0f, 0.0f, 0.0f));
    found = walk.m_Found;
}

bool PhysicsKitScene::RaycastClosest(const KitVec3& origin, const KitVec3& direction, float distance,
                                     uint32_t activeGroups, KitRayHit& hit) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    bool found = false;
    // Collected in a local, so the caller's hit keeps its value when nothing is found.
    KitRayHit closest;
    m_Impl->Walk(origin, direction, distance, activeGroups, nullptr, &closest, found);
    if (found)
        hit = closest;
    return found;
}

void PhysicsKitScene::RaycastAll(const KitVec3& origin, const KitVec3& direction, float distance,
                                 uint32_t activeGroups, std::vector<KitRayHit>& hits) const
{
    // Emptied before the ray is checked, so an unusable ray also yields an empty list. The hits
    // are left in walk order, not sorted by distance.
    hits.clear();
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    bool found = false;
    m_Impl->Walk(origin, direction, distance, activeGroups, &hits, nullptr, found);
}

// Tests the one named shape directly, without a broadphase walk. Neither active groups nor the
// flag that disables ray casts is looked at.
bool PhysicsKitScene::RaycastShape(KitShapeHandle handle, const KitVec3& origin, const KitVec3& direction,
                                   float distance, KitRayHit& hit) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->FlushQueryCopies();
    const Impl::Entry* entry = m_Impl->Find(handle);
    btVector3 from, to, unit;
    float length = 0.0f;
    // The entry is checked first, so the handle indexes the poses only once it is known to exist.
    if (entry == nullptr || !Impl::RayEnds(origin, direction, distance, from, to, unit, length))
        return false;
    return RayAgainstObject(*entry->object, m_Impl->poses[handle], from, unit, length, hit);
}

bool PhysicsKitScene::LinearCapsuleSweep(const KitVec3& p1, const KitVec3& p2, float radius, const KitVec3& motion,
                                         uint32_t activeGroups, KitSweepHit& hit) const
{
    if (!FiniteVec(p1) || !FiniteVec(p2) || !FiniteVec(motion) || !UsableSize(radius))
        return false;
    const btVector3 a = ToBullet(p1);
    const btVector3 b = ToBullet(p2);
    const btVector3 move = ToBullet(motion);
    if (!(move.length2() > 0.0f))
        return false;
    const btVector3 axis = b - a;
    const float length = axis.length();
    // Bullet's capsule height is the distance between the cap centres, so the segment's length is
    // used without the radii. Equal end points give a height of 0, in effect a sphere.
    btCapsuleShape capsule(std::max(radius, 1e-6f), length);
    // The kit's capsule lies along Y: turn Y onto the segment.
    btQuaternion turn = btQuaternion::getIdentity();
    // A shorter segment has no dependable direction, and for a near sphere the orientation hardly
    // matters, so the identity stays.
    if (length > 1e-6f)
    {
        const btVector3 up(0.0f, 1.0f, 0.0f);
        const btVector3 along = axis / length;
        // The cross product and 1 + dot form an unnormalized quaternion for the shortest turn from
        // Y onto the segment. For a segment along +X, c is (0,0,-1) and d is 0: a quarter turn of
        // -90 degrees about Z.
        const btVector3 c = up.cross(along);
        const float d = up.dot(along);
        // With the segment pointing down, c and 1 + d both approach zero and leave nothing to
        // normalize. A half turn about X takes Y to -Y instead.
        if (d < -0.999999f)
            turn = btQuaternion(btVector3(1.0f, 0.0f, 0.0f), SIMD_PI);
        else
            turn = btQuaternion(c.x(), c.y(), c.z(), 1.0f + d).normalized();
    }
    const btVector3 centre = (a + b) * 0.5f;
    const btTransform start(turn, centre);
    const btTransform end(turn, centre + move);
    // The lock is taken only now, since the preparation above uses nothing of the scene. It is
    // held to the end because the hit object and its entry are read after the sweep.
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    SweepClosest result(start.getOrigin(), end.getOrigin(), activeGroups);
    m_Impl->ConvexSweep(capsule, start, end, result);
    if (!result.hasHit())
        return false;
    hit.point = FromBullet(result.m_hitPointWorld);
    btVector3 normal = result.m_hitNormalWorld;
    if (normal.length2() > 0.0f)
        normal.normalize();
    hit.normal = FromBullet(normal);
    hit.fraction = result.m_closestHitFraction;
    hit.userData = static_cast<int64_t>(reinterpret_cast<intptr_t>(result.m_hitCollisionObject->getUserPointer()));
    hit.faceID = 0;
    // The triangle index counts within the collision mesh; sourceTriangles maps it to the number
    // reported. Without a map, or with an index outside it, faceID stays 0, so 0 alone does not
    // prove that a source triangle was found.
    if (const Impl::Entry* entry = m_Impl->Find(result.m_hitCollisionObject->getUserIndex2());
        entry != nullptr && entry->sourceTriangles != nullptr && result.m_Triangle >= 0 &&
        static_cast<size_t>(result.m_Triangle) < entry->sourceTriangles->size())
        hit.faceID = (*entry->sourceTriangles)[static_cast<size_t>(result.m_Triangle)];
    return true;
}

int PhysicsKitScene::OverlapAABBShapes(const KitBounds& box, uint32_t activeGroups, bool /*staticOnly*/,
                                       KitShapeHandle* shapes, int maxShapes) const
{
    if (shapes == nullptr || maxShapes <= 0 || !FiniteVec(box.min) || !FiniteVec(box.max))
        return 0;
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->FlushQueryCopies();
    AabbCollector collector(activeGroups, shapes, maxShapes);
    const_cast<btDbvtBroadphase&>(m_Impl->broadphase).aabbTest(ToBullet(box.min), ToBullet(box.max), collector);
    // The second tree continues behind the first one's results: with room for 8 and 3 found, it
    // writes from index 3. A result equal to maxShapes may mean that further overlaps were left
    // out.
    if (collector.m_Count < maxShapes)
        const_cast<btDbvtBroadphase&>(m_Impl->queryBroadphase).aabbTest(ToBullet(box.min), ToBullet(box.max), collector);
    return collector.m_Count;
}
} // namespace physicskit
