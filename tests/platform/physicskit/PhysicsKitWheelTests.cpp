// The kit's wheels: the tyre curve at sampled slips, the descriptor checks, a four-wheeled rig
// that settles where its springs carry its weight, and a pushed rig that rolls straight while
// its tyres hold it against a sideways slide.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"
#include "platform/physicskit/PhysicsKitWheel.h"

namespace
{
using namespace physicskit;

TEST(PhysicsKitWheel, TheTyreCurveRisesToItsExtremumFallsToItsAsymptoteAndIsOdd)
{
    const KitTireFunctionDesc curve{1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
    struct Sample
    {
        float slip;
        float force;
    };
    const Sample samples[] = {
        {0.0f, 0.0f},        {0.5f, 15000.0f},  {1.0f, 20000.0f}, {1.5f, 15000.0f},
        {2.0f, 10000.0f},    {5.0f, 10000.0f},  {-1.0f, -20000.0f}, {-0.5f, -15000.0f},
    };
    for (const Sample& s : samples)
        EXPECT_NEAR(KitTireForce(curve, s.slip), s.force, 1.0f) << s.slip;
    // Steadily up to the extremum, steadily down to the asymptote.
    for (float slip = 0.05f; slip <= 1.0f; slip += 0.05f)
        EXPECT_GT(KitTireForce(curve, slip), KitTireForce(curve, slip - 0.05f)) << slip;
    for (float slip = 1.05f; slip <= 2.0f; slip += 0.05f)
        EXPECT_LT(KitTireForce(curve, slip), KitTireForce(curve, slip - 0.05f)) << slip;
    KitTireFunctionDesc stiff = curve;
    stiff.stiffnessFactor = 0.5f;
    EXPECT_NEAR(KitTireForce(stiff, 1.0f), 10000.0f, 1.0f);
}

TEST(PhysicsKitWheel, DescriptorsOutsideTheirRangesAreRefused)
{
    const KitWheelShapeDesc good{0.4f, 0.2f, {100.0f, 10.0f, 0.0f}, {}, {}, 1.0f, 6, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(IsValidWheelShapeDesc(good));
    std::vector<KitWheelShapeDesc> bad(9, good);
    bad[0].radius = 0.0f;
    bad[1].suspensionTravel = -0.1f;
    bad[2].suspension.spring = -1.0f;
    bad[3].suspension.damper = -1.0f;
    bad[4].brakeTorque = -1.0f;
    bad[5].inverseWheelMass = 0.0f;
    bad[6].longitudalTireForceFunction.asymptoteSlip = bad[6].longitudalTireForceFunction.extremumSlip;
    bad[7].lateralTireForceFunction.extremumValue = 0.0f;
    bad[8].lateralTireForceFunction.stiffnessFactor = -0.1f;
    for (size_t k = 0; k < bad.size(); ++k)
        EXPECT_FALSE(IsValidWheelShapeDesc(bad[k])) << k;
    PhysicsKitScene scene;
    KitWheelSet& wheels = scene.Wheels();
    EXPECT_FALSE(wheels.Add(3, bad[0]));
    EXPECT_FALSE(wheels.IsWheel(3));
    EXPECT_TRUE(wheels.Add(3, good));
    EXPECT_FALSE(wheels.SetDesc(3, bad[6]));
    KitWheelShapeDesc kept;
    ASSERT_TRUE(wheels.GetDesc(3, kept));
    EXPECT_EQ(kept.suspension.spring, 100.0f) << "a refused change keeps the old wheel";
}

// A 1 x 0.2 x 2 body on four wheels at its corners, on a floor whose top is at y = 0.
struct WheelRig
{
    static constexpr float kMass = 4.0f;
    static constexpr float kSpring = 100.0f;
    static constexpr float kRadius = 0.3f;
    static constexpr float kTravel = 0.4f;
    PhysicsKitScene scene;
    KitActorHandle body = kNoKitActor;
    std::vector<KitShapeHandle> wheels;

    WheelRig(float damper, float inverseWheelMass)
    {
        scene.SetGravity({0.0f, -9.81f, 0.0f});
        KitShapeDesc floor;
        floor.halfExtents = {50.0f, 0.5f, 50.0f};
        scene.CreateShape(floor, {0.0f, -0.5f, 0.0f}, {}, 0, 1);
        KitBodyDesc desc;
        desc.mass = kMass;
        desc.inertia = {2.0f, 2.0f, 2.0f};
        body = scene.CreateActor(desc, {0.0f, 0.8f, 0.0f}, {}, 2);
        KitShapeDesc chassis;
        chassis.halfExtents = {0.5f, 0.1f, 1.0f};
        scene.CreateShape(chassis, {}, {}, 0, 2, 0, 0, body);
        KitShapeDesc hub;
        hub.kind = KitShapeKind::Sphere;
        hub.radius = 1e-5f;
        KitWheelShapeDesc wheel;
        wheel.radius = kRadius;
        wheel.suspensionTravel = kTravel;
        wheel.suspension = {kSpring, damper, 0.0f};
        wheel.inverseWheelMass = inverseWheelMass;
        wheel.longitudalTireForceFunction = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
        wheel.lateralTireForceFunction = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
        int64_t id = 10;
        for (float x : {-0.6f, 0.6f})
            for (float z : {-0.9f, 0.9f})
            {
                const KitShapeHandle shape = scene.CreateShape(hub, {x, -0.1f, z}, {}, 0, id++, 0, 0, body);
                EXPECT_TRUE(scene.Wheels().Add(shape, wheel));
                wheels.push_back(shape);
            }
    }
    void Run(int steps, const KitVec3& push = {})
    {
        for (int k = 0; k < steps; ++k)
        {
            if (push.x != 0.0f || push.z != 0.0f)
                scene.AddActorForce(body, push, 0, true);
            scene.Simulate(0.02f);
        }
    }
};

TEST(PhysicsKitWheel, ARigAtRestSettlesWhereItsSpringsCarryItsWeight)
{
    WheelRig rig(20.0f, 1.0f);
    rig.Run(400);
    const float expected = WheelRig::kMass * 9.81f / (4.0f * WheelRig::kSpring);
    for (KitShapeHandle wheel : rig.wheels)
    {
        EXPECT_TRUE(rig.scene.Wheels().HasContact(wheel));
        EXPECT_NEAR(rig.scene.Wheels().GetCompression(wheel), expected, expected * 0.02f);
    }
    KitVec3 position;
    KitQuat rotation;
    rig.scene.GetActorGlobalPose(rig.body, position, rotation);
    // Hubs 0.1 below the body's centre, a radius above the floor at full travel less the sag.
    EXPECT_NEAR(position.y, 0.1f + WheelRig::kRadius + WheelRig::kTravel - expected, 0.01f);
    EXPECT_NEAR(rotation.w, 1.0f, 1e-3f) << "it stands level";

    // Released wheels stop pushing: the body drops onto its chassis.
    for (KitShapeHandle wheel : rig.wheels)
        rig.scene.ReleaseShape(wheel);
    rig.scene.WakeActor(rig.body);
    EXPECT_EQ(rig.scene.Wheels().GetCompression(rig.wheels[0]), -1.0f);
    rig.Run(100);
    rig.scene.GetActorGlobalPose(rig.body, position, rotation);
    EXPECT_NEAR(position.y, 0.1f, 0.02f);
}

TEST(PhysicsKitWheel, APushedRigRollsAlongItsWheelsAndResistsSlidingSideways)
{
    // Light wheels: pushed forward for a second, the body gains speed as force over mass.
    WheelRig rig(20.0f, 100.0f);
    rig.Run(150);
    rig.Run(50, {0.0f, 0.0f, 8.0f});
    const KitVec3 rolling = rig.scene.GetActorLinearVelocity(rig.body);
    EXPECT_NEAR(rolling.z, 8.0f / WheelRig::kMass, 0.1f);
    EXPECT_NEAR(rolling.x, 0.0f, 0.01f);
    // Wheels as heavy as a quarter of the body each take their share of the push as spin.
    WheelRig heavy(20.0f, 1.0f);
    heavy.Run(150);
    heavy.Run(50, {0.0f, 0.0f, 8.0f});
    EXPECT_NEAR(heavy.scene.GetActorLinearVelocity(heavy.body).z, 8.0f / (2.0f * WheelRig::kMass), 0.1f);
    // Pushed sideways as hard, the tyres hold it.
    rig.scene.SetActorLinearVelocity(rig.body, {0.0f, 0.0f, 0.0f});
    rig.Run(50, {8.0f, 0.0f, 0.0f});
    EXPECT_LT(std::fabs(rig.scene.GetActorLinearVelocity(rig.body).x), 0.05f);
}
} // namespace
