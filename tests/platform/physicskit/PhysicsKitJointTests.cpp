// The kit's joints: descriptor validation, a limited pendulum, a motor, a distance joint
// holding its range, breaking under load and joints whose actor goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"

namespace
{
using namespace physicskit;

// Builds small bodies, ties them to the world or to each other with one joint descriptor each,
// steps the scene and compares the resulting motion with the geometry. JointTestBox makes the
// bodies and SetFrame fills in the two attachment frames. When only actor 0 is set, the frame in
// slot 1 is given in world coordinates. Tests read results through poses, velocities, joint states
// and the list of broken joints, which is taken after stepping.
constexpr float kPi = 3.1415927f;

// The order matters: the shape has to be on the actor before the mass is worked out from its
// shapes. The whole box is only 0.2 wide, so at an arm of 1 it behaves nearly like a point mass.
KitActorHandle JointTestBox(PhysicsKitScene& scene, const KitVec3& position, float mass = 1.0f)
{
    KitShapeDesc box;
    box.kind = KitShapeKind::Box;
    box.halfExtents = {0.1f, 0.1f, 0.1f};
    const KitActorHandle actor = scene.CreateActor(KitBodyDesc{}, position, {}, 7);
    scene.CreateShape(box, {}, {}, 0, 7, 0, 0, actor);
    scene.UpdateActorMassFromShapes(actor, mass);
    return actor;
}

// Slot 0 is the frame on actor 0 and slot 1 the one on actor 1, or on the world when there is
// none. Axis and normal must be unit length and must not be parallel, or the joint is refused.
void SetFrame(KitJointDesc& desc, int slot, KitVec3 anchor, KitVec3 axis, KitVec3 normal)
{
    const float a[3] = {anchor.x, anchor.y, anchor.z};
    const float x[3] = {axis.x, axis.y, axis.z};
    const float n[3] = {normal.x, normal.y, normal.z};
    for (int i = 0; i < 3; ++i)
    {
        desc.localAnchor[slot][i] = a[i];
        desc.localAxis[slot][i] = x[i];
        desc.localNormal[slot][i] = n[i];
    }
}

// A hinge about z through the world point (0, 2, 0), the body hanging 1 below it.
KitJointDesc PendulumHinge(KitActorHandle body)
{
    KitJointDesc desc = KitJointDesc::Defaults(KitJointType::Revolute);
    desc.actor[0] = body;
    SetFrame(desc, 0, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
    SetFrame(desc, 1, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
    return desc;
}

float SwingAngle(const PhysicsKitScene& scene, KitActorHandle body)
{
    KitVec3 p;
    KitQuat q;
    scene.GetActorGlobalPose(body, p, q);
    // Measured from straight down about the pivot at height 2 and positive towards +x. A body at
    // (0.5, 1.134) gives atan2(0.5, 0.866), which is 30 degrees.
    return std::atan2(p.x, 2.0f - p.y);
}

TEST(PhysicsKitJoints, RefusedDescriptorsMakeNoJoint)
{
    PhysicsKitScene scene;
    const KitActorHandle body = JointTestBox(scene, {0.0f, 1.0f, 0.0f});
    struct Case
    {
        const char* name;
        // Runs on a descriptor that is otherwise valid, so that one change explains the refusal.
        // The lambdas capture nothing and therefore convert to plain function pointers.
        void (*change)(KitJointDesc&);
        KitJointType type;
    };
    const Case cases[] = {
        {"no actors", [](KitJointDesc& d) { d.actor[0] = -1; }, KitJointType::D6},
        {"unknown actor", [](KitJointDesc& d) { d.actor[1] = 99; }, KitJointType::D6},
        {"axis not unit", [](KitJointDesc& d) { d.localAxis[0][0] = 2.0f; }, KitJointType::D6},
        {"axis along normal", [](KitJointDesc& d) { SetFrame(d, 1, {}, {0, 1, 0}, {0, 1, 0}); }, KitJointType::D6},
        {"hinge bounce", [](KitJointDesc& d) { d.limitLow.restitution = 1.5f; }, KitJointType::Revolute},
        {"negative motor", [](KitJointDesc& d) { d.motorMaxForce = -1.0f; }, KitJointType::Revolute},
        {"negative spring", [](KitJointDesc& d) { d.spring = -1.0f; }, KitJointType::Revolute},
        {"negative distance", [](KitJointDesc& d) { d.minDistance = -1.0f; }, KitJointType::Distance},
        {"negative damper", [](KitJointDesc& d) { d.distanceDamper = -1.0f; }, KitJointType::Distance},
        {"swing over pi",
         [](KitJointDesc& d) {
             // The motion is set to limited along with the value, so that the limit is in force
             // when the descriptor is checked.
             d.swing1Motion = kKitD6Limited;
             d.swing1Limit.value = 3.3f;
         },
         KitJointType::D6},
        {"twist below -pi",
         [](KitJointDesc& d) {
             d.twistMotion = kKitD6Limited;
             d.twistLimitLow.value = -3.3f;
         },
         KitJointType::D6},
        {"slerp with a locked angle",
         [](KitJointDesc& d) {
             d.d6Flags = kKitD6SlerpDrive;
             d.swing2Motion = kKitD6Locked;
         },
         KitJointType::D6},
    };
    for (const Case& c : cases)
    {
        KitJointDesc desc = KitJointDesc::Defaults(c.type);
        desc.actor[0] = body;
        // Has to follow the assignment of the actor, because the first case takes that actor away
        // again.
        c.change(desc);
        EXPECT_EQ(scene.CreateJoint(desc), kNoKitJoint) << c.name;
    }
    // A refusal must leave nothing behind in the scene, not merely return the empty handle.
    EXPECT_EQ(scene.GetJointCount(), 0);

    // The accepted side of the same rules: pi itself is allowed where 3.3 is not, and the slerp
    // drive goes with limited angles though not with a locked one.
    KitJointDesc edge = KitJointDesc::Defaults(KitJointType::D6);
    edge.actor[0] = body;
    edge.swing1Motion = edge.swing2Motion = edge.twistMotion = kKitD6Limited;
    edge.swing1Limit.value = kPi;
    edge.twistLimitLow.value = -kPi;
    edge.twistLimitHigh.value = kPi;
    edge.d6Flags = kKitD6SlerpDrive;
    EXPECT_NE(scene.CreateJoint(edge), kNoKitJoint) << "limits of exactly pi and a slerp drive on limited angles";
}

TEST(PhysicsKitJoints, LimitedPendulumStaysWithinItsLimits)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    const KitActorHandle body = JointTestBox(scene, {0.0f, 1.0f, 0.0f});
    KitJointDesc desc = PendulumHinge(body);
    desc.revoluteFlags = kKitRevoluteLimitEnabled;
    // Limits are in radians: 30 degrees is about 0.524.
    desc.limitLow.value = -30.0f / 360.0f * 2.0f * kPi;
    desc.limitHigh.value = 30.0f / 360.0f * 2.0f * kPi;
    const KitJointHandle joint = scene.CreateJoint(desc);
    ASSERT_NE(joint, kNoKitJoint);
    EXPECT_EQ(scene.GetJointState(joint), kKitJointSimulating);
    // Fast enough to need the limit: 2.5 lifts a point mass by 2.5^2 / (2 * 9.81) = 0.32, which on
    // an arm of 1 would be a swing of about 47 degrees.
    scene.SetActorLinearVelocity(body, {2.5f, 0.0f, 0.0f});
    float widest = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        scene.Simulate(0.02f);
        const float angle = std::fabs(SwingAngle(scene, body)) * 180.0f / kPi;
        // Checked before the maximum is taken, because std::max(widest, NaN) returns widest and
        // would hide a broken pose.
        ASSERT_FALSE(std::isnan(angle));
        widest = std::max(widest, angle);
        KitVec3 p;
        KitQuat q;
        scene.GetActorGlobalPose(body, p, q);
        KitVec3 anchorOffset{p.x, p.y - 2.0f, p.z};
        // The arm must keep its length of 1 at every step, which shows that the hinge holds its
        // anchor while the limit is pushing back.
        EXPECT_NEAR(std::sqrt(anchorOffset.x * anchorOffset.x + anchorOffset.y * anchorOffset.y), 1.0f, 0.02f);
    }
    EXPECT_GT(widest, 25.0f) << "the push reaches the limit";
    EXPECT_LT(widest, 31.0f);
}

TEST(PhysicsKitJoints, MotorReachesItsSpeed)
{
    PhysicsKitScene scene;
    const KitActorHandle body = JointTestBox(scene, {0.0f, 0.0f, 0.0f});
    KitJointDesc desc = KitJointDesc::Defaults(KitJointType::Revolute);
    desc.actor[0] = body;
    // Both anchors are at the body's centre, so the motor spins it in place about y and no
    // swinging mass disturbs the speed.
    SetFrame(desc, 0, {}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    SetFrame(desc, 1, {}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    desc.revoluteFlags = kKitRevoluteMotorEnabled;
    desc.motorVelTarget = 3.0f;
    desc.motorMaxForce = 10.0f;
    ASSERT_NE(scene.CreateJoint(desc), kNoKitJoint);
    for (int i = 0; i < 100; ++i)
        scene.Simulate(0.02f);
    const KitVec3 w = scene.GetActorAngularVelocity(body);
    // Only the size of the speed is fixed here, not the direction that a positive target turns.
    // The checks on x and z show that the hinge lets no other rotation through.
    EXPECT_NEAR(std::fabs(w.y), 3.0f, 0.1f);
    EXPECT_NEAR(w.x, 0.0f, 0.01f);
    EXPECT_NEAR(w.z, 0.0f, 0.01f);
}

TEST(PhysicsKitJoints, DistanceJointKeepsItsRange)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    // Starts inside the range, thrown sideways and falling: the rope stays between 0.5 and 2.
    const KitActorHandle body = JointTestBox(scene, {1.0f, 4.0f, 0.0f});
    KitJointDesc desc = KitJointDesc::Defaults(KitJointType::Distance);
    desc.actor[0] = body;
    SetFrame(desc, 0, {}, {1, 0, 0}, {0, 1, 0});
    SetFrame(desc, 1, {0.0f, 4.0f, 0.0f}, {1, 0, 0}, {0, 1, 0});
    desc.minDistance = 0.5f;
    desc.maxDistance = 2.0f;
    desc.distanceFlags = kKitDistanceMinEnabled | kKitDistanceMaxEnabled;
    ASSERT_NE(scene.CreateJoint(desc), kNoKitJoint);
    scene.SetActorLinearVelocity(body, {-3.0f, 0.0f, 1.0f});
    float longest = 0.0f;
    // Starts above any allowed distance so that the first step replaces it.
    float shortest = 10.0f;
    for (int i = 0; i < 300; ++i)
    {
        scene.Simulate(0.02f);
        KitVec3 p;
        KitQuat q;
        scene.GetActorGlobalPose(body, p, q);
        const float d = std::sqrt(p.x * p.x + (p.y - 4.0f) * (p.y - 4.0f) + p.z * p.z);
        longest = std::max(longest, d);
        shortest = std::min(shortest, d);
    }
    // The bounds leave 0.05 of slack on both sides, since the joint corrects the distance step by
    // step and may overshoot a little.
    EXPECT_LT(longest, 2.05f);
    EXPECT_GT(longest, 1.9f) << "gravity stretches it to its maximum";
    EXPECT_GT(shortest, 0.45f);
}

TEST(PhysicsKitJoints, OverloadedJointBreaksOnceAndIsReleased)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    const KitActorHandle held = JointTestBox(scene, {0.0f, 1.0f, 0.0f}, 10.0f);
    const KitActorHandle strong = JointTestBox(scene, {3.0f, 1.0f, 0.0f}, 10.0f);
    // One descriptor serves both joints. Only the actor, the world anchor, the force limit and the
    // user data change between the two calls, so the limit alone decides which joint breaks.
    KitJointDesc desc = KitJointDesc::Defaults(KitJointType::D6);
    desc.xMotion = desc.yMotion = desc.zMotion = kKitD6Locked;
    desc.twistMotion = desc.swing1Motion = desc.swing2Motion = kKitD6Locked;
    desc.actor[0] = held;
    // The world anchor is the body's starting point, so the joint starts without strain and
    // carries nothing but the weight.
    SetFrame(desc, 1, {0.0f, 1.0f, 0.0f}, {1, 0, 0}, {0, 1, 0});
    desc.maxForce = 20.0f; // the weight is about 98
    desc.userData = 41;
    const KitJointHandle weak = scene.CreateJoint(desc);
    desc.actor[0] = strong;
    SetFrame(desc, 1, {3.0f, 1.0f, 0.0f}, {1, 0, 0}, {0, 1, 0});
    desc.maxForce = FLT_MAX;
    desc.userData = 42;
    const KitJointHandle kept = scene.CreateJoint(desc);
    ASSERT_NE(weak, kNoKitJoint);
    ASSERT_NE(kept, kNoKitJoint);
    std::vector<KitBrokenJoint> all;
    // One second of steps. The list is taken after each one and the results are added up, so a
    // break reported twice would make the final count wrong.
    for (int i = 0; i < 50; ++i)
    {
        scene.Simulate(0.02f);
        for (const KitBrokenJoint& b : scene.TakeBrokenJoints())
            all.push_back(b);
    }
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].joint, weak);
    EXPECT_EQ(all[0].userData, 41);
    // The scene gives up a broken joint by itself: the count falls without a call to ReleaseJoint,
    // and the old handle reads as unbound.
    EXPECT_EQ(scene.GetJointCount(), 1);
    EXPECT_EQ(scene.GetJointState(weak), kKitJointUnbound);
    EXPECT_EQ(scene.GetJointState(kept), kKitJointSimulating);
    KitVec3 p;
    KitQuat q;
    scene.GetActorGlobalPose(held, p, q);
    EXPECT_LT(p.y, 0.5f) << "the released body falls";
    scene.GetActorGlobalPose(strong, p, q);
    EXPECT_NEAR(p.y, 1.0f, 0.01f) << "the unbreakable one holds";
}

TEST(PhysicsKitJoints, SaveAndLoadKeepTheDescriptorAndReleasedActorsUnbind)
{
    PhysicsKitScene scene;
    const KitActorHandle a = JointTestBox(scene, {0.0f, 0.0f, 0.0f});
    const KitActorHandle b = JointTestBox(scene, {1.0f, 0.0f, 0.0f});
    KitJointDesc desc = KitJointDesc::Defaults(KitJointType::Revolute);
    desc.actor[0] = a;
    desc.actor[1] = b;
    desc.spring = 3.0f;
    const KitJointHandle joint = scene.CreateJoint(desc);
    ASSERT_NE(joint, kNoKitJoint);
    KitJointDesc saved;
    ASSERT_TRUE(scene.SaveJointDesc(joint, saved));
    EXPECT_EQ(saved.spring, 3.0f);
    // The test never sets this value, so it shows that defaults survive the round trip along with
    // the fields that were changed.
    EXPECT_EQ(saved.projectionDistance, 1.0f);
    saved.damper = 0.5f;
    EXPECT_TRUE(scene.LoadJointDesc(joint, saved));
    saved.damper = -1.0f;
    EXPECT_FALSE(scene.LoadJointDesc(joint, saved)) << "a refused descriptor leaves the joint as it was";
    saved.damper = 0.5f;
    saved.type = KitJointType::D6;
    EXPECT_FALSE(scene.LoadJointDesc(joint, saved)) << "another kind";
    // Reads the joint again after the two refusals, to prove that the last accepted damper of 0.5
    // is still there. It also puts the joint's own type back into the local copy.
    ASSERT_TRUE(scene.SaveJointDesc(joint, saved));
    EXPECT_EQ(saved.damper, 0.5f);

    // Losing an actor unbinds the joint but is not a break, so the step that follows must report
    // nothing. The test then releases the joint itself, after which its handle can no longer be
    // saved.
    scene.ReleaseActor(b);
    EXPECT_EQ(scene.GetJointState(joint), kKitJointUnbound);
    scene.Simulate(0.02f);
    EXPECT_TRUE(scene.TakeBrokenJoints().empty());
    scene.ReleaseJoint(joint);
    EXPECT_EQ(scene.GetJointCount(), 0);
    EXPECT_FALSE(scene.SaveJointDesc(joint, saved));
}
} // namespace
