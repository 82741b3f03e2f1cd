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

// The sizes are half extents, so Box(1, 2, 3) measures 2 by 4 by 6. Negative values go through
// unchanged, which the test of bad sizes needs to see the scene refuse them.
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

// The height includes both caps and runs along the axis, 0 for x to 2 for z: radius 0.5 and height
// 3 on axis 0 reach from x = -1.5 to 1.5.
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
    // Starting at 0 keeps the entry from lying behind the origin. A ray that starts inside the box
    // therefore returns exactly 0, which the caller uses to leave it out.
    float t0 = 0.0f;
    // The exit starts at the ray's reach, so a box beyond it ends with t0 > t1 and counts as a
    // miss.
    float t1 = maxDistance;
    const float origin[3] = {o.x, o.y, o.z};
    const float dir[3] = {d.x, d.y, d.z};
    const float mins[3] = {lo.x, lo.y, lo.z};
    const float maxs[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // A ray parallel to this pair of faces never crosses them, and dividing by its near-zero
        // component would give useless values. It can hit only if its origin lies between the
        // faces.
        if (std::fabs(dir[axis]) < 1e-9f)
        {
            if (origin[axis] < mins[axis] || origin[axis] > maxs[axis])
                return -1.0f;
            continue;
        }
        float a = (mins[axis] - origin[axis]) / dir[axis];
        float b = (maxs[axis] - origin[axis]) / dir[axis];
        // With a negative direction the upper face is met first, so the two are swapped to keep a
        // as entry and b as exit.
        if (a > b)
            std::swap(a, b);
        // The ray is inside the box only while it is inside all three slabs: from the latest entry
        // to the earliest exit. From x = -5 along +x, a box of -1 to 1 gives a = 4 and b = 6, and
        // 4 is returned.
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
        // The distance from x = -10 to the surface: 10 less what the shape reaches along x, so 9
        // for the box with a half extent of 1.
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
        // Each case gets its own scene, as all the shapes sit at the origin and would hide one
        // another.
        PhysicsKitScene scene;
        ASSERT_NE(scene.CreateShape(c.desc, {}, kIdentity, 0, 7), kNoKitShape);
        KitRayHit hit;
        ASSERT_TRUE(scene.RaycastClosest({-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, kAllGroups, hit));
        // Boxes are exact; round shapes keep the kit's cast tolerance of a few thousandths.
        EXPECT_NEAR(hit.distance, c.expected, 3e-3f);
        // The hit point has to agree with the distance: 9 along the ray from -10 is x = -1.
        EXPECT_NEAR(hit.point.x, c.expected - 10.0f, 3e-3f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
        EXPECT_EQ(hit.userData, 7);
    }
}

TEST(PhysicsKitScene, GroupsDistanceAndPoseDecideWhatIsHit)
{
    PhysicsKitScene scene;
    // The front faces are at z = 4 here and at z = 19 for the far box. Different groups let a mask
    // pick out either one.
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
    // A reach of 3.9 ends just before the front face at 4.
    EXPECT_FALSE(scene.RaycastClosest(origin, forward, 3.9f, kAllGroups, hit));
    // An infinite reach is valid input, unlike the NaN in the test below.
    EXPECT_TRUE(scene.RaycastClosest(origin, forward, std::numeric_limits<float>::infinity(), 1u << 8, hit));

    // Once both boxes are in group 8, the mask that found the far one meets the near one first.
    scene.SetShapeGroup(near, 8);
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, 100.0f, 1u << 8, hit));
    EXPECT_EQ(hit.userData, 1);

    // At x = 10 the near box is off the ray's path, so the far one is seen again.
    scene.SetShapePose(near, {10, 0, 5}, kIdentity);
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, 100.0f, kAllGroups, hit));
    EXPECT_EQ(hit.userData, 2);
    // Turned a quarter about y, the far box of 1 x 1 x 4 half extents shows its long side.
    const float s = std::sqrt(0.5f);
    ASSERT_TRUE(scene.SetShapeGeometry(far, Box(4, 1, 1)));
    // (0, s, 0, s) with s = sqrt(0.5) is a turn of 90 degrees about y, which lays the half extent
    // of 4 along z. The front face moves from 19 to 20 - 4 = 16.
    scene.SetShapePose(far, {0, 0, 20}, KitQuat{0, s, 0, s});
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, 100.0f, kAllGroups, hit));
    EXPECT_NEAR(hit.distance, 16.0f, 1e-3f);

    scene.ReleaseShape(far);
    EXPECT_EQ(scene.GetShapeCount(), 1);
    // Only the box moved aside to x = 10 is left, so the ray along z meets nothing.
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
    // The list starts with one entry, so finding it empty later shows that RaycastAll clears it
    // even for a ray it refuses.
    std::vector<KitRayHit> hits{KitRayHit{}};
    // The unit sphere lies 4 ahead along x, so each of these rays would hit if its direction or
    // its reach were valid.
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
    // The reason starts at a value other than None, so the check after the first success shows
    // that the call wrote it.
    KitRefusal why = KitRefusal::Descriptor;
    ASSERT_NE(scene.CreateShape(Box(1, 1, 1), {}, kIdentity, 0, 1, 0, 0, kNoKitActor, &why), kNoKitShape);
    EXPECT_EQ(why, KitRefusal::None);
    const KitActorHandle actor = scene.CreateActor(KitBodyDesc{}, {0, 5, 0}, kIdentity, 2);
    ASSERT_NE(actor, kNoKitActor);
    // A static shape without an actor takes up one place as well, so it and the body fill the
    // limit of 2.
    EXPECT_EQ(scene.GetActorCount(), 2);

    EXPECT_EQ(scene.CreateShape(Box(1, 1, 1), {3, 0, 0}, kIdentity, 0, 3, 0, 0, kNoKitActor, &why), kNoKitShape);
    EXPECT_EQ(why, KitRefusal::ActorLimit);
    EXPECT_EQ(scene.CreateActor(KitBodyDesc{}, {0, 9, 0}, kIdentity, 4), kNoKitActor);
    EXPECT_EQ(scene.CreateShape(Box(-1, 1, 1), {3, 0, 0}, kIdentity, 0, 3, 0, 0, kNoKitActor, &why), kNoKitShape);
    EXPECT_EQ(why, KitRefusal::Descriptor) << "a bad descriptor is told before the limit";
    // The scene is still full, but a shape put on an existing actor adds no actor and is accepted.
    EXPECT_NE(scene.CreateShape(Sphere(1), {}, kIdentity, 0, 5, 0, 0, actor, &why), kNoKitShape);
    EXPECT_EQ(why, KitRefusal::None);

    // A limit of 0 means no limit: a third actor is made.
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
        // Handle and user data both equal the index into boxes, so a hit names its box directly.
        ASSERT_EQ(scene.CreateShape(Box(half.x, half.y, half.z), centre, kIdentity, group, i), i);
        boxes.push_back({{centre.x - half.x, centre.y - half.y, centre.z - half.z},
                         {centre.x + half.x, centre.y + half.y, centre.z + half.z},
                         group});
    }
    int hitsSeen = 0;
    for (int ray = 0; ray < 300; ++ray)
    {
        // Origins spread over -40 to 40, twice the range of the box centres, so many rays start
        // outside the crowd.
        const KitVec3 origin{place(random) * 2.0f, place(random) * 2.0f, place(random) * 2.0f};
        KitVec3 d{unit(random), unit(random), unit(random)};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length < 0.1f)
            continue;
        d = {d.x / length, d.y / length, d.z / length};
        // 0x5 has bits 0 and 2 set, so each third ray sees only groups 0 and 2.
        const uint32_t mask = (ray % 3 == 0) ? 0x5u : kAllGroups;
        const float maxDistance = 80.0f;

        std::vector<std::pair<float, int>> expected;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            if ((mask & (1u << boxes[i].group)) == 0)
                continue;
            // The jump on an entry of exactly 0 leaves the inner loop and drops the whole ray; a
            // continue would drop only this one box and make the counts differ.
            const float t = SlabEntry(origin, d, boxes[i].lo, boxes[i].hi, maxDistance);
            // Rays starting inside a box, or grazing one, are left out: the two methods may
            // disagree there within rounding.
            if (t == 0.0f)
                goto next_ray;
            if (t > 0.0f)
                expected.push_back({t, static_cast<int>(i)});
        }
        {
            // These variables live in a block of their own, because C++ forbids a goto that jumps
            // past an initialisation into the variable's scope.
            std::vector<KitRayHit> hits;
            scene.RaycastAll(origin, d, maxDistance, mask, hits);
            std::vector<std::pair<float, int>> got;
            for (const KitRayHit& hit : hits)
                got.push_back({hit.distance, static_cast<int>(hit.userData)});
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            // An ASSERT is needed here, since the loop below reads expected at each position of
            // got.
            ASSERT_EQ(got.size(), expected.size()) << "ray " << ray;
            for (size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_EQ(got[i].second, expected[i].second) << "ray " << ray;
                EXPECT_NEAR(got[i].first, expected[i].first, 2e-3f) << "ray " << ray;
            }
            KitRayHit closest;
            // Both calls must agree on whether the ray hits at all, before the nearest entry is
            // looked at.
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
    // Guards against a run in which the rays hit almost nothing and the comparisons above prove
    // little.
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
    // Start and end of touch are requested for the actor groups 1 and 0. The body is put in group
    // 1 below, while the static floor stays in 0.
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
    // The poses are relative to the actor, so the balls hang 1 to each side of the body at its own
    // height.
    const KitShapeHandle left = scene.CreateShape(ball, {-1.0f, 0.0f, 0.0f}, {}, 0, 201, 0, 0, actor);
    const KitShapeHandle right = scene.CreateShape(ball, {1.0f, 0.0f, 0.0f}, {}, 0, 202, 0, 0, actor);
    EXPECT_EQ(scene.GetShapeActor(left), actor);
    // The shapes are listed in the order they were added.
    EXPECT_EQ(scene.GetActorShapes(actor), (std::vector<KitShapeHandle>{left, right}));
    EXPECT_EQ(scene.GetActorCount(), 2) << "the static shape's actor and the body";
    // This has to follow both CreateShape calls, as the mass comes from the shapes attached at
    // that moment.
    scene.UpdateActorMassFromShapes(actor, 2.0f);
    int enters = 0;
    // 120 steps of 0.02 s make 2.4 s; the fall of 1.5 takes about 0.55 s, which leaves time to
    // come to rest.
    for (int i = 0; i < 120; ++i)
    {
        scene.Simulate(0.02f);
        for (const KitContactReport& report : scene.GetContactReports())
        {
            if ((report.events & kKitStartTouch) == 0)
                continue;
            ++enters;
            // The body may stand on either side of the report, so both orders are accepted.
            EXPECT_TRUE((report.actor0 == actor && report.firstShape1 == ground) ||
                        (report.actor1 == actor && report.firstShape0 == ground));
            EXPECT_EQ(report.points.size(), 2u) << "one point per sphere";
        }
    }
    // Reports belong to pairs of actors, not of shapes: two balls landing give one start of touch.
    EXPECT_EQ(enters, 1);
    KitVec3 p;
    KitQuat q;
    scene.GetActorGlobalPose(actor, p, q);
    // The ball centres are level with the body, so the body rests one radius above the floor.
    EXPECT_NEAR(p.y, 0.5f, 0.01f);
    // The query shapes follow the actor.
    KitRayHit hit;
    // The ray falls at x = 1, where only the right ball is. Its top is at 0.5 + 0.5 = 1.
    ASSERT_TRUE(scene.RaycastClosest({1.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, ~0u, hit));
    EXPECT_EQ(hit.userData, 202);
    EXPECT_NEAR(hit.point.y, 1.0f, 0.01f);
    scene.ReleaseActor(actor);
    // The actor takes both balls with it, so only the floor and its static actor remain.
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
    // The move sets a target that the next Simulate carries out, so the pose is read after that
    // step.
    scene.MoveActorGlobalPose(actor, {1.0f, 0.0f, 0.0f}, {});
    scene.Simulate(0.02f);
    KitVec3 p;
    KitQuat q;
    scene.GetActorGlobalPose(actor, p, q);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f) << "moved to its target, not pushed";
    EXPECT_NEAR(p.y, 0.0f, 1e-5f) << "no gravity on a kinematic actor";
    // Now the body is dynamic with gravity on, and only the frozen y axis holds it. Without the
    // freeze it would drop by about 0.2 over these ten steps.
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
    // The move is set with no step after it, so this also covers a kinematic actor with a target
    // still pending.
    scene.MoveActorGlobalPose(kinematic, {4.0f, 1.0f, 0.0f}, {});
    for (const KitActorHandle actor : {falling, kinematic})
    {
        KitVec3 p;
        KitQuat q;
        scene.GetActorGlobalPose(actor, p, q);
        KitVec3 awakeP{};
        KitQuat awakeQ{};
        ASSERT_TRUE(scene.GetAwakeActorGlobalPose(actor, awakeP, awakeQ));
        // All seven numbers are compared exactly: both calls must report the same pose, not merely
        // a close one.
        EXPECT_EQ((std::vector<float>{awakeP.x, awakeP.y, awakeP.z, awakeQ.x, awakeQ.y, awakeQ.z, awakeQ.w}),
                  (std::vector<float>{p.x, p.y, p.z, q.x, q.y, q.z, q.w}));
    }
    scene.PutActorToSleep(falling);
    // The 7s stand for whatever the caller had before. A call that returns false must not write to
    // its outputs.
    KitVec3 untouched{7.0f, 7.0f, 7.0f};
    KitQuat same{};
    EXPECT_FALSE(scene.GetAwakeActorGlobalPose(falling, untouched, same));
    EXPECT_FALSE(scene.GetAwakeActorGlobalPose(kNoKitActor, untouched, same));
    EXPECT_FALSE(scene.GetAwakeActorGlobalPose(99, untouched, same));
    EXPECT_EQ(untouched.x, 7.0f);
    EXPECT_EQ(untouched.y, 7.0f);
}
TEST(PhysicsKitActors, AnActorReportsItsMassAndAnUnknownOneNone)
{
    PhysicsKitScene scene;
    KitBodyDesc body;
    body.mass = 2.5f;
    const KitActorHandle actor = scene.CreateActor(body, {}, kIdentity, 1);
    const KitActorHandle gone = scene.CreateActor(KitBodyDesc{}, {3.0f, 0.0f, 0.0f}, kIdentity, 2);
    ASSERT_NE(actor, kNoKitActor);
    ASSERT_NE(gone, kNoKitActor);
    EXPECT_EQ(scene.GetActorMass(actor), 2.5f);
    scene.SetActorMass(actor, 4.0f);
    EXPECT_EQ(scene.GetActorMass(actor), 4.0f);
    EXPECT_EQ(scene.GetActorMass(gone), 1.0f) << "the body's default mass";
    // The release comes after the default mass was read, so the same handle can serve below as one
    // that no longer names an actor.
    scene.ReleaseActor(gone);
    // No actor, one that was released, one never made: none of them weighs anything.
    for (const KitActorHandle unknown : {kNoKitActor, gone, KitActorHandle{99}})
        EXPECT_EQ(scene.GetActorMass(unknown), 0.0f) << unknown;
}

// A column of single boxes (each its body's only shape, at the body's pose) on a floor.
struct BoxColumn
{
    PhysicsKitScene scene;
    KitShapeHandle ground = kNoKitShape;
    // Both lists run from the bottom up, and shapes[i] belongs to boxes[i].
    std::vector<KitActorHandle> boxes;
    std::vector<KitShapeHandle> shapes;

    explicit BoxColumn(int count)
    {
        scene.SetGravity({0.0f, -9.81f, 0.0f});
        // Touches are requested between boxes and floor and between the boxes themselves. The
        // second pair is needed because all boxes share group 1.
        scene.SetActorGroupPairFlags(1, 0, kKitStartTouch | kKitEndTouch);
        scene.SetActorGroupPairFlags(1, 1, kKitStartTouch | kKitEndTouch);
        KitShapeDesc floor;
        floor.halfExtents = {20.0f, 0.5f, 20.0f};
        ground = scene.CreateShape(floor, {0.0f, -0.5f, 0.0f}, {}, 0, 100);
        KitShapeDesc box;
        box.halfExtents = {0.5f, 0.5f, 0.5f};
        for (int i = 0; i < count; ++i)
        {
            KitBodyDesc body;
            // A cube with edge a has inertia m * a * a / 6 about each axis, so 1/6 fits a unit
            // cube with the default mass of 1.
            body.inertia = {1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f};
            // The spacing of 1.01 leaves a gap of 0.01 under each upper box: box 1 starts at 1.51,
            // its bottom at 1.01 above a top at 1. The boxes therefore have to land, and their
            // touches begin during the run.
            const KitActorHandle actor = scene.CreateActor(body, {0.0f, 0.5f + 1.01f * static_cast<float>(i), 0.0f}, {}, i);
            scene.SetActorGroup(actor, 1);
            // The user data starts at 10, which keeps boxes apart from the floor with its 100.
            shapes.push_back(scene.CreateShape(box, {}, {}, 0, 10 + i, 0, 0, actor));
            boxes.push_back(actor);
        }
    }
    KitVec3 Position(KitActorHandle actor) const
    {
        KitVec3 p;
        KitQuat q;
        scene.GetActorGlobalPose(actor, p, q);
        return p;
    }
};

TEST(PhysicsKitActors, AStackOfBoxesStandsFallsAsleepAndWakesWithEveryTouchReported)
{
    constexpr int kCount = 4;
    BoxColumn column(kCount);
    PhysicsKitScene& scene = column.scene;
    // Each touching pair, ordered by its shapes (an actor's side named by its first shape); once
    // the boxes have landed on each other no touch ends.
    std::vector<std::pair<KitShapeHandle, KitShapeHandle>> started;
    int ended = 0;
    for (int step = 0; step < 600; ++step)
    {
        scene.Simulate(0.02f);
        for (const KitContactReport& report : scene.GetContactReports())
        {
            // End events count only from step 100, 2 s into the run, so small bounces while the
            // column settles are allowed.
            ended += (report.events & kKitEndTouch) != 0 && step >= 100 ? 1 : 0;
            if ((report.events & kKitStartTouch) == 0)
                continue;
            // With a static shape on one side, the actor is listed first, so side 0 is never
            // empty.
            EXPECT_NE(report.actor0, kNoKitActor) << "an actor comes before the floor";
            // The smaller handle goes first, so a pair compares equal whichever side each shape
            // was reported on.
            started.emplace_back(std::min(report.firstShape0, report.firstShape1),
                                 std::max(report.firstShape0, report.firstShape1));
            for (const KitContactPoint& point : report.points)
                EXPECT_TRUE(point.shape0 == report.firstShape0 && point.shape1 == report.firstShape1);
        }
    }
    std::sort(started.begin(), started.end());
    // A pair that parted and met again while landing is kept once. unique drops only neighbours
    // that are equal, so the sort has to come first.
    started.erase(std::unique(started.begin(), started.end()), started.end());
    // Four boxes make four pairs: the floor with the lowest box and three between neighbours.
    std::vector<std::pair<KitShapeHandle, KitShapeHandle>> expected{{std::min(column.ground, column.shapes[0]),
                                                                     std::max(column.ground, column.shapes[0])}};
    for (int i = 0; i + 1 < kCount; ++i)
        expected.emplace_back(column.shapes[i], column.shapes[i + 1]);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(started, expected);
    EXPECT_EQ(ended, 0);
    for (int i = 0; i < kCount; ++i)
    {
        const KitVec3 p = column.Position(column.boxes[i]);
        EXPECT_NEAR(p.x, 0.0f, 0.02f) << "box " << i;
        EXPECT_NEAR(p.z, 0.0f, 0.02f) << "box " << i;
        // The boxes rest at 0.5, 1.5, 2.5 and 3.5, each allowed 0.03 of sinking or gap.
        EXPECT_NEAR(p.y, 0.5f + static_cast<float>(i), 0.03f) << "box " << i;
        EXPECT_TRUE(scene.IsActorSleeping(column.boxes[i])) << "box " << i;
    }
    // A push on the top box wakes it; the column still stands, and no touch ends or starts again.
    scene.AddActorForce(column.boxes.back(), {0.0f, -1.0f, 0.0f}, 1, true);
    // Five steps are 0.1 s, too soon for the pushed box to be asleep again.
    for (int step = 0; step < 5; ++step)
    {
        scene.Simulate(0.02f);
        EXPECT_FALSE(scene.IsActorSleeping(column.boxes.back()));
        for (const KitContactReport& report : scene.GetContactReports())
            EXPECT_EQ(report.events & (kKitStartTouch | kKitEndTouch), 0u);
    }
    EXPECT_NEAR(column.Position(column.boxes.back()).y, 0.5f + static_cast<float>(kCount - 1), 0.03f);
}

TEST(PhysicsKitActors, QueriesFindMovingActorsWhereTheLastStepLeftThem)
{
    BoxColumn column(1);
    PhysicsKitScene& scene = column.scene;
    const KitActorHandle box = column.boxes[0];
    // Each kind of query alone after a fall of about 2 m from the same place.
    for (int kind = 0; kind < 6; ++kind)
    {
        // Each round starts again from the same height, so the box is far from where the previous
        // query saw it.
        scene.SetActorGlobalPose(box, {3.0f, 20.0f, 0.0f}, {});
        // The speed of the previous fall would otherwise carry over, and the box would drop
        // further than planned.
        scene.SetActorLinearVelocity(box, {0.0f, 0.0f, 0.0f});
        scene.WakeActor(box);
        for (int step = 0; step < 30; ++step)
            scene.Simulate(0.02f);
        const KitVec3 p = column.Position(box);
        // 30 steps are 0.6 s and a fall of about 1.8, to about 18.2. The check proves the box has
        // moved well away from 20 before a query is judged.
        ASSERT_LT(p.y, 18.5f);
        KitRayHit hit;
        std::vector<KitRayHit> all;
        KitShapeHandle found[4];
        KitSweepHit sweep;
        switch (kind)
        {
        case 0:
            ASSERT_TRUE(scene.RaycastClosest({-3.0f, p.y, 0.0f}, {1.0f, 0.0f, 0.0f}, 10.0f, kAllGroups, hit));
            EXPECT_EQ(hit.userData, 10);
            // The near face is at 3 - 0.5. The ray runs at the new height, where a box still taken
            // to be at 20, reaching down to 19.5, would be missed.
            EXPECT_NEAR(hit.point.x, 2.5f, 1e-3f);
            break;
        case 1:
            // The ray comes down from 40 through the box onto the floor, so both must be reported,
            // each at its own height.
            scene.RaycastAll({3.0f, 40.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f, kAllGroups, all);
            ASSERT_EQ(all.size(), 2u) << "the box and the floor";
            for (const KitRayHit& each : all)
                EXPECT_NEAR(each.point.y, each.userData == 10 ? p.y + 0.5f : 0.0f, 1e-3f);
            break;
        case 2:
        {
            // This small range lies wholly inside the box at its present place.
            const KitBounds around{{p.x - 0.1f, p.y - 0.1f, p.z - 0.1f}, {p.x + 0.1f, p.y + 0.1f, p.z + 0.1f}};
            ASSERT_EQ(scene.OverlapAABBShapes(around, kAllGroups, false, found, 4), 1);
            EXPECT_EQ(found[0], column.shapes[0]);
            // This range covers the place where the box started. Finding nothing there shows that
            // no old bounds are still used.
            const KitBounds above{{2.9f, p.y + 1.0f, -0.1f}, {3.1f, 20.5f, 0.1f}};
            EXPECT_EQ(scene.OverlapAABBShapes(above, kAllGroups, false, found, 4), 0);
            break;
        }
        case 3:
        {
            KitBounds bounds;
            ASSERT_TRUE(scene.GetShapeWorldBounds(column.shapes[0], bounds));
            EXPECT_NEAR(bounds.min.y, p.y - 0.5f, 1e-3f);
            EXPECT_NEAR(bounds.max.y, p.y + 0.5f, 1e-3f);
            break;
        }
        case 4:
            // This query names its shape directly, so the floor beneath plays no part; the hit
            // must lie on the top face at its present height.
            ASSERT_TRUE(scene.RaycastShape(column.shapes[0], {3.0f, 40.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f, hit));
            EXPECT_NEAR(hit.point.y, p.y + 0.5f, 1e-3f);
            break;
        default:
            // Start and end of the segment are equal, so a sphere of radius 0.25 is swept. The
            // reported point lies on the box face at 2.5, not at the sphere's centre.
            ASSERT_TRUE(scene.LinearCapsuleSweep({-3.0f, p.y, 0.0f}, {-3.0f, p.y, 0.0f}, 0.25f, {10.0f, 0.0f, 0.0f},
                                                 kAllGroups, sweep));
            EXPECT_EQ(sweep.userData, 10);
            EXPECT_NEAR(sweep.point.x, 2.5f, 0.01f);
            break;
        }
    }
}

TEST(PhysicsKitActors, OffsetShapesAndShapesBesideTriggersRestWhereTheirPosesPutThem)
{
    // A column of no boxes still supplies the gravity, the floor and the requested touch reports.
    BoxColumn column(0);
    PhysicsKitScene& scene = column.scene;
    KitShapeDesc box;
    box.halfExtents = {0.5f, 0.5f, 0.5f};
    // A collider with a centre offset of 1 above its body.
    const KitActorHandle offset = scene.CreateActor(KitBodyDesc{}, {0.0f, 3.0f, 0.0f}, {}, 1);
    scene.SetActorGroup(offset, 1);
    const KitShapeHandle raised = scene.CreateShape(box, {0.0f, 1.0f, 0.0f}, {}, 0, 21, 0, 0, offset);
    // A trigger first, then the solid box: contacts name the box.
    const KitActorHandle mixed = scene.CreateActor(KitBodyDesc{}, {4.0f, 3.0f, 0.0f}, {}, 2);
    scene.SetActorGroup(mixed, 1);
    KitShapeDesc sense;
    sense.kind = KitShapeKind::Sphere;
    sense.radius = 2.0f;
    // The trigger reaches 2 from the body and meets the floor long before the box does. It must
    // neither hold the body up nor add a touch of its own.
    const KitShapeHandle trigger = scene.CreateShape(sense, {}, {}, 0, 30, kKitTriggerOnEnter, 0, mixed);
    const KitShapeHandle solid = scene.CreateShape(box, {}, {}, 0, 31, 0, 0, mixed);
    int mixedTouches = 0;
    for (int step = 0; step < 150; ++step)
    {
        scene.Simulate(0.02f);
        for (const KitContactReport& report : scene.GetContactReports())
        {
            if ((report.events & kKitStartTouch) == 0 || (report.actor0 != mixed && report.actor1 != mixed))
                continue;
            ++mixedTouches;
            EXPECT_EQ(report.actor0, mixed);
            // The report names the actor by its first shape, here the trigger, while the single
            // points name the shapes that really touch.
            EXPECT_EQ(report.firstShape0, trigger) << "the actor's first shape";
            for (const KitContactPoint& point : report.points)
            {
                EXPECT_EQ(point.shape0, solid);
                EXPECT_EQ(point.shape1, column.ground);
            }
        }
    }
    EXPECT_EQ(mixedTouches, 1);
    // The box centre rests at 0.5 and sits 1 above the body, so the body's own origin ends up
    // below the floor at -0.5.
    EXPECT_NEAR(column.Position(offset).y, -0.5f, 0.02f) << "the raised box rests on the floor";
    EXPECT_NEAR(column.Position(mixed).y, 0.5f, 0.02f);
    // Moving the shape back to the body's pose: the body rests on it.
    scene.SetShapeLocalPose(raised, {}, {});
    // The body is lifted clear of the floor first: at -0.5 the shape, now centred on it, would lie
    // inside the floor.
    scene.SetActorGlobalPose(offset, {0.0f, 3.0f, 0.0f}, {});
    scene.WakeActor(offset);
    for (int step = 0; step < 150; ++step)
        scene.Simulate(0.02f);
    EXPECT_NEAR(column.Position(offset).y, 0.5f, 0.02f);
    // And up again: the compound comes back, and rays find the shape where it rides.
    scene.SetShapeLocalPose(raised, {0.0f, 1.0f, 0.0f}, {});
    // After 150 steps the body may be asleep, and a sleeping body would not fall. Raising the
    // shape leaves its bottom at 1, so it has 1 to fall until the body is back at -0.5.
    scene.WakeActor(offset);
    for (int step = 0; step < 150; ++step)
        scene.Simulate(0.02f);
    EXPECT_NEAR(column.Position(offset).y, -0.5f, 0.02f);
    KitRayHit hit;
    ASSERT_TRUE(scene.RaycastClosest({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, kAllGroups, hit));
    EXPECT_EQ(hit.userData, 21);
    // The top of the box is the body's -0.5 plus the offset of 1 plus the half extent of 0.5.
    EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);
}
} // namespace
