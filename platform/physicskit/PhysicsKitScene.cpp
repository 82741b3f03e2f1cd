#include "platform/physicskit/PhysicsKitScene.h"

#include "platform/physicskit/PhysicsKitCooking.h"
#include "platform/physicskit/PhysicsKitHeightField.h"
#include "platform/physicskit/PhysicsKitMeshAccess.h"
#include "platform/physicskit/PhysicsKitSceneAccess.h"
#include "platform/physicskit/PhysicsKitWheel.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>

namespace physicskit
{
namespace
{
btVector3 ToBullet(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }
KitVec3 FromBullet(const btVector3& v) { return KitVec3{v.x(), v.y(), v.z()}; }

bool FiniteVec(const KitVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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

// The triangles live as long as the tree over them (the storage base is built first).
struct KitMeshStorage
{
    explicit KitMeshStorage(std::unique_ptr<btTriangleMesh> mesh) : triangles(std::move(mesh)) {}
    std::unique_ptr<btTriangleMesh> triangles;
};

struct KitMeshShape : KitMeshStorage, btBvhTriangleMeshShape
{
    explicit KitMeshShape(std::unique_ptr<btTriangleMesh> mesh)
        : KitMeshStorage(std::move(mesh)), btBvhTriangleMeshShape(triangles.get(), true, true)
    {
    }
};

std::unique_ptr<btCollisionShape> MakeMeshShape(const KitShapeDesc& desc)
{
    const std::vector<KitVec3>& v = desc.meshVertices;
    const std::vector<uint32_t>& index = desc.meshIndices;
    if (index.size() < 3 || index.size() % 3 != 0)
        return nullptr;
    for (const KitVec3& p : v)
        if (!FiniteVec(p))
            return nullptr;
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    for (size_t k = 0; k + 2 < index.size(); k += 3)
    {
        if (index[k] >= v.size() || index[k + 1] >= v.size() || index[k + 2] >= v.size())
            return nullptr;
        const btVector3 a = ToBullet(v[index[k]]);
        const btVector3 b = ToBullet(v[index[k + 1]]);
        const btVector3 c = ToBullet(v[index[k + 2]]);
        // Triangles without area add nothing a body could rest on.
        if ((b - a).cross(c - a).length2() > 0.0f)
            mesh->addTriangle(a, b, c, false);
    }
    if (mesh->getNumTriangles() == 0)
        return nullptr;
    return std::make_unique<KitMeshShape>(std::move(mesh));
}

// A convex hull with its face planes (outward normal, offset: n . x + d <= 0 inside), for
// exact ray entry.
struct KitHullShape : btConvexHullShape
{
    std::vector<btVector3> normals;
    std::vector<btScalar> offsets;
};

std::unique_ptr<btCollisionShape> MakeHullShape(const KitShapeDesc& desc)
{
    if (desc.meshVertices.size() < 4)
        return nullptr;
    std::vector<btScalar> coordinates;
    coordinates.reserve(desc.meshVertices.size() * 3);
    for (const KitVec3& p : desc.meshVertices)
    {
        if (!FiniteVec(p))
            return nullptr;
        coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    }
    btConvexHullComputer computer;
    computer.compute(coordinates.data(), static_cast<int>(sizeof(btScalar) * 3),
                     static_cast<int>(desc.meshVertices.size()), 0.0f, 0.0f);
    // Flat or degenerate point sets give fewer than four faces: nothing a body could hit from all sides.
    if (computer.vertices.size() < 4 || computer.faces.size() < 4)
        return nullptr;
    auto hull = std::make_unique<KitHullShape>();
    for (int k = 0; k < computer.vertices.size(); ++k)
        hull->addPoint(computer.vertices[k], false);
    hull->recalcLocalAabb();
    // Without a margin the hull's faces are where the mesh puts them.
    hull->setMargin(0.0f);
    btVector3 centre(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < computer.vertices.size(); ++k)
        centre += computer.vertices[k];
    centre /= static_cast<btScalar>(computer.vertices.size());
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* edge = &computer.edges[computer.faces[f]];
        const btVector3 a = computer.vertices[edge->getSourceVertex()];
        const btVector3 b = computer.vertices[edge->getTargetVertex()];
        const btVector3 c = computer.vertices[edge->getNextEdgeOfFace()->getTargetVertex()];
        btVector3 n = (b - a).cross(c - a);
        if (!(n.length2() > 0.0f))
            continue;
        n.normalize();
        // Outward whatever the face's winding: the centre lies inside.
        if (n.dot(centre - a) > 0.0f)
            n = -n;
        hull->normals.push_back(n);
        hull->offsets.push_back(-n.dot(a));
    }
    if (hull->normals.size() < 4)
        return nullptr;
    return hull;
}

// A shape on a cooked triangle mesh: a thin wrapper over the mesh's shared tree, keeping the
// mesh alive as long as the shape.
struct KitSharedMeshShape : btScaledBvhTriangleMeshShape
{
    KitSharedMeshShape(std::shared_ptr<const KitMesh> mesh, btBvhTriangleMeshShape* tree)
        : btScaledBvhTriangleMeshShape(tree, btVector3(1.0f, 1.0f, 1.0f)), keep(std::move(mesh))
    {
    }
    std::shared_ptr<const KitMesh> keep;
};

std::unique_ptr<btCollisionShape> MakeCookedShape(const KitShapeDesc& desc)
{
    if (desc.kind == KitShapeKind::TriangleMesh)
    {
        btBvhTriangleMeshShape* tree = KitMeshTree(*desc.cookedMesh);
        if (tree == nullptr)
            return nullptr;
        return std::make_unique<KitSharedMeshShape>(desc.cookedMesh, tree);
    }
    const std::vector<btVector3>* points = nullptr;
    const std::vector<btVector3>* normals = nullptr;
    const std::vector<btScalar>* offsets = nullptr;
    if (!KitMeshHull(*desc.cookedMesh, points, normals, offsets))
        return nullptr;
    // The hull was computed at cooking: its corners and planes are copied, not recomputed.
    auto hull = std::make_unique<KitHullShape>();
    for (const btVector3& p : *points)
        hull->addPoint(p, false);
    hull->recalcLocalAabb();
    hull->setMargin(0.0f);
    hull->normals = *normals;
    hull->offsets = *offsets;
    return hull;
}

std::unique_ptr<btCollisionShape> MakeShape(const KitShapeDesc& desc)
{
    if (desc.cookedMesh != nullptr &&
        (desc.kind == KitShapeKind::TriangleMesh || desc.kind == KitShapeKind::ConvexHull))
        return MakeCookedShape(desc);
    switch (desc.kind)
    {
    case KitShapeKind::Box:
    {
        if (!UsableSize(desc.halfExtents.x) || !UsableSize(desc.halfExtents.y) || !UsableSize(desc.halfExtents.z))
            return nullptr;
        auto box = std::make_unique<btBoxShape>(ToBullet(desc.halfExtents));
        // Without a margin the box's corners stay sharp.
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
    case KitShapeKind::TriangleMesh:
        return MakeMeshShape(desc);
    case KitShapeKind::HeightField:
        return desc.heightField != nullptr ? MakeKitHeightFieldShape(*desc.heightField) : nullptr;
    case KitShapeKind::ConvexHull:
        return MakeHullShape(desc);
    }
    return nullptr;
}

int GroupBit(int group) { return static_cast<int>(1u << (static_cast<unsigned>(group) & 31u)); }

// Ray entry into a shape, computed exactly in the shape's own frame (double precision):
// distance along the unit direction and the local normal. A ray starting inside enters at 0
// with the normal facing back along the ray.
struct LocalRay
{
    double o[3];
    double d[3];
    double length;
};

bool EnterBox(const LocalRay& ray, const btVector3& half, double& t, double n[3])
{
    double enter = 0.0;
    double leave = ray.length;
    int enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        const double h = half[axis];
        if (std::fabs(ray.d[axis]) < 1e-15)
        {
            if (ray.o[axis] < -h || ray.o[axis] > h)
                return false;
            continue;
        }
        double a = (-h - ray.o[axis]) / ray.d[axis];
        double b = (h - ray.o[axis]) / ray.d[axis];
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
    t = enter;
    for (int k = 0; k < 3; ++k)
        n[k] = enterAxis < 0 ? -ray.d[k] : 0.0;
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
    if (cc <= 0.0)
    {
        t = 0.0;
        for (int k = 0; k < 3; ++k)
            n[k] = -ray.d[k];
        return true;
    }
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
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    bool found = false;
    double best = 0.0;
    double bestN[3] = {0, 0, 0};
    const double ou = ray.o[u];
    const double ov = ray.o[v];
    const double oa = ray.o[axis];
    if (ou * ou + ov * ov <= r * r && std::fabs(oa) <= hh)
    {
        t = 0.0;
        for (int k = 0; k < 3; ++k)
            n[k] = -ray.d[k];
        return true;
    }
    const double a = ray.d[u] * ray.d[u] + ray.d[v] * ray.d[v];
    if (a > 1e-30)
    {
        const double b = ou * ray.d[u] + ov * ray.d[v];
        const double c = ou * ou + ov * ov - r * r;
        const double disc = b * b - a * c;
        if (disc >= 0.0)
        {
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

// The ray (world from, unit direction, length) against one object's shape.
// Entry into the intersection of the hull's half spaces.
bool EnterHull(const LocalRay& ray, const KitHullShape& hull, double& t, double n[3])
{
    double enter = 0.0;
    double leave = ray.length;
    int enterFace = -1;
    for (size_t f = 0; f < hull.normals.size(); ++f)
    {
        const btVector3& normal = hull.normals[f];
        const double nd = normal.x() * ray.d[0] + normal.y() * ray.d[1] + normal.z() * ray.d[2];
        const double side = normal.x() * ray.o[0] + normal.y() * ray.o[1] + normal.z() * ray.o[2] + hull.offsets[f];
        if (std::fabs(nd) < 1e-15)
        {
            if (side > 0.0)
                return false;
            continue;
        }
        const double at = -side / nd;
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
    const btVector3& normal = hull.normals[static_cast<size_t>(enterFace)];
    n[0] = normal.x();
    n[1] = normal.y();
    n[2] = normal.z();
    return true;
}

// The nearest triangle a segment meets, either face; its normal faces the segment's start.
struct NearestTriangleOnRay : btTriangleRaycastCallback
{
    NearestTriangleOnRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, 0) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override
    {
        if (fraction < best)
        {
            best = fraction;
            bestNormal = normal;
            found = true;
        }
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
    tree->getAabb(btTransform::getIdentity(), lo, hi);
    double reach = 0.0;
    for (int corner = 0; corner < 8; ++corner)
    {
        const double c[3] = {(corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(), (corner & 4) ? hi.z() : lo.z()};
        const double d[3] = {c[0] - ray.o[0], c[1] - ray.o[1], c[2] - ray.o[2]};
        reach = std::max(reach, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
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
    if (!nearest.found || !(nearest.bestNormal.length2() > 0.0f))
        return false;
    t = static_cast<double>(nearest.best) * length;
    if (t > ray.length)
        return false;
    const btVector3 unit = nearest.bestNormal.normalized();
    n[0] = unit.x();
    n[1] = unit.y();
    n[2] = unit.z();
    return true;
}

bool RayAgainstObject(const btCollisionObject& object, const ExactPose& pose, const btVector3& from,
                      const btVector3& direction, float length, KitRayHit& hit)
{
    const double rel[3] = {static_cast<double>(from.x()) - pose.position[0],
                           static_cast<double>(from.y()) - pose.position[1],
                           static_cast<double>(from.z()) - pose.position[2]};
    const double dirWorld[3] = {direction.x(), direction.y(), direction.z()};
    const double dl = std::sqrt(dirWorld[0] * dirWorld[0] + dirWorld[1] * dirWorld[1] + dirWorld[2] * dirWorld[2]);
    const double unitWorld[3] = {dirWorld[0] / dl, dirWorld[1] / dl, dirWorld[2] / dl};
    LocalRay ray{};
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
    const double scale = nl > 0.0 ? 1.0 / nl : 0.0;
    hit.normal = KitVec3{static_cast<float>(worldNormal[0] * scale), static_cast<float>(worldNormal[1] * scale),
                         static_cast<float>(worldNormal[2] * scale)};
    hit.distance = static_cast<float>(t);
    hit.point = KitVec3{static_cast<float>(from.x() + unitWorld[0] * t), static_cast<float>(from.y() + unitWorld[1] * t),
                        static_cast<float>(from.z() + unitWorld[2] * t)};
    hit.userData = static_cast<int64_t>(reinterpret_cast<intptr_t>(object.getUserPointer()));
    return true;
}

// Shape flags ride in the object's user index.
uint32_t FlagsOf(const btCollisionObject& object) { return static_cast<uint32_t>(object.getUserIndex()); }

// Broadphase walk along a ray: each candidate whose group is active and that takes ray
// casts is tested exactly; Bullet's own narrow phase is not used.
struct RayCandidates : btBroadphaseRayCallback
{
    RayCandidates(const std::vector<ExactPose>& poses, const btVector3& from, const btVector3& to, float length,
                  uint32_t activeGroups, std::vector<KitRayHit>* all, KitRayHit* closest)
        : m_Poses(poses), m_From(from), m_Direction((to - from) / length), m_Length(length), m_Groups(activeGroups),
          m_All(all), m_Closest(closest)
    {
        const btVector3 dir = to - from;
        m_rayDirectionInverse[0] = dir[0] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[2];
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
        if (!RayAgainstObject(*object, m_Poses[static_cast<size_t>(object->getUserIndex2())], m_From, m_Direction,
                              m_Length, hit))
            return true;
        if (m_All != nullptr)
            m_All->push_back(hit);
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
        if (m_Count >= m_Max)
            return false;
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & m_Groups) == 0)
            return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex2() < 0)
            return true;
        m_Out[m_Count++] = object->getUserIndex2();
        return m_Count < m_Max;
    }
    uint32_t m_Groups;
    KitShapeHandle* m_Out;
    int m_Max;
    int m_Count = 0;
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

struct SweepClosest : btCollisionWorld::ClosestConvexResultCallback
{
    SweepClosest(const btVector3& from, const btVector3& to, uint32_t groups)
        : ClosestConvexResultCallback(from, to), m_Groups(groups)
    {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = static_cast<int>(groups);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object->getUserIndex2() >= 0 && (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & m_Groups) != 0 &&
               (FlagsOf(*object) & kKitDisableRaycasting) == 0;
    }
    uint32_t m_Groups;
};
} // namespace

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
    };

    struct Actor
    {
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btCompoundShape> compound;
        std::vector<KitShapeHandle> shapes;
        // Compound child i is shape solid[i].
        std::vector<KitShapeHandle> solid;
        KitBodyDesc desc;
        int64_t userData = 0;
        int group = 0;
        bool inWorld = false;
        bool hasTarget = false;
        btTransform target = btTransform::getIdentity();
        // The query copies were placed after the body came to rest: a resting body's need no
        // update until it moves (the pose setters place them themselves).
        bool proxiesAtRest = false;
    };

    struct PairKey
    {
        const btCollisionObject* a;
        const btCollisionObject* b;
        bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    };

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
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
    std::vector<std::pair<KitShapeHandle, KitShapeHandle>> lastTriggers;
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
    void ApplyBodyState(Actor& actor);
    // The material of the shape a contact side touches with (the compound child for a body).
    const KitMaterialDesc& MaterialOfSide(const btCollisionObject* object, int childIndex) const;
    // Bullet's contact-added hook: friction and restitution of the two shapes' materials,
    // combined as their modes say. Only the scene stepping on this thread answers it.
    static bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* side0, int part0, int index0,
                             const btCollisionObjectWrapper* side1, int part1, int index1);
    static thread_local const Impl* s_Stepping;
    void SyncShapeProxies(Actor& actor);
    void BuildReports(float dt);

    Impl()
    {
        std::fill(std::begin(filter.table), std::end(filter.table), 0xFFFFFFFFu);
        world.getPairCache()->setOverlapFilterCallback(&filter);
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

    void AddToWorld(Entry& entry)
    {
        world.addCollisionObject(entry.object.get(), GroupBit(entry.group), entry.actor >= 0 ? 0 : -1);
        if (entry.actor < 0)
        {
            // A static shape never wakes on its own: pairs of it and a resting body stay out of
            // the narrow phase (their contacts kept) until the body wakes.
            entry.object->forceActivationState(ISLAND_SLEEPING);
            const bool trigger = (FlagsOf(*entry.object) & kKitTriggerFlags) != 0;
            int cf = entry.object->getCollisionFlags();
            cf = trigger ? (cf | btCollisionObject::CF_NO_CONTACT_RESPONSE)
                         : (cf & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
            entry.object->setCollisionFlags(cf);
        }
    }

    // The ray's ends with the length cut to what the kit can represent; false for a ray that
    // can hit nothing.
    static bool RayEnds(const KitVec3& origin, const KitVec3& direction, float distance, btVector3& from,
                        btVector3& to, btVector3& unit, float& length)
    {
        from = ToBullet(origin);
        const btVector3 dir = ToBullet(direction);
        if (!std::isfinite(from.length2()) || !std::isfinite(dir.length2()) || !(dir.length2() > 0.0f))
            return false;
        if (std::isnan(distance) || !(distance > 0.0f))
            return false;
        length = std::min(distance, kKitLongestRay);
        unit = dir.normalized();
        to = from + unit * length;
        return true;
    }

    void Walk(const KitVec3& origin, const KitVec3& direction, float distance, uint32_t activeGroups,
              std::vector<KitRayHit>* all, KitRayHit* closest, bool& found) const
    {
        found = false;
        btVector3 from, to, unit;
        float length = 0.0f;
        if (!RayEnds(origin, direction, distance, from, to, unit, length))
            return;
        RayCandidates walk(poses, from, to, length, activeGroups, all, closest);
        const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, to, walk);
        found = walk.m_Found;
    }
};

thread_local const PhysicsKitScene::Impl* PhysicsKitScene::Impl::s_Stepping = nullptr;

const KitMaterialDesc& PhysicsKitScene::Impl::MaterialOfSide(const btCollisionObject* object, int childIndex) const
{
    int material = 0;
    const int id = object->getUserIndex2();
    if (id >= 0)
    {
        if (const Entry* entry = Find(id))
            material = entry->material;
    }
    else if (const Actor* actor = FindActor(-1 - id))
    {
        if (childIndex >= 0 && childIndex < static_cast<int>(actor->solid.size()))
            if (const Entry* entry = Find(actor->solid[static_cast<size_t>(childIndex)]))
                material = entry->material;
    }
    if (material < 0 || material >= static_cast<int>(materials.size()) || !materialLive[static_cast<size_t>(material)])
        material = 0;
    return materials[static_cast<size_t>(material)];
}

namespace
{
// Combine modes: 0 average, 1 minimum, 2 multiply, 3 maximum; of two modes the larger wins.
float CombineMaterialValues(float a, float b, int modeA, int modeB)
{
    switch (std::clamp(std::max(modeA, modeB), 0, 3))
    {
    case 1:
        return std::min(a, b);
    case 2:
        return a * b;
    case 3:
        return std::max(a, b);
    default:
        return (a + b) * 0.5f;
    }
}

float FrictionOf(const KitMaterialDesc& material)
{
    return (material.flags & kKitMaterialDisableFriction) != 0 ? 0.0f : std::max(material.dynamicFriction, 0.0f);
}
} // namespace

bool PhysicsKitScene::Impl::ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* side0, int, int index0,
                                         const btCollisionObjectWrapper* side1, int, int index1)
{
    const Impl* scene = s_Stepping;
    if (scene == nullptr)
        return false;
    const KitMaterialDesc& a = scene->MaterialOfSide(side0->getCollisionObject(), index0);
    const KitMaterialDesc& b = scene->MaterialOfSide(side1->getCollisionObject(), index1);
    const bool noFriction = ((a.flags | b.flags) & kKitMaterialDisableFriction) != 0;
    point.m_combinedFriction =
        noFriction ? 0.0f : CombineMaterialValues(FrictionOf(a), FrictionOf(b), a.frictionCombineMode, b.frictionCombineMode);
    point.m_combinedRestitution = std::clamp(
        CombineMaterialValues(a.restitution, b.restitution, a.restitutionCombineMode, b.restitutionCombineMode), 0.0f,
        1.0f);
    return true;
}

PhysicsKitScene::PhysicsKitScene() : m_Impl(std::make_unique<Impl>()) { gContactAddedCallback = &Impl::ContactAdded; }

PhysicsKitScene::~PhysicsKitScene()
{
    for (Impl::Entry& entry : m_Impl->entries)
        if (entry.object)
            m_Impl->world.removeCollisionObject(entry.object.get());
    for (auto& actor : m_Impl->actors)
        if (actor && actor->inWorld)
            m_Impl->world.removeRigidBody(actor->body.get());
}

KitShapeHandle PhysicsKitScene::CreateShape(const KitShapeDesc& desc, const KitVec3& position,
                                            const KitQuat& rotation, int group, int64_t userData, uint32_t flags,
                                            int materialIndex, KitActorHandle actor, KitRefusal* refusal)
{
    KitRefusal ignored = KitRefusal::None;
    KitRefusal& why = refusal != nullptr ? *refusal : ignored;
    why = KitRefusal::Descriptor;
    if (!FiniteVec(position) || !std::isfinite(rotation.x) || !std::isfinite(rotation.y) ||
        !std::isfinite(rotation.z) || !std::isfinite(rotation.w))
    {
        ReportKitMessage(KitMessageLevel::Warning, "Physics kit: shape descriptor refused (pose not finite)");
        return kNoKitShape;
    }
    std::unique_ptr<btCollisionShape> shape = MakeShape(desc);
    if (!shape)
    {
        ReportKitMessage(KitMessageLevel::Warning, "Physics kit: shape descriptor refused (invalid geometry)");
        return kNoKitShape;
    }
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Actor* owner = actor != kNoKitActor ? m_Impl->FindActor(actor) : nullptr;
    if (actor != kNoKitActor && owner == nullptr)
        return kNoKitShape;
    if (owner == nullptr && m_Impl->ActorLimitReached())
    {
        why = KitRefusal::ActorLimit;
        return kNoKitShape;
    }
    why = KitRefusal::None;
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
        m_Impl->poses.emplace_back();
    }
    m_Impl->poses[handle].Set(position, rotation);
    Impl::Entry& entry = m_Impl->entries[handle];
    entry.shape = std::move(shape);
    entry.object = std::make_unique<btCollisionObject>();
    entry.object->setCollisionShape(entry.shape.get());
    entry.object->setWorldTransform(PoseOf(position, rotation));
    entry.object->setUserPointer(reinterpret_cast<void*>(static_cast<intptr_t>(userData)));
    entry.object->setUserIndex(static_cast<int>(flags));
    entry.object->setUserIndex2(handle);
    entry.object->setCollisionFlags(entry.object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    entry.group = group & 31;
    entry.material = materialIndex;
    entry.actor = owner != nullptr ? actor : kNoKitActor;
    entry.local = PoseOf(position, rotation);
    m_Impl->AddToWorld(entry);
    ++m_Impl->count;
    if (owner != nullptr)
    {
        owner->shapes.push_back(handle);
        m_Impl->RebuildCompound(*owner);
        m_Impl->SyncShapeProxies(*owner);
    }
    return handle;
}

bool PhysicsKitScene::SetShapeGeometry(KitShapeHandle handle, const KitShapeDesc& desc)
{
    std::unique_ptr<btCollisionShape> shape = MakeShape(desc);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr || !shape)
        return false;
    m_Impl->world.removeCollisionObject(entry->object.get());
    entry->object->setCollisionShape(shape.get());
    entry->shape = std::move(shape);
    m_Impl->AddToWorld(*entry);
    if (Impl::Actor* owner = m_Impl->FindActor(entry->actor))
    {
        m_Impl->RebuildCompound(*owner);
        m_Impl->SyncShapeProxies(*owner);
    }
    return true;
}

void PhysicsKitScene::SetShapePose(KitShapeHandle handle, const KitVec3& position, const KitQuat& rotation)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr || !FiniteVec(position) || entry->actor >= 0)
        return;
    entry->object->setWorldTransform(PoseOf(position, rotation));
    m_Impl->poses[handle].Set(position, rotation);
    m_Impl->world.updateSingleAabb(entry->object.get());
}

void PhysicsKitScene::SetShapeGroup(KitShapeHandle handle, int group)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr || entry->group == (group & 31))
        return;
    m_Impl->world.removeCollisionObject(entry->object.get());
    entry->group = group & 31;
    m_Impl->AddToWorld(*entry);
    if (Impl::Actor* owner = m_Impl->FindActor(entry->actor))
        m_Impl->RebuildCompound(*owner);
}

void PhysicsKitScene::SetShapeFlags(KitShapeHandle handle, uint32_t flags)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return;
    const bool wasTrigger = (FlagsOf(*entry->object) & kKitTriggerFlags) != 0;
    entry->object->setUserIndex(static_cast<int>(flags));
    if (wasTrigger == ((flags & kKitTriggerFlags) != 0))
        return;
    m_Impl->world.removeCollisionObject(entry->object.get());
    m_Impl->AddToWorld(*entry);
    if (Impl::Actor* owner = m_Impl->FindActor(entry->actor))
        m_Impl->RebuildCompound(*owner);
}

uint32_t PhysicsKitScene::GetShapeFlags(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr ? FlagsOf(*entry->object) : 0u;
}

void PhysicsKitScene::SetShapeMaterial(KitShapeHandle handle, int materialIndex)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (Impl::Entry* entry = m_Impl->Find(handle))
        entry->material = materialIndex;
}

int PhysicsKitScene::GetShapeMaterial(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr ? entry->material : 0;
}

int64_t PhysicsKitScene::GetShapeUserData(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr ? static_cast<int64_t>(reinterpret_cast<intptr_t>(entry->object->getUserPointer())) : 0;
}

bool PhysicsKitScene::GetShapeWorldBounds(KitShapeHandle handle, KitBounds& bounds) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return false;
    btVector3 lo, hi;
    entry->shape->getAabb(entry->object->getWorldTransform(), lo, hi);
    bounds.min = FromBullet(lo);
    bounds.max = FromBullet(hi);
    return true;
}

void PhysicsKitScene::ReleaseShape(KitShapeHandle handle)
{
    if (m_Wheels)
        m_Wheels->Remove(handle);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return;
    m_Impl->world.removeCollisionObject(entry->object.get());
    Impl::Actor* owner = m_Impl->FindActor(entry->actor);
    if (owner != nullptr)
    {
        owner->shapes.erase(std::remove(owner->shapes.begin(), owner->shapes.end(), handle), owner->shapes.end());
        // The compound still points at the shape: rebuild it before the shape goes.
        entry->actor = kNoKitActor;
        m_Impl->RebuildCompound(*owner);
    }
    const btCollisionObject* object = entry->object.get();
    auto& last = m_Impl->lastContacts;
    last.erase(std::remove_if(last.begin(), last.end(),
                              [object](const Impl::PairKey& k) { return k.a == object || k.b == object; }),
               last.end());
    auto& triggers = m_Impl->lastTriggers;
    triggers.erase(std::remove_if(triggers.begin(), triggers.end(),
                                  [handle](const auto& t) { return t.first == handle || t.second == handle; }),
                   triggers.end());
    entry->object.reset();
    entry->shape.reset();
    entry->actor = kNoKitActor;
    m_Impl->freeHandles.push_back(handle);
    --m_Impl->count;
}

int PhysicsKitScene::GetShapeCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return m_Impl->count;
}

void PhysicsKitScene::SetActorLimit(int limit)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->actorLimit = limit > 0 ? limit : 0;
}

int PhysicsKitScene::GetActorLimit() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return m_Impl->actorLimit;
}

int PhysicsKitScene::GetActorCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    int statics = 0;
    for (const Impl::Entry& entry : m_Impl->entries)
        statics += entry.object && entry.actor < 0 ? 1 : 0;
    return statics + m_Impl->actorCount;
}

int PhysicsKitScene::GetStaticShapeCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    int statics = 0;
    for (const Impl::Entry& entry : m_Impl->entries)
        statics += entry.object && entry.actor < 0 ? 1 : 0;
    return statics;
}

bool PhysicsKitScene::RaycastClosest(const KitVec3& origin, const KitVec3& direction, float distance,
                                     uint32_t activeGroups, KitRayHit& hit) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    bool found = false;
    KitRayHit closest;
    m_Impl->Walk(origin, direction, distance, activeGroups, nullptr, &closest, found);
    if (found)
        hit = closest;
    return found;
}

void PhysicsKitScene::RaycastAll(const KitVec3& origin, const KitVec3& direction, float distance,
                                 uint32_t activeGroups, std::vector<KitRayHit>& hits) const
{
    hits.clear();
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    bool found = false;
    m_Impl->Walk(origin, direction, distance, activeGroups, &hits, nullptr, found);
}

bool PhysicsKitScene::RaycastShape(KitShapeHandle handle, const KitVec3& origin, const KitVec3& direction,
                                   float distance, KitRayHit& hit) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    btVector3 from, to, unit;
    float length = 0.0f;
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
    btCapsuleShape capsule(std::max(radius, 1e-6f), length);
    // The kit's capsule lies along Y: turn Y onto the segment.
    btQuaternion turn = btQuaternion::getIdentity();
    if (length > 1e-6f)
    {
        const btVector3 up(0.0f, 1.0f, 0.0f);
        const btVector3 along = axis / length;
        const btVector3 c = up.cross(along);
        const float d = up.dot(along);
        if (d < -0.999999f)
            turn = btQuaternion(btVector3(1.0f, 0.0f, 0.0f), SIMD_PI);
        else
            turn = btQuaternion(c.x(), c.y(), c.z(), 1.0f + d).normalized();
    }
    const btVector3 centre = (a + b) * 0.5f;
    const btTransform start(turn, centre);
    const btTransform end(turn, centre + move);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    SweepClosest result(start.getOrigin(), end.getOrigin(), activeGroups);
    m_Impl->world.convexSweepTest(&capsule, start, end, result, 0.0f);
    if (!result.hasHit())
        return false;
    hit.point = FromBullet(result.m_hitPointWorld);
    btVector3 normal = result.m_hitNormalWorld;
    if (normal.length2() > 0.0f)
        normal.normalize();
    hit.normal = FromBullet(normal);
    hit.fraction = result.m_closestHitFraction;
    hit.userData = static_cast<int64_t>(reinterpret_cast<intptr_t>(result.m_hitCollisionObject->getUserPointer()));
    return true;
}

int PhysicsKitScene::OverlapAABBShapes(const KitBounds& box, uint32_t activeGroups, bool /*staticOnly*/,
                                       KitShapeHandle* shapes, int maxShapes) const
{
    if (shapes == nullptr || maxShapes <= 0 || !FiniteVec(box.min) || !FiniteVec(box.max))
        return 0;
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    AabbCollector collector(activeGroups, shapes, maxShapes);
    const_cast<btDbvtBroadphase&>(m_Impl->broadphase).aabbTest(ToBullet(box.min), ToBullet(box.max), collector);
    return collector.m_Count;
}

void PhysicsKitScene::SetGravity(const KitVec3& gravity)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->world.setGravity(ToBullet(gravity));
}

KitVec3 PhysicsKitScene::GetGravity() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return FromBullet(m_Impl->world.getGravity());
}

void PhysicsKitScene::SetGroupCollisionFlag(int a, int b, bool collide)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const unsigned ga = static_cast<unsigned>(a) & 31u;
    const unsigned gb = static_cast<unsigned>(b) & 31u;
    if (collide)
    {
        m_Impl->filter.table[ga] |= 1u << gb;
        m_Impl->filter.table[gb] |= 1u << ga;
    }
    else
    {
        m_Impl->filter.table[ga] &= ~(1u << gb);
        m_Impl->filter.table[gb] &= ~(1u << ga);
    }
}

bool PhysicsKitScene::GetGroupCollisionFlag(int a, int b) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return ((m_Impl->filter.table[static_cast<unsigned>(a) & 31u] >> (static_cast<unsigned>(b) & 31u)) & 1u) != 0;
}

void PhysicsKitScene::SetActorGroupPairFlags(int a, int b, uint32_t flags)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->pairFlags[a & 31][b & 31] = flags;
    m_Impl->pairFlags[b & 31][a & 31] = flags;
}

uint32_t PhysicsKitScene::GetActorGroupPairFlags(int a, int b) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return m_Impl->pairFlags[a & 31][b & 31];
}

int PhysicsKitScene::CreateMaterial(const KitMaterialDesc& desc)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    for (size_t i = 1; i < m_Impl->materials.size(); ++i)
    {
        if (!m_Impl->materialLive[i])
        {
            m_Impl->materials[i] = desc;
            m_Impl->materialLive[i] = true;
            return static_cast<int>(i);
        }
    }
    m_Impl->materials.push_back(desc);
    m_Impl->materialLive.push_back(true);
    return static_cast<int>(m_Impl->materials.size() - 1);
}

void PhysicsKitScene::ReleaseMaterial(int index)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (index > 0 && index < static_cast<int>(m_Impl->materials.size()))
        m_Impl->materialLive[index] = false;
}

bool PhysicsKitScene::LoadMaterial(int index, const KitMaterialDesc& desc)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (index < 0 || index >= static_cast<int>(m_Impl->materials.size()) || !m_Impl->materialLive[index])
        return false;
    m_Impl->materials[index] = desc;
    return true;
}

bool PhysicsKitScene::SaveMaterial(int index, KitMaterialDesc& desc) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (index < 0 || index >= static_cast<int>(m_Impl->materials.size()) || !m_Impl->materialLive[index])
        return false;
    desc = m_Impl->materials[index];
    return true;
}

int PhysicsKitScene::GetMaterialCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return static_cast<int>(std::count(m_Impl->materialLive.begin(), m_Impl->materialLive.end(), true));
}

// --- Dynamic actors ---

void PhysicsKitScene::Impl::RebuildCompound(Actor& actor)
{
    if (actor.inWorld)
    {
        world.removeRigidBody(actor.body.get());
        actor.inWorld = false;
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(actor.shapes.size()));
    actor.solid.clear();
    int group = -1;
    for (KitShapeHandle handle : actor.shapes)
    {
        Entry* entry = Find(handle);
        // Triangle meshes stay query shapes on a moving body: they have no inside to collide with.
        if (entry == nullptr || (FlagsOf(*entry->object) & kKitTriggerFlags) != 0 ||
            entry->shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE ||
            entry->shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
            continue;
        compound->addChildShape(entry->local, entry->shape.get());
        actor.solid.push_back(handle);
        if (group < 0)
            group = entry->group;
    }
    actor.body->setCollisionShape(compound.get());
    actor.compound = std::move(compound);
    if (!actor.solid.empty())
    {
        world.addRigidBody(actor.body.get(), GroupBit(group), -1);
        actor.inWorld = true;
        ApplyBodyState(actor);
    }
}

// Pushes the engine's view of the body (flags, mass, damping, sleep) into Bullet.
void PhysicsKitScene::Impl::ApplyBodyState(Actor& actor)
{
    btRigidBody& body = *actor.body;
    const uint32_t flags = actor.desc.flags;
    const bool kinematic = (flags & kKitBodyKinematic) != 0;
    int cf = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic)
        cf |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(cf);
    if (kinematic)
    {
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        const KitVec3& i = actor.desc.inertia;
        body.setMassProps(std::max(actor.desc.mass, 1e-7f), btVector3(i.x, i.y, i.z));
        if (body.getActivationState() == DISABLE_DEACTIVATION)
            body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    body.setDamping(std::clamp(actor.desc.linearDamping, 0.0f, 1.0f), std::clamp(actor.desc.angularDamping, 0.0f, 1.0f));
    if ((flags & kKitBodyDisableGravity) != 0 || kinematic)
    {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    else
    {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(world.getGravity());
    }
    body.setLinearFactor(btVector3((flags & kKitBodyFrozenPosX) ? 0.0f : 1.0f, (flags & kKitBodyFrozenPosY) ? 0.0f : 1.0f,
                                   (flags & kKitBodyFrozenPosZ) ? 0.0f : 1.0f));
    body.setAngularFactor(btVector3((flags & kKitBodyFrozenRotX) ? 0.0f : 1.0f,
                                    (flags & kKitBodyFrozenRotY) ? 0.0f : 1.0f,
                                    (flags & kKitBodyFrozenRotZ) ? 0.0f : 1.0f));
    body.setSleepingThresholds(sleepLinear, sleepAngular);
    if (actor.desc.continuous && actor.compound)
    {
        btVector3 centre;
        btScalar radius = 0.0f;
        actor.compound->getBoundingSphere(centre, radius);
        body.setCcdMotionThreshold(radius * 0.5f);
        body.setCcdSweptSphereRadius(radius * 0.2f);
    }
    else
    {
        body.setCcdMotionThreshold(0.0f);
    }
}

void PhysicsKitScene::Impl::SyncShapeProxies(Actor& actor)
{
    const btTransform& pose = actor.body->getWorldTransform();
    for (KitShapeHandle handle : actor.shapes)
    {
        Entry* entry = Find(handle);
        if (entry == nullptr)
            continue;
        const btTransform world_ = pose * entry->local;
        entry->object->setWorldTransform(world_);
        const btQuaternion q = world_.getRotation();
        poses[static_cast<size_t>(handle)].Set(FromBullet(world_.getOrigin()), KitQuat{q.x(), q.y(), q.z(), q.w()});
        world.updateSingleAabb(entry->object.get());
    }
}

namespace
{
struct PairSide
{
    KitActorHandle actor = kNoKitActor;
    KitShapeHandle firstShape = kNoKitShape;
    int group = 0;
};
} // namespace

void PhysicsKitScene::Impl::BuildReports(float dt)
{
    contactReports.clear();
    triggerReports.clear();
    auto sideOf = [&](const btCollisionObject* object, int childIndex, KitShapeHandle& shape) {
        PairSide side;
        const int index = object->getUserIndex2();
        if (index < 0)
        {
            side.actor = -1 - index;
            const Actor* actor = FindActor(side.actor);
            side.group = actor != nullptr ? actor->group : 0;
            side.firstShape = actor != nullptr && !actor->shapes.empty() ? actor->shapes.front() : kNoKitShape;
            shape = actor != nullptr && childIndex >= 0 && childIndex < static_cast<int>(actor->solid.size())
                        ? actor->solid[static_cast<size_t>(childIndex)]
                        : side.firstShape;
        }
        else
        {
            side.firstShape = index;
            shape = index;
            if (const Entry* entry = Find(index))
                side.group = entry->actorGroup;
        }
        return side;
    };

    std::vector<PairKey> touching;
    // Membership only; the vectors keep Bullet's order, so reports repeat from run to run.
    std::set<PairKey> touchingSet;
    const std::set<PairKey> lastSet(lastContacts.begin(), lastContacts.end());
    std::vector<std::pair<KitShapeHandle, KitShapeHandle>> triggers;
    std::map<PairKey, size_t> recordOf;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() == 0)
            continue;
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        if (a->getUserIndex2() >= 0 && b->getUserIndex2() >= 0)
            continue;
        // Triggers are static shapes here: an actor's trigger shapes are not part of its body.
        const bool triggerA = a->getUserIndex2() >= 0 && (FlagsOf(*a) & kKitTriggerFlags) != 0;
        const bool triggerB = b->getUserIndex2() >= 0 && (FlagsOf(*b) & kKitTriggerFlags) != 0;
        if (triggerA || triggerB)
        {
            const btManifoldPoint& p = manifold->getContactPoint(0);
            KitShapeHandle sa = kNoKitShape;
            KitShapeHandle sb = kNoKitShape;
            sideOf(a, p.m_index0, sa);
            sideOf(b, p.m_index1, sb);
            triggers.emplace_back(triggerA ? sa : sb, triggerA ? sb : sa);
            continue;
        }
        // A pair keeps the orientation it was first reported in; lookups ignore it.
        PairKey key{a, b};
        bool swapped = false;
        if (lastSet.count(PairKey{b, a}) != 0)
        {
            key = PairKey{b, a};
            swapped = true;
        }
        if (touchingSet.insert(key).second)
            touching.push_back(key);
        KitShapeHandle s0 = kNoKitShape;
        KitShapeHandle s1 = kNoKitShape;
        const PairSide side0 = sideOf(key.a, -1, s0);
        const PairSide side1 = sideOf(key.b, -1, s1);
        const uint32_t pairFlagsOf = pairFlags[side0.group & 31][side1.group & 31];
        const bool wasTouching = lastSet.count(key) != 0;
        const uint32_t events = (wasTouching ? kKitTouch : (kKitStartTouch | kKitTouch)) & pairFlagsOf;
        if (events == 0)
            continue;
        auto found = recordOf.find(key);
        if (found == recordOf.end())
        {
            KitContactReport report;
            report.events = events;
            report.actor0 = side0.actor;
            report.actor1 = side1.actor;
            report.firstShape0 = side0.firstShape;
            report.firstShape1 = side1.firstShape;
            const btVector3 va = key.a->getInternalType() == btCollisionObject::CO_RIGID_BODY
                                     ? static_cast<const btRigidBody*>(key.a)->getLinearVelocity()
                                     : btVector3(0, 0, 0);
            const btVector3 vb = key.b->getInternalType() == btCollisionObject::CO_RIGID_BODY
                                     ? static_cast<const btRigidBody*>(key.b)->getLinearVelocity()
                                     : btVector3(0, 0, 0);
            report.relativeVelocity = FromBullet(va - vb);
            found = recordOf.emplace(key, contactReports.size()).first;
            contactReports.push_back(std::move(report));
        }
        KitContactReport& report = contactReports[found->second];
        btVector3 normalForce = ToBullet(report.normalForce);
        btVector3 frictionForce = ToBullet(report.frictionForce);
        for (int c = 0; c < manifold->getNumContacts(); ++c)
        {
            const btManifoldPoint& p = manifold->getContactPoint(c);
            KitContactPoint point;
            sideOf(swapped ? b : a, swapped ? p.m_index1 : p.m_index0, point.shape0);
            sideOf(swapped ? a : b, swapped ? p.m_index0 : p.m_index1, point.shape1);
            // Bullet's normal points at body 0; ours at the record's first actor.
            const btVector3 normal = swapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
            point.normal = FromBullet(normal);
            point.point = FromBullet(swapped ? p.getPositionWorldOnB() : p.getPositionWorldOnA());
            if (dt > 0.0f)
            {
                normalForce += normal * (p.m_appliedImpulse / dt);
                frictionForce += (p.m_lateralFrictionDir1 * p.m_appliedImpulseLateral1 +
                                  p.m_lateralFrictionDir2 * p.m_appliedImpulseLateral2) /
                                 dt;
            }
            report.points.push_back(point);
        }
        report.normalForce = FromBullet(normalForce);
        report.frictionForce = FromBullet(frictionForce);
    }
    // Pairs that stopped touching (and whose objects still exist) end.
    for (const PairKey& key : lastContacts)
    {
        if (touchingSet.count(key) != 0)
            continue;
        KitShapeHandle s0 = kNoKitShape;
        KitShapeHandle s1 = kNoKitShape;
        const PairSide side0 = sideOf(key.a, -1, s0);
        const PairSide side1 = sideOf(key.b, -1, s1);
        if (!(kKitEndTouch & pairFlags[side0.group & 31][side1.group & 31]))
            continue;
        KitContactReport report;
        report.events = kKitEndTouch;
        report.actor0 = side0.actor;
        report.actor1 = side1.actor;
        report.firstShape0 = side0.firstShape;
        report.firstShape1 = side1.firstShape;
        contactReports.push_back(std::move(report));
    }
    lastContacts = std::move(touching);

    std::sort(triggers.begin(), triggers.end());
    triggers.erase(std::unique(triggers.begin(), triggers.end()), triggers.end());
    for (const auto& pair : triggers)
    {
        const bool stay = std::binary_search(lastTriggers.begin(), lastTriggers.end(), pair);
        const Entry* trigger = Find(pair.first);
        const uint32_t wanted = trigger != nullptr ? FlagsOf(*trigger->object) : 0u;
        const uint32_t status = stay ? kKitTriggerOnStay : kKitTriggerOnEnter;
        if ((wanted & status) != 0)
            triggerReports.push_back(KitTriggerReport{pair.first, pair.second, status});
    }
    for (const auto& pair : lastTriggers)
    {
        if (std::binary_search(triggers.begin(), triggers.end(), pair))
            continue;
        const Entry* trigger = Find(pair.first);
        if (trigger != nullptr && Find(pair.second) != nullptr && (FlagsOf(*trigger->object) & kKitTriggerOnLeave) != 0)
            triggerReports.push_back(KitTriggerReport{pair.first, pair.second, kKitTriggerOnLeave});
    }
    lastTriggers = std::move(triggers);
}

KitActorHandle PhysicsKitScene::CreateActor(const KitBodyDesc& desc, const KitVec3& position, const KitQuat& rotation,
                                            int64_t userData)
{
    if (!FiniteVec(position))
    {
        ReportKitMessage(KitMessageLevel::Warning, "Physics kit: actor descriptor refused (pose not finite)");
        return kNoKitActor;
    }
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (m_Impl->ActorLimitReached())
        return kNoKitActor;
    KitActorHandle handle;
    if (!m_Impl->freeActors.empty())
    {
        handle = m_Impl->freeActors.back();
        m_Impl->freeActors.pop_back();
    }
    else
    {
        handle = static_cast<KitActorHandle>(m_Impl->actors.size());
        m_Impl->actors.emplace_back();
    }
    auto actor = std::make_unique<Impl::Actor>();
    actor->desc = desc;
    actor->userData = userData;
    actor->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, 1e-7f), nullptr, actor->compound.get(),
                                                  ToBullet(desc.inertia));
    actor->body = std::make_unique<btRigidBody>(info);
    actor->body->setWorldTransform(PoseOf(position, rotation));
    actor->body->setUserIndex2(-1 - handle);
    actor->body->setCollisionFlags(actor->body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    actor->body->setUserPointer(reinterpret_cast<void*>(static_cast<intptr_t>(userData)));
    actor->body->setLinearVelocity(ToBullet(desc.linearVelocity));
    actor->body->setAngularVelocity(ToBullet(desc.angularVelocity));
    m_Impl->ApplyBodyState(*actor);
    if (desc.sleeping)
        actor->body->setActivationState(ISLAND_SLEEPING);
    m_Impl->actors[static_cast<size_t>(handle)] = std::move(actor);
    ++m_Impl->actorCount;
    return handle;
}

void PhysicsKitScene::ReleaseActor(KitActorHandle handle)
{
    std::vector<KitShapeHandle> shapes;
    {
        std::lock_guard<std::mutex> guard(m_Impl->lock);
        Impl::Actor* actor = m_Impl->FindActor(handle);
        if (actor == nullptr)
            return;
        shapes = actor->shapes;
    }
    for (KitShapeHandle shape : shapes)
        ReleaseShape(shape);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Actor* actor = m_Impl->FindActor(handle);
    if (m_Impl->joints)
        KitJointsActorReleased(*m_Impl->joints, actor->body.get());
    if (actor->inWorld)
        m_Impl->world.removeRigidBody(actor->body.get());
    const btCollisionObject* object = actor->body.get();
    auto& last = m_Impl->lastContacts;
    last.erase(std::remove_if(last.begin(), last.end(),
                              [object](const Impl::PairKey& k) { return k.a == object || k.b == object; }),
               last.end());
    m_Impl->actors[static_cast<size_t>(handle)].reset();
    m_Impl->freeActors.push_back(handle);
    --m_Impl->actorCount;
}

#define KIT_ACTOR_OR(value)                                                                                            \
    std::lock_guard<std::mutex> guard(m_Impl->lock);                                                                   \
    Impl::Actor* actor = m_Impl->FindActor(handle);                                                                    \
    if (actor == nullptr)                                                                                              \
    return value

bool PhysicsKitScene::SaveActorDesc(KitActorHandle handle, KitBodyDesc& desc) const
{
    KIT_ACTOR_OR(false);
    desc = actor->desc;
    desc.linearVelocity = FromBullet(actor->body->getLinearVelocity());
    desc.angularVelocity = FromBullet(actor->body->getAngularVelocity());
    desc.sleeping = actor->body->getActivationState() == ISLAND_SLEEPING;
    return true;
}

int64_t PhysicsKitScene::GetActorUserData(KitActorHandle handle) const
{
    KIT_ACTOR_OR(0);
    return actor->userData;
}

std::vector<KitShapeHandle> PhysicsKitScene::GetActorShapes(KitActorHandle handle) const
{
    KIT_ACTOR_OR({});
    return actor->shapes;
}

KitActorHandle PhysicsKitScene::GetShapeActor(KitShapeHandle shape) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(shape);
    return entry != nullptr ? entry->actor : kNoKitActor;
}

void PhysicsKitScene::SetShapeLocalPose(KitShapeHandle shape, const KitVec3& position, const KitQuat& rotation)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(shape);
    if (entry == nullptr || entry->actor < 0 || !FiniteVec(position))
        return;
    entry->local = PoseOf(position, rotation);
    Impl::Actor* actor = m_Impl->FindActor(entry->actor);
    const auto child = std::find(actor->solid.begin(), actor->solid.end(), shape);
    if (child != actor->solid.end())
        actor->compound->updateChildTransform(static_cast<int>(child - actor->solid.begin()), entry->local);
    m_Impl->SyncShapeProxies(*actor);
}

void PhysicsKitScene::SetActorGlobalPose(KitActorHandle handle, const KitVec3& position, const KitQuat& rotation)
{
    KIT_ACTOR_OR();
    if (!FiniteVec(position))
        return;
    const btTransform pose = PoseOf(position, rotation);
    actor->body->setWorldTransform(pose);
    actor->body->setInterpolationWorldTransform(pose);
    actor->hasTarget = false;
    if (actor->inWorld)
        m_Impl->world.updateSingleAabb(actor->body.get());
    m_Impl->SyncShapeProxies(*actor);
}

void PhysicsKitScene::SetActorGlobalPosition(KitActorHandle handle, const KitVec3& position)
{
    KitVec3 p;
    KitQuat q;
    GetActorGlobalPose(handle, p, q);
    SetActorGlobalPose(handle, position, q);
}

void PhysicsKitScene::SetActorGlobalRotation(KitActorHandle handle, const KitQuat& rotation)
{
    KitVec3 p;
    KitQuat q;
    GetActorGlobalPose(handle, p, q);
    SetActorGlobalPose(handle, p, rotation);
}

void PhysicsKitScene::MoveActorGlobalPose(KitActorHandle handle, const KitVec3& position, const KitQuat& rotation)
{
    bool kinematic = false;
    {
        KIT_ACTOR_OR();
        kinematic = (actor->desc.flags & kKitBodyKinematic) != 0;
        if (kinematic && FiniteVec(position))
        {
            actor->target = PoseOf(position, rotation);
            actor->hasTarget = true;
        }
    }
    if (!kinematic)
        SetActorGlobalPose(handle, position, rotation);
}

void PhysicsKitScene::GetActorGlobalPose(KitActorHandle handle, KitVec3& position, KitQuat& rotation) const
{
    KIT_ACTOR_OR();
    const btTransform& pose = actor->hasTarget ? actor->target : actor->body->getWorldTransform();
    position = FromBullet(pose.getOrigin());
    const btQuaternion q = pose.getRotation();
    rotation = KitQuat{q.x(), q.y(), q.z(), q.w()};
}

void PhysicsKitScene::SetActorLinearVelocity(KitActorHandle handle, const KitVec3& velocity)
{
    KIT_ACTOR_OR();
    if (FiniteVec(velocity) && (actor->desc.flags & kKitBodyKinematic) == 0)
        actor->body->setLinearVelocity(ToBullet(velocity));
}

KitVec3 PhysicsKitScene::GetActorLinearVelocity(KitActorHandle handle) const
{
    KIT_ACTOR_OR({});
    return FromBullet(actor->body->getLinearVelocity());
}

void PhysicsKitScene::SetActorAngularVelocity(KitActorHandle handle, const KitVec3& velocity)
{
    KIT_ACTOR_OR();
    if (FiniteVec(velocity) && (actor->desc.flags & kKitBodyKinematic) == 0)
        actor->body->setAngularVelocity(ToBullet(velocity));
}

KitVec3 PhysicsKitScene::GetActorAngularVelocity(KitActorHandle handle) const
{
    KIT_ACTOR_OR({});
    return FromBullet(actor->body->getAngularVelocity());
}

void PhysicsKitScene::AddActorForce(KitActorHandle handle, const KitVec3& force, int mode, bool wake)
{
    KIT_ACTOR_OR();
    if ((actor->desc.flags & kKitBodyKinematic) != 0 || !FiniteVec(force))
        return;
    btRigidBody& body = *actor->body;
    const btVector3 f = ToBullet(force);
    const float mass = std::max(actor->desc.mass, 1e-7f);
    switch (mode)
    {
    case 1: body.applyCentralImpulse(f); break;
    case 2: body.setLinearVelocity(body.getLinearVelocity() + f * body.getLinearFactor()); break;
    case 3: body.applyCentralForce(f * mass); break;
    default: body.applyCentralForce(f); break;
    }
    if (wake)
        body.activate(true);
}

void PhysicsKitScene::AddActorTorque(KitActorHandle handle, const KitVec3& torque, int mode, bool wake)
{
    KIT_ACTOR_OR();
    if ((actor->desc.flags & kKitBodyKinematic) != 0 || !FiniteVec(torque))
        return;
    btRigidBody& body = *actor->body;
    const btVector3 t = ToBullet(torque);
    switch (mode)
    {
    case 1: body.applyTorqueImpulse(t); break;
    case 2: body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor()); break;
    case 3: body.applyTorque(body.getInvInertiaTensorWorld().inverse() * t); break;
    default: body.applyTorque(t); break;
    }
    if (wake)
        body.activate(true);
}

void PhysicsKitScene::SetActorMass(KitActorHandle handle, float mass)
{
    KIT_ACTOR_OR();
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return;
    actor->desc.mass = mass;
    m_Impl->ApplyBodyState(*actor);
}

float PhysicsKitScene::GetActorMass(KitActorHandle handle) const
{
    KIT_ACTOR_OR(0.0f);
    return actor->desc.mass;
}

void PhysicsKitScene::SetActorMassSpaceInertia(KitActorHandle handle, const KitVec3& inertia)
{
    KIT_ACTOR_OR();
    if (!FiniteVec(inertia))
        return;
    actor->desc.inertia = inertia;
    m_Impl->ApplyBodyState(*actor);
}

KitVec3 PhysicsKitScene::GetActorMassSpaceInertia(KitActorHandle handle) const
{
    KIT_ACTOR_OR({});
    return actor->desc.inertia;
}

void PhysicsKitScene::UpdateActorMassFromShapes(KitActorHandle handle, float totalMass)
{
    KIT_ACTOR_OR();
    if (!(totalMass > 0.0f) || !std::isfinite(totalMass))
        return;
    actor->desc.mass = totalMass;
    btVector3 inertia(1.0f, 1.0f, 1.0f);
    if (actor->compound->getNumChildShapes() > 0)
        actor->compound->calculateLocalInertia(totalMass, inertia);
    actor->desc.inertia = FromBullet(inertia);
    m_Impl->ApplyBodyState(*actor);
}

void PhysicsKitScene::SetActorDamping(KitActorHandle handle, float linear, float angular)
{
    KIT_ACTOR_OR();
    if (std::isfinite(linear))
        actor->desc.linearDamping = linear;
    if (std::isfinite(angular))
        actor->desc.angularDamping = angular;
    m_Impl->ApplyBodyState(*actor);
}

void PhysicsKitScene::RaiseActorFlag(KitActorHandle handle, uint32_t flag)
{
    KIT_ACTOR_OR();
    actor->desc.flags |= flag;
    m_Impl->ApplyBodyState(*actor);
}

void PhysicsKitScene::ClearActorFlag(KitActorHandle handle, uint32_t flag)
{
    KIT_ACTOR_OR();
    actor->desc.flags &= ~flag;
    if ((flag & kKitBodyKinematic) != 0)
        actor->hasTarget = false;
    m_Impl->ApplyBodyState(*actor);
}

bool PhysicsKitScene::ReadActorFlag(KitActorHandle handle, uint32_t flag) const
{
    KIT_ACTOR_OR(false);
    return (actor->desc.flags & flag) != 0;
}

void PhysicsKitScene::SetActorContinuous(KitActorHandle handle, bool continuous)
{
    KIT_ACTOR_OR();
    actor->desc.continuous = continuous;
    m_Impl->ApplyBodyState(*actor);
}

void PhysicsKitScene::WakeActor(KitActorHandle handle)
{
    KIT_ACTOR_OR();
    if ((actor->desc.flags & kKitBodyKinematic) == 0)
        actor->body->activate(true);
}

void PhysicsKitScene::PutActorToSleep(KitActorHandle handle)
{
    KIT_ACTOR_OR();
    if ((actor->desc.flags & kKitBodyKinematic) != 0)
        return;
    actor->body->setActivationState(ISLAND_SLEEPING);
    actor->body->setLinearVelocity(btVector3(0, 0, 0));
    actor->body->setAngularVelocity(btVector3(0, 0, 0));
}

bool PhysicsKitScene::IsActorSleeping(KitActorHandle handle) const
{
    KIT_ACTOR_OR(true);
    return actor->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsKitScene::SetStaticShapeActorGroup(KitShapeHandle handle, int group)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (Impl::Entry* entry = m_Impl->Find(handle); entry != nullptr && entry->actor < 0)
        entry->actorGroup = group & 31;
}

int PhysicsKitScene::GetStaticShapeActorGroup(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr && entry->actor < 0 ? entry->actorGroup : 0;
}

void PhysicsKitScene::SetActorGroup(KitActorHandle handle, int group)
{
    KIT_ACTOR_OR();
    actor->group = group & 31;
}

int PhysicsKitScene::GetActorGroup(KitActorHandle handle) const
{
    KIT_ACTOR_OR(0);
    return actor->group;
}

#undef KIT_ACTOR_OR

int PhysicsKitScene::GetDynamicActorCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return m_Impl->actorCount;
}

void PhysicsKitScene::SetSolverIterationCount(int count)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->world.getSolverInfo().m_numIterations = std::clamp(count, 1, 255);
}

void PhysicsKitScene::SetMaxAngularVelocity(float value)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (value > 0.0f && std::isfinite(value))
        m_Impl->maxAngularVelocity = value;
}

void PhysicsKitScene::SetSleepThresholds(float linear, float angular)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (std::isfinite(linear) && std::isfinite(angular))
    {
        m_Impl->sleepLinear = std::max(0.0f, linear);
        m_Impl->sleepAngular = std::max(0.0f, angular);
        for (auto& actor : m_Impl->actors)
            if (actor)
                actor->body->setSleepingThresholds(m_Impl->sleepLinear, m_Impl->sleepAngular);
    }
}

btDiscreteDynamicsWorld& KitSceneAccess::World(const PhysicsKitScene& scene) { return scene.m_Impl->world; }

btRigidBody* KitSceneAccess::Body(const PhysicsKitScene& scene, KitActorHandle actor)
{
    const PhysicsKitScene::Impl::Actor* entry = scene.m_Impl->FindActor(actor);
    return entry != nullptr ? entry->body.get() : nullptr;
}

KitJointSet& KitSceneAccess::Joints(const PhysicsKitScene& scene)
{
    if (!scene.m_Impl->joints)
        scene.m_Impl->joints = MakeKitJointSet(scene.m_Impl->world);
    return *scene.m_Impl->joints;
}

std::mutex& KitSceneAccess::Lock(const PhysicsKitScene& scene) { return scene.m_Impl->lock; }

KitWheelSet& PhysicsKitScene::Wheels()
{
    if (!m_Wheels)
        m_Wheels = std::make_unique<KitWheelSet>();
    return *m_Wheels;
}

void PhysicsKitScene::Simulate(float dt)
{
    // The wheels query the scene and push their actors before the step takes the lock.
    if (m_Wheels)
        m_Wheels->BeforeStep(*this, std::isfinite(dt) ? dt : 0.0f);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    for (auto& actor : m_Impl->actors)
    {
        if (!actor || !actor->hasTarget)
            continue;
        // A kinematic target is reached over the step, so touching bodies see its speed.
        btRigidBody& body = *actor->body;
        if (dt > 0.0f)
        {
            btVector3 linear, angular;
            btTransformUtil::calculateVelocity(body.getWorldTransform(), actor->target, dt, linear, angular);
            body.setInterpolationLinearVelocity(linear);
            body.setInterpolationAngularVelocity(angular);
        }
        body.setWorldTransform(actor->target);
        body.setInterpolationWorldTransform(actor->target);
        actor->hasTarget = false;
        actor->proxiesAtRest = false;
    }
    if (m_Impl->joints)
        KitJointsBeforeStep(*m_Impl->joints, dt);
    Impl::s_Stepping = m_Impl.get();
    if (dt > 0.0f)
        m_Impl->world.stepSimulation(dt, 0, dt);
    else
        m_Impl->world.performDiscreteCollisionDetection();
    Impl::s_Stepping = nullptr;
    for (auto& actor : m_Impl->actors)
    {
        if (!actor)
            continue;
        btRigidBody& body = *actor->body;
        const bool resting = !body.isActive();
        if (resting && actor->proxiesAtRest)
            continue;
        actor->proxiesAtRest = resting;
        const btVector3 w = body.getAngularVelocity();
        const float a = w.length();
        if (a > m_Impl->maxAngularVelocity)
            body.setAngularVelocity(w * (m_Impl->maxAngularVelocity / a));
        m_Impl->SyncShapeProxies(*actor);
    }
    m_Impl->BuildReports(dt);
}

const std::vector<KitContactReport>& PhysicsKitScene::GetContactReports() const { return m_Impl->contactReports; }

const std::vector<KitTriggerReport>& PhysicsKitScene::GetTriggerReports() const { return m_Impl->triggerReports; }

// --- SDK ---

PhysicsKitSDK::PhysicsKitSDK()
{
    std::fill(std::begin(m_Parameters), std::end(m_Parameters), 0.0f);
    // The kit's own defaults for the parameters the engine reads back.
    m_Parameters[1] = 0.01f;
    m_Parameters[2] = 0.0225f;
    m_Parameters[3] = 0.0196f;
    m_Parameters[4] = -2.0f;
    m_Parameters[7] = 7.0f;
}

std::unique_ptr<PhysicsKitSDK> PhysicsKitSDK::Create(uint32_t version, const KitAllocator* allocator,
                                                     KitOutputStream output)
{
    if (output != nullptr)
        SetKitOutputStream(output);
    if (version != kVersion)
    {
        ReportKitMessage(KitMessageLevel::Error, "Physics kit version mismatch: the SDK was not created");
        return nullptr;
    }
    if (allocator != nullptr)
        SetKitAllocator(allocator);
    return std::unique_ptr<PhysicsKitSDK>(new PhysicsKitSDK());
}

void PhysicsKitSDK::SetParameter(int parameter, float value)
{
    if (parameter >= 0 && parameter < kParameterCount)
        m_Parameters[parameter] = value;
}

float PhysicsKitSDK::GetParameter(int parameter) const
{
    return parameter >= 0 && parameter < kParameterCount ? m_Parameters[parameter] : 0.0f;
}
} // namespace physicskit
