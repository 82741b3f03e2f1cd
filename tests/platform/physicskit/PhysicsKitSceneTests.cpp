// The kit's collision scene: ray queries against shapes, group masks, poses, released
// shapes, and random axis-aligned boxes checked against a slab test written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"

namespace
{
using namespace physicskit;

KitShapeDesc Box(float hx, float hy, float hz)
{
    KitShapeDesc desc;
    desc.kind = KitShapeKind::Box;
    desc.halfExtents = {hx, hy, hz};
    return desc;
}

KitShapeDesc Sphere(float radius)
{
    KitShapeDesc desc;
    desc.kind = KitShapeKind::Sphere;
    desc.radius = radius;
    return desc;
}

KitShapeDesc Capsule(float radius, float height, int axis)
{
    KitShapeDesc desc;
    desc.kind = KitShapeKind::Capsule;
    desc.radius = radius;
    desc.height = height;
    desc.axis = axis;
    return desc;
}

constexpr uint32_t kAllGroups = 0xFFFFFFFFu;
const KitQuat kIdentity{};

// Entry distance of a ray into an axis-aligned box, or a negative number for a miss.
float SlabEntry(const KitVec3& o, const KitVec3& d, const KitVec3& lo, const KitVec3& hi, float maxDistance)
{
    float t0 = 0.0f;
    float t1 = maxDistance;
    const float origin[3] = {o.x, o.y, o.z};
    const float dir[3] = {d.x, d.y, d.z};
    const float mins[3] = {lo.x, lo.y, lo.z};
    const float maxs[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(dir[axis]) < 1e-9f)
        {
            if (origin[axis] < mins[axis] || origin[axis] > maxs[axis])
                return -1.0f;
            continue;
        }
        float a = (mins[axis] - origin[axis]) / dir[axis];
        float b = (maxs[axis] - origin[axis]) / dir[axis];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return -1.0f;
    }
    return t0;
}

TEST(PhysicsKitScene, EachShapeKindIsHitAtItsSurface)
{
    struct Case
    {
        KitShapeDesc desc;
        float expected;
    };
    // Ray from x = -10 along +x; every shape centred on the origin.
    const Case cases[] = {
        {Box(1.0f, 2.0f, 3.0f), 9.0f},
        {Sphere(1.5f), 8.5f},
        {Capsule(0.5f, 3.0f, 0), 8.5f}, // lies along the ray: cap tip at x = -1.5
        {Capsule(0.5f, 3.0f, 1), 9.5f}, // stands across it
        {Capsule(2.0f, 1.0f, 2), 8.0f}, // shorter than its diameter: a sphere
    };
    for (const Case& c : cases)
    {
        PhysicsKitScene scene;
        ASSERT_NE(scene.CreateShape(c.desc, {}, kIdentity, 0, 7), kNoKitShape);
        KitRayHit hit;
        ASSERT_TRUE(scene.RaycastClosest({-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, kAllGroups, hit));
        // Boxes are exact; round shapes keep the kit's cast tolerance of a few thousandths.
        EXPECT_NEAR(hit.distance, c.expected, 3e-3f);
        EXPECT_NEAR(hit.point.x, c.expected - 10.0f, 3e-3f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
        EXPECT_EQ(hit.userData, 7);
    }
}

TEST(PhysicsKitScene, GroupsDistanceAndPoseDecideWhatIsHit)
{
    PhysicsKitScene scene;
    const KitShapeHandle near = scene.CreateShape(Box(1, 1, 1), {0, 0, 5}, kIdentity, 3, 1);
    const KitShapeHandle far = scene.CreateShape(Box(1, 1, 1), {0, 0, 20}, kIdentity, 8, 2);
    KitRayHit hit;
    const KitVec3 origin{0, 0, 0};
    const KitVec3 forward{0, 0, 1};
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, 100.0f, kAllGroups, hit));
    EXPECT_EQ(hit.userData, 1);
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, 100.0f, 1u << 8, hit));
    EXPECT_EQ(hit.userData, 2);
    EXPECT_FALSE(scene.RaycastClosest(origin, forward, 100.0f, 1u << 4, hit));
    EXPECT_FALSE(scene.RaycastClosest(origin, forward, 3.9f, kAllGroups, hit));
    EXPECT_TRUE(scene.RaycastClosest(origin, forward, std::numeric_limits<float>::infinity(), 1u << 8, hit));

    scene.SetShapeGroup(near, 8);
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, 100.0f, 1u << 8, hit));
    EXPECT_EQ(hit.userData, 1);

    scene.SetShapePose(near, {10, 0, 5}, kIdentity);
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, 100.0f, kAllGroups, hit));
    EXPECT_EQ(hit.userData, 2);
    // Turned a quarter about y, the far box of 1 x 1 x 4 half extents shows its long side.
    const float s = std::sqrt(0.5f);
    ASSERT_TRUE(scene.SetShapeGeometry(far, Box(4, 1, 1)));
    scene.SetShapePose(far, {0, 0, 20}, KitQuat{0, s, 0, s});
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, 100.0f, kAllGroups, hit));
    EXPECT_NEAR(hit.distance, 16.0f, 1e-3f);

    scene.ReleaseShape(far);
    EXPECT_EQ(scene.GetShapeCount(), 1);
    EXPECT_FALSE(scene.RaycastClosest(origin, forward, 100.0f, kAllGroups, hit));
    scene.ReleaseShape(far); // twice: nothing
    EXPECT_EQ(scene.GetShapeCount(), 1);
}

TEST(PhysicsKitScene, BadSizesAndDegenerateRaysFindNothing)
{
    PhysicsKitScene scene;
    EXPECT_EQ(scene.CreateShape(Box(-1, 1, 1), {}, kIdentity, 0, 1), kNoKitShape);
    EXPECT_EQ(scene.CreateShape(Sphere(std::nanf("")), {}, kIdentity, 0, 1), kNoKitShape);
    ASSERT_NE(scene.CreateShape(Sphere(1), {}, kIdentity, 0, 1), kNoKitShape);
    KitRayHit hit;
    std::vector<KitRayHit> hits{KitRayHit{}};
    EXPECT_FALSE(scene.RaycastClosest({-5, 0, 0}, {0, 0, 0}, 10.0f, kAllGroups, hit));
    EXPECT_FALSE(scene.RaycastClosest({-5, 0, 0}, {1, 0, 0}, -1.0f, kAllGroups, hit));
    EXPECT_FALSE(scene.RaycastClosest({-5, 0, 0}, {1, 0, 0}, std::nanf(""), kAllGroups, hit));
    scene.RaycastAll({-5, 0, 0}, {0, 0, 0}, 10.0f, kAllGroups, hits);
    EXPECT_TRUE(hits.empty());
}

TEST(PhysicsKitScene, TheActorLimitRefusesStaticShapesAndActorsButNotShapesOnAnActor)
{
    PhysicsKitScene scene;
    scene.SetActorLimit(2);
    KitRefusal why = KitRefusal::Descriptor;
    ASSERT_NE(scene.CreateShape(Box(1, 1, 1), {}, kIdentity, 0, 1, 0, 0, kNoKitActor, &why), kNoKitShape);
    EXPECT_EQ(why, KitRefusal::None);
    const KitActorHandle actor = scene.CreateActor(KitBodyDesc{}, {0, 5, 0}, kIdentity, 2);
    ASSERT_NE(actor, kNoKitActor);
    EXPECT_EQ(scene.GetActorCount(), 2);

    EXPECT_EQ(scene.CreateShape(Box(1, 1, 1), {3, 0, 0}, kIdentity, 0, 3, 0, 0, kNoKitActor, &why), kNoKitShape);
    EXPECT_EQ(why, KitRefusal::ActorLimit);
    EXPECT_EQ(scene.CreateActor(KitBodyDesc{}, {0, 9, 0}, kIdentity, 4), kNoKitActor);
    EXPECT_EQ(scene.CreateShape(Box(-1, 1, 1), {3, 0, 0}, kIdentity, 0, 3, 0, 0, kNoKitActor, &why), kNoKitShape);
    EXPECT_EQ(why, KitRefusal::Descriptor) << "a bad descriptor is told before the limit";
    EXPECT_NE(scene.CreateShape(Sphere(1), {}, kIdentity, 0, 5, 0, 0, actor, &why), kNoKitShape);
    EXPECT_EQ(why, KitRefusal::None);

    scene.SetActorLimit(0);
    EXPECT_NE(scene.CreateActor(KitBodyDesc{}, {0, 9, 0}, kIdentity, 4), kNoKitActor);
    EXPECT_EQ(scene.GetActorLimit(), 0);
}

TEST(PhysicsKitScene, RandomBoxesAgreeWithASlabTest)
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    PhysicsKitScene scene;
    struct Placed
    {
        KitVec3 lo, hi;
        int group;
    };
    std::vector<Placed> boxes;
    for (int i = 0; i < 60; ++i)
    {
        const KitVec3 centre{place(random), place(random), place(random)};
        const KitVec3 half{size(random), size(random), size(random)};
        const int group = i % 4;
        ASSERT_EQ(scene.CreateShape(Box(half.x, half.y, half.z), centre, kIdentity, group, i), i);
        boxes.push_back({{centre.x - half.x, centre.y - half.y, centre.z - half.z},
                         {centre.x + half.x, centre.y + half.y, centre.z + half.z},
                         group});
    }
    int hitsSeen = 0;
    for (int ray = 0; ray < 300; ++ray)
    {
        const KitVec3 origin{place(random) * 2.0f, place(random) * 2.0f, place(random) * 2.0f};
        KitVec3 d{unit(random), unit(random), unit(random)};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length < 0.1f)
            continue;
        d = {d.x / length, d.y / length, d.z / length};
        const uint32_t mask = (ray % 3 == 0) ? 0x5u : kAllGroups;
        const float maxDistance = 80.0f;

        std::vector<std::pair<float, int>> expected;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            if ((mask & (1u << boxes[i].group)) == 0)
                continue;
            const float t = SlabEntry(origin, d, boxes[i].lo, boxes[i].hi, maxDistance);
            // Rays starting inside a box, or grazing one, are left out: the two methods may
            // disagree there within rounding.
            if (t == 0.0f)
                goto next_ray;
            if (t > 0.0f)
                expected.push_back({t, static_cast<int>(i)});
        }
        {
            std::vector<KitRayHit> hits;
            scene.RaycastAll(origin, d, maxDistance, mask, hits);
            std::vector<std::pair<float, int>> got;
            for (const KitRayHit& hit : hits)
                got.push_back({hit.distance, static_cast<int>(hit.userData)});
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got.size(), expected.size()) << "ray " << ray;
            for (size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_EQ(got[i].second, expected[i].second) << "ray " << ray;
                EXPECT_NEAR(got[i].first, expected[i].first, 2e-3f) << "ray " << ray;
            }
            KitRayHit closest;
            ASSERT_EQ(scene.RaycastClosest(origin, d, maxDistance, mask, closest), !expected.empty());
            if (!expected.empty())
            {
                EXPECT_EQ(closest.userData, expected.front().second);
                EXPECT_NEAR(closest.distance, expected.front().first, 2e-3f);
            }
            hitsSeen += static_cast<int>(got.size());
        }
    next_ray:;
    }
    EXPECT_GT(hitsSeen, 20);
}
} // namespace

namespace
{
using namespace physicskit;

TEST(PhysicsKitActors, ShapesOnAnActorFallTogetherAndReportTheirContacts)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    scene.SetActorGroupPairFlags(1, 0, kKitStartTouch | kKitEndTouch);
    KitShapeDesc floor;
    floor.halfExtents = {10.0f, 0.5f, 10.0f};
    const KitShapeHandle ground = scene.CreateShape(floor, {0.0f, -0.5f, 0.0f}, {}, 0, 100);
    KitBodyDesc body;
    const KitActorHandle actor = scene.CreateActor(body, {0.0f, 2.0f, 0.0f}, {}, 7);
    ASSERT_NE(actor, kNoKitActor);
    scene.SetActorGroup(actor, 1);
    KitShapeDesc ball;
    ball.kind = KitShapeKind::Sphere;
    ball.radius = 0.5f;
    const KitShapeHandle left = scene.CreateShape(ball, {-1.0f, 0.0f, 0.0f}, {}, 0, 201, 0, 0, actor);
    const KitShapeHandle right = scene.CreateShape(ball, {1.0f, 0.0f, 0.0f}, {}, 0, 202, 0, 0, actor);
    EXPECT_EQ(scene.GetShapeActor(left), actor);
    EXPECT_EQ(scene.GetActorShapes(actor), (std::vector<KitShapeHandle>{left, right}));
    EXPECT_EQ(scene.GetActorCount(), 2) << "the static shape's actor and the body";
    scene.UpdateActorMassFromShapes(actor, 2.0f);
    int enters = 0;
    for (int i = 0; i < 120; ++i)
    {
        scene.Simulate(0.02f);
        for (const KitContactReport& report : scene.GetContactReports())
        {
            if ((report.events & kKitStartTouch) == 0)
                continue;
            ++enters;
            EXPECT_TRUE((report.actor0 == actor && report.firstShape1 == ground) ||
                        (report.actor1 == actor && report.firstShape0 == ground));
            EXPECT_EQ(report.points.size(), 2u) << "one point per sphere";
        }
    }
    EXPECT_EQ(enters, 1);
    KitVec3 p;
    KitQuat q;
    scene.GetActorGlobalPose(actor, p, q);
    EXPECT_NEAR(p.y, 0.5f, 0.01f);
    // The query shapes follow the actor.
    KitRayHit hit;
    ASSERT_TRUE(scene.RaycastClosest({1.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, ~0u, hit));
    EXPECT_EQ(hit.userData, 202);
    EXPECT_NEAR(hit.point.y, 1.0f, 0.01f);
    scene.ReleaseActor(actor);
    EXPECT_EQ(scene.GetShapeCount(), 1);
    EXPECT_EQ(scene.GetActorCount(), 1);
}

TEST(PhysicsKitActors, KinematicActorsTakeNoForceAndFrozenAxesHold)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    KitBodyDesc body;
    body.flags = kKitBodyKinematic;
    const KitActorHandle actor = scene.CreateActor(body, {0.0f, 0.0f, 0.0f}, {}, 1);
    KitShapeDesc box;
    box.halfExtents = {0.5f, 0.5f, 0.5f};
    scene.CreateShape(box, {}, {}, 0, 1, 0, 0, actor);
    scene.AddActorForce(actor, {100.0f, 0.0f, 0.0f}, 1, true);
    scene.MoveActorGlobalPose(actor, {1.0f, 0.0f, 0.0f}, {});
    scene.Simulate(0.02f);
    KitVec3 p;
    KitQuat q;
    scene.GetActorGlobalPose(actor, p, q);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f) << "moved to its target, not pushed";
    EXPECT_NEAR(p.y, 0.0f, 1e-5f) << "no gravity on a kinematic actor";
    scene.ClearActorFlag(actor, kKitBodyKinematic);
    scene.RaiseActorFlag(actor, kKitBodyFrozenPosY);
    for (int i = 0; i < 10; ++i)
        scene.Simulate(0.02f);
    scene.GetActorGlobalPose(actor, p, q);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
}
TEST(PhysicsKitActors, TheAwakePoseIsTheActorsPoseAndNothingForASleepingOne)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    KitShapeDesc box;
    box.halfExtents = {0.5f, 0.5f, 0.5f};
    const KitActorHandle falling = scene.CreateActor(KitBodyDesc{}, {0.0f, 5.0f, 0.0f}, {}, 1);
    scene.CreateShape(box, {}, {}, 0, 1, 0, 0, falling);
    KitBodyDesc moved;
    moved.flags = kKitBodyKinematic;
    const KitActorHandle kinematic = scene.CreateActor(moved, {3.0f, 0.0f, 0.0f}, {}, 2);
    scene.CreateShape(box, {}, {}, 0, 2, 0, 0, kinematic);
    scene.Simulate(0.02f);
    scene.MoveActorGlobalPose(kinematic, {4.0f, 1.0f, 0.0f}, {});
    for (const KitActorHandle actor : {falling, kinematic})
    {
        KitVec3 p;
        KitQuat q;
        scene.GetActorGlobalPose(actor, p, q);
        KitVec3 awakeP{};
        KitQuat awakeQ{};
        ASSERT_TRUE(scene.GetAwakeActorGlobalPose(actor, awakeP, awakeQ));
        EXPECT_EQ((std::vector<float>{awakeP.x, awakeP.y, awakeP.z, awakeQ.x, awakeQ.y, awakeQ.z, awakeQ.w}),
                  (std::vector<float>{p.x, p.y, p.z, q.x, q.y, q.z, q.w}));
    }
    scene.PutActorToSleep(falling);
    KitVec3 untouched{7.0f, 7.0f, 7.0f};
    KitQuat same{};
    EXPECT_FALSE(scene.GetAwakeActorGlobalPose(falling, untouched, same));
    EXPECT_FALSE(scene.GetAwakeActorGlobalPose(kNoKitActor, untouched, same));
    EXPECT_FALSE(scene.GetAwakeActorGlobalPose(99, untouched, same));
    EXPECT_EQ(untouched.x, 7.0f);
    EXPECT_EQ(untouched.y, 7.0f);
}
} // namespace
