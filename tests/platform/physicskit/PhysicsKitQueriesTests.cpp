// The kit's queries beyond single axis-aligned boxes: rotated boxes, spheres and capsules
// against a sphere-tracing ray test written here, shape flags, single-shape rays, box
// overlaps, capsule sweeps, very long rays, scene tables, materials and SDK parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"

namespace
{
using namespace physicskit;

// Group g is selected by bit 1u << g, so this mask lets all 32 groups through.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// The reference calculation runs in double, which keeps its own rounding far below the 1e-4
// allowed between it and the kit.
struct D3
{
    double x, y, z;
};
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(D3 a) { return std::sqrt(Dot(a, a)); }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Rotates by a unit quaternion (or its inverse).
D3 Rotate(const KitQuat& q, D3 v, bool inverse = false)
{
    // Negating the vector part gives the conjugate, which is the inverse only for a unit
    // quaternion.
    const D3 u{inverse ? -q.x : q.x, inverse ? -q.y : q.y, inverse ? -q.z : q.z};
    // This is the short form v + w * t + u x t with t = 2 * (u x v). A quarter turn about z has u
    // = (0, 0, 0.707) and w = 0.707: for v = (1, 0, 0), t is (0, 1.414, 0), and the sum (1, 0, 0)
    // + (0, 1, 0) + (-1, 0, 0) gives (0, 1, 0).
    const D3 t = Cross(u, v) * 2.0;
    return v + t * q.w + Cross(u, t);
}

// A placed shape and its signed distance in its own frame.
struct Placed
{
    KitShapeDesc desc;
    D3 position;
    KitQuat rotation;
    // Distance ignores the group; the test applies the ray's mask before it traces a shape.
    int group;

    // The result is positive outside, zero on the surface and negative inside. The world point is
    // turned back into the shape's frame, so each formula below can assume a shape centred at the
    // origin and aligned with the axes.
    double Distance(D3 world) const
    {
        const D3 p = Rotate(rotation, world - position, true);
        switch (desc.kind)
        {
        case KitShapeKind::Box:
        {
            // Each component tells how far the point lies beyond the pair of faces on that axis,
            // negative when it is between them.
            const D3 q{std::fabs(p.x) - desc.halfExtents.x, std::fabs(p.y) - desc.halfExtents.y,
                       std::fabs(p.z) - desc.halfExtents.z};
            const D3 outside{std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0)};
            // Outside, the positive parts form the distance to the nearest face, edge or corner:
            // with half extents of 1, (4, 5, 0) gives q = (3, 4, -1) and 5. Inside, the first term
            // is 0 and the largest component is the nearest face: (0.5, 0, 0) gives -0.5.
            return Len(outside) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0);
        }
        case KitShapeKind::Sphere:
            return Len(p) - desc.radius;
        case KitShapeKind::Capsule:
        {
            // The height runs from tip to tip, so the core segment is what remains without the
            // caps: radius 0.5 and height 3 give 1 on each side. A height below the diameter is
            // held at 0, which makes the capsule a sphere.
            const double half = std::max(0.0, desc.height / 2.0 - desc.radius);
            double a[3] = {p.x, p.y, p.z};
            // Taking off the clamped coordinate leaves the offset from the nearest point of the
            // core. With half = 1, a value of 1.4 along the axis becomes 0.4 and one of -0.3
            // becomes 0.
            a[desc.axis] -= std::clamp(a[desc.axis], -half, half);
            return Len(D3{a[0], a[1], a[2]}) - desc.radius;
        }
        case KitShapeKind::TriangleMesh:
        case KitShapeKind::HeightField:
        case KitShapeKind::ConvexHull:
            // Not among the shapes this test places.
            break;
        }
        // So large a distance carries the tracer past its range in one step, so such a shape reads
        // as a miss.
        return 1e9;
    }
    // The normal is the gradient of Distance by central differences. The division by 2h is left
    // out, since the last line scales the result to unit length anyway. It has no value where the
    // gradient vanishes, as at the centre of a sphere.
    D3 Normal(D3 world) const
    {
        // The step works only in double: near 15 neighbouring floats are about 1e-6 apart, and a
        // shift of 1e-7 would be lost.
        const double h = 1e-7;
        const D3 n{Distance(world + D3{h, 0, 0}) - Distance(world - D3{h, 0, 0}),
                   Distance(world + D3{0, h, 0}) - Distance(world - D3{0, h, 0}),
                   Distance(world + D3{0, 0, h}) - Distance(world - D3{0, 0, h})};
        return n * (1.0 / Len(n));
    }
};

// Sphere tracing: the entry distance, -1 for a miss, -2 when the ray grazes the shape or
// starts inside (left out: the answer is ill-conditioned there).
double TraceEntry(const Placed& shape, D3 origin, D3 dir, double maxDistance)
{
    if (shape.Distance(origin) <= 1e-6)
        return -2.0;
    // Each step moves on by the distance to the surface, which can never jump over it. That holds
    // only while dir has unit length.
    double t = 0.0;
    double closest = 1e30;
    for (int step = 0; step < 4000 && t <= maxDistance; ++step)
    {
        const double d = shape.Distance(origin + dir * t);
        // A hit is taken within 1e-9 of the surface. Ordinary hits have a small closest value too,
        // so the step count has to tell them from a ray that crept along the surface.
        if (d < 1e-9)
            return closest < 1e-3 && d > -1e-9 && step > 3000 ? -2.0 : t;
        closest = std::min(closest, d);
        t += d;
        // More than 2000 steps and still within 1e-3 means the ray runs almost along the surface,
        // so it is given up as grazing.
        if (d < 1e-3 && step > 2000)
            return -2.0;
    }
    // A ray that never came within 1e-3 is a plain miss; one that came closer without entering
    // could be judged either way and is left out.
    return closest < 1e-3 ? -2.0 : -1.0;
}

KitQuat RandomRotation(std::mt19937& random)
{
    // Four independent normal values scaled to unit length spread evenly over all rotations, which
    // uniform values would not do.
    std::normal_distribution<double> n(0.0, 1.0);
    D3 v{n(random), n(random), n(random)};
    double w = n(random);
    const double l = std::sqrt(Dot(v, v) + w * w);
    return KitQuat{static_cast<float>(v.x / l), static_cast<float>(v.y / l), static_cast<float>(v.z / l),
                   static_cast<float>(w / l)};
}

// The rotation as the kit keeps it: normalised in single precision.
KitQuat Normalised(KitQuat q)
{
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return KitQuat{q.x / l, q.y / l, q.z / l, q.w / l};
}

TEST(PhysicsKitQueries, RandomRotatedShapesAgreeWithSphereTracing)
{
    // The constant seed repeats the same shapes and rays in every run with a given standard
    // library, so a failing ray number can be found again.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> place(-15.0f, 15.0f);
    std::uniform_real_distribution<float> size(0.3f, 2.5f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    PhysicsKitScene scene;
    std::vector<Placed> shapes;
    for (int i = 0; i < 45; ++i)
    {
        KitShapeDesc desc;
        desc.kind = static_cast<KitShapeKind>(i % 3);
        desc.halfExtents = {size(random), size(random), size(random)};
        desc.radius = size(random) * 0.6f;
        // The height exceeds the diameter by 0.6 to 5, so each random capsule has a straight part.
        desc.height = desc.radius * 2.0f + size(random) * 2.0f;
        // Capsules come at i = 2, 5, 8 and so on. The even ones stand along axis 1 and the odd
        // ones lie along axis 2: for i = 5, 5 / 2 = 2 and 2 % 3 = 2.
        desc.axis = i % 2 == 0 ? 1 : (i / 2) % 3;
        const KitVec3 position{place(random), place(random), place(random)};
        const KitQuat rotation = Normalised(RandomRotation(random));
        const int group = i % 5;
        // The handle has to equal i, and the user data is 100 + i, so a hit leads back to its
        // entry in shapes by subtracting 100.
        ASSERT_EQ(scene.CreateShape(desc, position, rotation, group, 100 + i), i);
        shapes.push_back({desc, {position.x, position.y, position.z}, rotation, group});
    }
    int compared = 0;
    for (int ray = 0; ray < 600; ++ray)
    {
        const KitVec3 origin{place(random) * 2.0f, place(random) * 2.0f, place(random) * 2.0f};
        KitVec3 d{unit(random), unit(random), unit(random)};
        // Most rays aim near a shape so that many of them hit.
        if (ray % 4 != 3)
        {
            const D3& target = shapes[static_cast<size_t>(ray) % shapes.size()].position;
            // The ray goes to the centre of the target, moved by up to 1 on each axis, so it meets
            // the surface at varied angles. Each fourth ray keeps its random direction.
            d = {static_cast<float>(target.x) - origin.x + unit(random), static_cast<float>(target.y) - origin.y + unit(random),
                 static_cast<float>(target.z) - origin.z + unit(random)};
        }
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length < 0.1f)
            continue;
        d = {d.x / length, d.y / length, d.z / length};
        // Each fourth ray sees only groups 0 and 1, the others see every group.
        const uint32_t mask = ray % 4 == 0 ? 0x3u : kAll;
        const double reach = 90.0;
        const D3 o{origin.x, origin.y, origin.z};
        // A direction normalised in float is off unit length by about 1e-7. It is scaled again in
        // double because TraceEntry takes its steps as true distances.
        const D3 dir = D3{d.x, d.y, d.z} * (1.0 / Len(D3{d.x, d.y, d.z}));
        // One unclear shape drops the whole ray, since the number of hits could no longer be
        // compared.
        bool skip = false;
        std::vector<std::pair<double, int>> expected;
        for (size_t i = 0; i < shapes.size() && !skip; ++i)
        {
            if ((mask & (1u << shapes[i].group)) == 0)
                continue;
            const double t = TraceEntry(shapes[i], o, dir, reach);
            skip = t == -2.0;
            // Nearly tangent entries are ill-conditioned too.
            if (t > 0.0 && std::fabs(Dot(shapes[i].Normal(o + dir * t), dir)) < 0.05)
                skip = true;
            // Misses return -1 and add nothing. Masked shapes never get here, so expected holds
            // just what RaycastAll should report.
            if (t >= 0.0)
                expected.push_back({t, static_cast<int>(i)});
        }
        if (skip)
            continue;
        std::sort(expected.begin(), expected.end());
        std::vector<KitRayHit> hits;
        scene.RaycastAll(origin, d, static_cast<float>(reach), mask, hits);
        std::vector<std::pair<double, int>> got;
        for (const KitRayHit& hit : hits)
            got.push_back({hit.distance, static_cast<int>(hit.userData) - 100});
        // Both lists are put in order of distance and then index, so the test does not depend on
        // the order in which RaycastAll reports.
        std::sort(got.begin(), got.end());
        // The sizes must match before the loop below, which indexes expected by positions in got.
        ASSERT_EQ(got.size(), expected.size()) << "ray " << ray;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].second, expected[i].second) << "ray " << ray;
            EXPECT_NEAR(got[i].first, expected[i].first, 1e-4) << "ray " << ray;
        }
        KitRayHit first;
        // The closest ray has to agree on a miss as well, so this comes before rays without hits
        // are dropped.
        ASSERT_EQ(scene.RaycastClosest(origin, d, static_cast<float>(reach), mask, first), !expected.empty());
        if (expected.empty())
            continue;
        const Placed& shape = shapes[expected.front().second];
        EXPECT_EQ(first.userData, 100 + expected.front().second);
        EXPECT_NEAR(first.distance, expected.front().first, 1e-4);
        const D3 at = o + dir * expected.front().first;
        // Normals at box edges are not defined: compare away from them.
        const D3 local = Rotate(shape.rotation, at - shape.position, true);
        // The sum counts the axes on which the point lies on a face plane. One is the inside of a
        // face; two or three are an edge or a corner. With half extents of 1, (1, 1, 0.2) counts 2
        // and its normal is not compared.
        const bool nearEdge =
            shape.desc.kind == KitShapeKind::Box &&
            ((std::fabs(std::fabs(local.x) - shape.desc.halfExtents.x) < 1e-3) +
                 (std::fabs(std::fabs(local.y) - shape.desc.halfExtents.y) < 1e-3) +
                 (std::fabs(std::fabs(local.z) - shape.desc.halfExtents.z) < 1e-3) >
             1);
        if (!nearEdge)
        {
            const D3 n = shape.Normal(at);
            EXPECT_NEAR(first.normal.x, n.x, 1e-4) << "ray " << ray;
            EXPECT_NEAR(first.normal.y, n.y, 1e-4) << "ray " << ray;
            EXPECT_NEAR(first.normal.z, n.z, 1e-4) << "ray " << ray;
        }
        EXPECT_NEAR(first.point.x, at.x, 1e-3);
        ++compared;
    }
    // Rays are dropped in several places above, and without this floor the test could pass having
    // compared next to nothing. Only rays that hit something are counted.
    EXPECT_GT(compared, 200);
}

// The argument is half the edge, so Box(1) is a cube 2 wide. The kind is left at the descriptor's
// default.
KitShapeDesc Box(float h)
{
    KitShapeDesc desc;
    desc.halfExtents = {h, h, h};
    return desc;
}

TEST(PhysicsKitQueries, FlagsDecideWhatRaysSeeButNotTheSingleShapeRay)
{
    PhysicsKitScene scene;
    // The trigger's front face is at z = 4 and the solid's at 9, so the trigger is met first for
    // as long as rays see it.
    const KitShapeHandle trigger = scene.CreateShape(Box(1), {0, 0, 5}, {}, 0, 1, kKitTriggerFlags);
    const KitShapeHandle solid = scene.CreateShape(Box(1), {0, 0, 10}, {}, 0, 2);
    KitRayHit hit;
    // Triggers are hit unless they disable ray casting.
    ASSERT_TRUE(scene.RaycastClosest({0, 0, 0}, {0, 0, 1}, 100.0f, kAll, hit));
    EXPECT_EQ(hit.userData, 1);
    scene.SetShapeFlags(trigger, kKitTriggerFlags | kKitDisableRaycasting);
    EXPECT_EQ(scene.GetShapeFlags(trigger), kKitTriggerFlags | kKitDisableRaycasting);
    ASSERT_TRUE(scene.RaycastClosest({0, 0, 0}, {0, 0, 1}, 100.0f, kAll, hit));
    EXPECT_EQ(hit.userData, 2);
    std::vector<KitRayHit> hits;
    // The same flag has to hold for the query that collects all hits: just the solid box is left.
    scene.RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f, kAll, hits);
    EXPECT_EQ(hits.size(), 1u);
    // One shape alone, whatever its flags; others in the way do not count.
    ASSERT_TRUE(scene.RaycastShape(trigger, {0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
    ASSERT_TRUE(scene.RaycastShape(solid, {0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-5f);
    // The front face is at 9, beyond a reach of 8.
    EXPECT_FALSE(scene.RaycastShape(solid, {0, 0, 0}, {0, 0, 1}, 8.0f, hit));
    // Only two shapes exist, so 77 names none and the ray reports a miss.
    EXPECT_FALSE(scene.RaycastShape(77, {0, 0, 0}, {0, 0, 1}, 100.0f, hit));
}

TEST(PhysicsKitQueries, LongRaysReachFarShapesUpToTheCap)
{
    PhysicsKitScene scene;
    KitShapeDesc sphere;
    sphere.kind = KitShapeKind::Sphere;
    sphere.radius = 1e12f;
    scene.CreateShape(sphere, {0, 0, 1e17f}, {}, 0, 1);
    KitRayHit hit;
    ASSERT_TRUE(scene.RaycastClosest({0, 0, 0}, {0, 0, 1}, std::numeric_limits<float>::max(), kAll, hit));
    // Floats near 1e17 lie about 8.6e9 apart, so the tolerance allows about a dozen of them. It is
    // still a tenth of the radius, so an answer at the sphere's centre would fail.
    EXPECT_NEAR(hit.distance, 1e17f - 1e12f, 1e11f);
    // 1e30 is cut to the kit's longest ray: a shape beyond 1e18 is out of reach.
    PhysicsKitScene far;
    far.CreateShape(sphere, {0, 0, 5e18f}, {}, 0, 1);
    EXPECT_FALSE(far.RaycastClosest({0, 0, 0}, {0, 0, 1}, 1e30f, kAll, hit));
    // A tiny direction is still a direction.
    PhysicsKitScene near;
    near.CreateShape(Box(1), {0, 0, 5}, {}, 0, 3);
    // The distance comes back in scene units, 4, although the direction is only 1e-5 long: its
    // length must not scale the result.
    ASSERT_TRUE(near.RaycastClosest({0, 0, 0}, {0, 0, 0.00001f}, 100.0f, kAll, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
}

TEST(PhysicsKitQueries, OverlapFindsShapesOfActiveGroupsUpToTheLimit)
{
    PhysicsKitScene scene;
    for (int i = 0; i < 10; ++i)
        scene.CreateShape(Box(0.5f), {static_cast<float>(i * 3), 0, 0}, {}, i % 2, i + 1);
    std::array<KitShapeHandle, 16> found{};
    // Boxes stand at x = 0, 3, 6 and so on up to 27, each 0.5 to both sides. A range of -1 to 7
    // meets the first three, the last of them from 5.5 on.
    const KitBounds box{{-1, -1, -1}, {7, 1, 1}};
    EXPECT_EQ(scene.OverlapAABBShapes(box, kAll, false, found.data(), 16), 3);
    // Of those three only the box at x = 3 has an odd index and so group 1. Its handle is 1 and
    // its user data 2.
    EXPECT_EQ(scene.OverlapAABBShapes(box, 1u << 1, false, found.data(), 16), 1);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(scene.GetShapeUserData(found[0]), 2);
    // All ten boxes lie in this range, but neither the array nor the returned count may go past
    // the limit of 4.
    EXPECT_EQ(scene.OverlapAABBShapes(KitBounds{{-1, -1, -1}, {40, 1, 1}}, kAll, true, found.data(), 4), 4);
    KitBounds bounds;
    ASSERT_TRUE(scene.GetShapeWorldBounds(2, bounds));
    EXPECT_FLOAT_EQ(bounds.min.x, 5.5f);
    EXPECT_FLOAT_EQ(bounds.max.x, 6.5f);
}

TEST(PhysicsKitQueries, CapsuleSweepStopsAtTheSweptSphereDistance)
{
    PhysicsKitScene scene;
    KitShapeDesc sphere;
    sphere.kind = KitShapeKind::Sphere;
    sphere.radius = 1.0f;
    scene.CreateShape(sphere, {0, 0, 10}, {}, 2, 9);
    // This box is well off the path at y = 20. It gives group 3 a member, so the masked sweep
    // below finds nothing although the group is not empty.
    scene.CreateShape(Box(1), {0, 20, 0}, {}, 3, 4);
    KitSweepHit hit;
    // A sphere of radius 0.5 from the origin along +z touches at 10 - 1.5.
    ASSERT_TRUE(scene.LinearCapsuleSweep({0, 0, 0}, {0, 0, 0}, 0.5f, {0, 0, 100}, kAll, hit));
    EXPECT_EQ(hit.userData, 9);
    // The fraction is a share of the sweep vector, so times its length of 100 it becomes a
    // distance.
    EXPECT_NEAR(hit.fraction * 100.0f, 8.5f, 2e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.0f, 2e-3f);
    // Off to the side by 1.4: the swept sphere meets it at 10 - sqrt(1.5^2 - 1.4^2).
    ASSERT_TRUE(scene.LinearCapsuleSweep({1.4f, 0, 0}, {1.4f, 0, 0}, 0.5f, {0, 0, 100}, kAll, hit));
    // The centres touch at 1.5 apart: sqrt(2.25 - 1.96) is about 0.54, so contact comes near 9.46.
    EXPECT_NEAR(hit.fraction * 100.0f, 10.0f - std::sqrt(1.5f * 1.5f - 1.4f * 1.4f), 2e-3f);
    // A capsule lying across the path reaches further than its radius.
    ASSERT_TRUE(scene.LinearCapsuleSweep({-3, 0, 0}, {3, 0, 0}, 0.25f, {0, 0, 100}, kAll, hit));
    // The middle of the lying capsule touches first, at 10 - 1 - 0.25.
    EXPECT_NEAR(hit.fraction * 100.0f, 8.75f, 2e-3f);
    EXPECT_FALSE(scene.LinearCapsuleSweep({0, 0, 0}, {0, 0, 0}, 0.5f, {0, 0, 100}, 1u << 3, hit));
    // A sweep of 5 ends before the contact at 8.5.
    EXPECT_FALSE(scene.LinearCapsuleSweep({0, 0, 0}, {0, 0, 0}, 0.5f, {0, 0, 5}, kAll, hit));
}

TEST(PhysicsKitQueries, SweepsNameTheMeshTriangleAndShapesKeepTheirExtras)
{
    PhysicsKitScene scene;
    // A floor of two triangles at y = 0 after one without area, which the tree leaves out.
    KitShapeDesc floor;
    floor.kind = KitShapeKind::TriangleMesh;
    floor.meshVertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    // The first triple repeats vertex 0 and has no area. Triangles still count from it, so the two
    // real ones are 1 and 2, which are the faces expected below.
    floor.meshIndices = {0, 0, 1, 0, 2, 1, 0, 3, 2};
    floor.meshFlags = kKitMeshSmoothSphereCollisions;
    auto skeleton = std::make_shared<KitCCDSkeleton>();
    skeleton->vertices = {{0, 0, 0}};
    floor.ccdSkeleton = skeleton;
    const KitShapeHandle handle = scene.CreateShape(floor, {0, 0, 0}, {}, 0, 5);
    ASSERT_NE(handle, kNoKitShape);
    EXPECT_EQ(scene.GetShapeMeshFlags(handle), uint32_t(kKitMeshSmoothSphereCollisions));
    EXPECT_EQ(scene.GetShapeCCDSkeleton(handle), skeleton);
    struct Case
    {
        KitVec3 from;
        uint32_t face;
    };
    for (const Case& c : {Case{{0.5f, 3, -0.5f}, 1u}, Case{{-0.5f, 3, 0.5f}, 2u}})
    {
        KitSweepHit hit;
        // The 9 is a value the sweep must overwrite; a faceID left untouched would show.
        hit.faceID = 9;
        ASSERT_TRUE(scene.LinearCapsuleSweep(c.from, c.from, 0.1f, {0, -10, 0}, kAll, hit));
        EXPECT_EQ(hit.userData, 5);
        EXPECT_EQ(hit.faceID, c.face);
        // The ball starts at 3 and touches with its radius of 0.1, so it travels 2.9 of the 10.
        EXPECT_NEAR(hit.fraction * 10.0f, 2.9f, 2e-3f);
    }
    // New geometry keeps the skeleton; a new skeleton replaces it.
    ASSERT_TRUE(scene.SetShapeGeometry(handle, floor));
    EXPECT_EQ(scene.GetShapeCCDSkeleton(handle), skeleton);
    scene.SetShapeCCDSkeleton(handle, nullptr);
    EXPECT_EQ(scene.GetShapeCCDSkeleton(handle), nullptr);
    // A released handle taken again keeps nothing of the shape before it.
    scene.SetShapeCCDSkeleton(handle, skeleton);
    // The descriptor holds a reference of its own. It has to go first, or the count after the
    // release would be 2 instead of 1.
    floor.ccdSkeleton = nullptr;
    scene.ReleaseShape(handle);
    EXPECT_EQ(skeleton.use_count(), 1) << "released with its shape";
    const KitShapeHandle box = scene.CreateShape(Box(1), {0, -5, 0}, {}, 0, 6);
    // The freed handle is given out again, which is what makes leftovers of the old mesh visible
    // in the checks that follow.
    ASSERT_EQ(box, handle);
    EXPECT_EQ(scene.GetShapeMeshFlags(box), 0u);
    EXPECT_EQ(scene.GetShapeCCDSkeleton(box), nullptr);
    KitSweepHit hit;
    hit.faceID = 9;
    ASSERT_TRUE(scene.LinearCapsuleSweep({0, 3, 0}, {0, 3, 0}, 0.1f, {0, -10, 0}, kAll, hit));
    EXPECT_EQ(hit.userData, 6);
    EXPECT_EQ(hit.faceID, 0u) << "no triangle on a box";
}

TEST(PhysicsKitQueries, SceneTablesMaterialsAndParameters)
{
    PhysicsKitScene scene;
    EXPECT_TRUE(scene.GetGroupCollisionFlag(3, 7));
    // The flag is set as (7, 3) and read both ways round: the table belongs to the pair, not to
    // its order. Before that, groups collide by default.
    scene.SetGroupCollisionFlag(7, 3, false);
    EXPECT_FALSE(scene.GetGroupCollisionFlag(3, 7));
    EXPECT_FALSE(scene.GetGroupCollisionFlag(7, 3));
    scene.SetActorGroupPairFlags(1, 2, 14);
    EXPECT_EQ(scene.GetActorGroupPairFlags(2, 1), 14u);
    scene.SetGravity({0, -3, 0});
    EXPECT_FLOAT_EQ(scene.GetGravity().y, -3.0f);

    // A new scene already holds the default material 0, so the first one created gets index 1.
    EXPECT_EQ(scene.GetMaterialCount(), 1);
    KitMaterialDesc desc;
    desc.dynamicFriction = 0.25f;
    const int index = scene.CreateMaterial(desc);
    EXPECT_EQ(index, 1);
    KitMaterialDesc back;
    ASSERT_TRUE(scene.SaveMaterial(index, back));
    EXPECT_FLOAT_EQ(back.dynamicFriction, 0.25f);
    scene.ReleaseMaterial(index);
    EXPECT_FALSE(scene.SaveMaterial(index, back));
    scene.ReleaseMaterial(0); // the default stays
    EXPECT_TRUE(scene.SaveMaterial(0, back));
    // The index freed above is handed out again instead of a new one.
    EXPECT_EQ(scene.CreateMaterial(desc), 1);

    // Create gives no SDK for a version other than its own, so callers have to check for null.
    EXPECT_EQ(PhysicsKitSDK::Create(0x2080200), nullptr);
    auto sdk = PhysicsKitSDK::Create(PhysicsKitSDK::kVersion);
    ASSERT_NE(sdk, nullptr);
    sdk->SetParameter(4, -3.0f);
    EXPECT_FLOAT_EQ(sdk->GetParameter(4), -3.0f);
    // Index 500 is not a parameter: the write is dropped and the read gives 0.
    sdk->SetParameter(500, 1.0f);
    EXPECT_FLOAT_EQ(sdk->GetParameter(500), 0.0f);
}

TEST(PhysicsKitQueries, NonFinitePosesAreRefused)
{
    PhysicsKitScene scene;
    EXPECT_EQ(scene.CreateShape(Box(1), {std::nanf(""), 0, 0}, {}, 0, 1), kNoKitShape);
    EXPECT_EQ(scene.CreateShape(Box(1), {0, 0, 0}, {0, 0, 0, std::numeric_limits<float>::infinity()}, 0, 1),
              kNoKitShape);
    // The two refused shapes, one with a NaN position and one with an infinite rotation, leave
    // nothing behind in the scene.
    EXPECT_EQ(scene.GetShapeCount(), 0);
}
} // namespace
